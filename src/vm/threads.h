#pragma once
// Creating and ending script threads, and the per-pass click input that drives the frames'
// skip targets.

#include <cstdint>
#include <functional>

namespace sorven::vm {

class Machine;
struct Thread;

// Thread ids: the first is a random multiple of 65536, later ones follow it. Once the id -3
// has been given out, numbering restarts at 1 and skips every id still in use. 0 is the main
// thread's.
class ThreadIds {
 public:
  // `randomValue` is any draw of the generator; it picks the first id.
  void start(uint32_t randomValue);
  void startAt(int32_t first) { next_ = static_cast<uint32_t>(first), wrapped_ = false; }
  int32_t next(const std::function<bool(int32_t)>& inUse);

 private:
  uint32_t next_ = 1;
  bool wrapped_ = false;
};

// A new thread at the head of the list (so it first runs in the next pass), starting at
// `function` with the `count` current-stack entries from `first` up copied onto its stack as a
// call would leave them. A child is ended when its parent ends. Returns its id.
int32_t beginThread(Machine& m, uint32_t function, int32_t first, int count, bool child);

// One slice of every thread, newest first and the main thread last; a thread asked to end during
// the pass still runs its slice (its waits end). Returns the stop code that must end the frame
// loop (load, script ended, restart) or 0.
int runThreadSlices(Machine& m);

// Asks a thread to end (`thread_end`). Reports the main thread; returns true when the current
// thread ended itself and its slice must stop.
bool endThread(Machine& m, int32_t id);
// Asks every running thread to end.
void askAllToEnd(Machine& m);

// Calls a script function from native code: the `argc` arguments are already on the current
// stack; the function runs when the interpreter continues and its result lands on that stack.
void callScriptFunction(Machine& m, uint32_t hash, int argc);

// The virtual buttons the frame loop tests once per pass.
struct ClickInput {
  bool decide = false;  // 130
  bool cancel = false;  // 131
  bool middle = false;  // 136
  bool skipMode = false;
};
// Sets the threads' click flags and moves frames with skip targets ahead of them: target A for
// a decide click or skip mode, B for cancel, C for the middle button.
void applyClickInput(Machine& m, const ClickInput& input);

}  // namespace sorven::vm
