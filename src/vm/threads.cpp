/*
 * Hands out thread ids, sets up new threads, runs the passes over them and turns clicks into jumps
 * of their frames. Ending goes through the thread's state: the functions here only mark a thread
 * and leave the freeing to its slice. Code that pushes works on the machine's current thread, so
 * the order of the makeCurrent calls matters.
 */
#include "vm/threads.h"

#include <algorithm>
#include <vector>

#include "common/format.h"
#include "vm/machine.h"

namespace sorven::vm {

void ThreadIds::start(uint32_t randomValue) {
  // A draw of 16387 gives 1 * 65536 = 65536. The largest result, 16385 * 65536, still fits a
  // positive int32_t; a 0 would be the main thread's id, so 1 replaces it.
  uint32_t first = (randomValue % 16386u) * 65536u;
  startAt(first == 0 ? 1 : static_cast<int32_t>(first));
}

int32_t ThreadIds::next(const std::function<bool(int32_t)>& inUse) {
  // Every id but 0 can be in use at most once, so the walk ends.
  for (;;) {
    int32_t id = static_cast<int32_t>(next_);
    // Unsigned, so the step from the largest positive id to the negative ones is well defined.
    next_ = id == -3 ? 1u : next_ + 1u;
    if (id == -3) wrapped_ = true;
    if (id == 0 || id == -1 || id == -2) continue;
    if (wrapped_ && inUse(id)) continue;
    return id;
  }
}

int32_t beginThread(Machine& m, uint32_t function, int32_t first, int count, bool child) {
  Thread* caller = m.current();
  int32_t id = m.threadIds().next([&](int32_t candidate) { return m.findThread(candidate) != nullptr; });
  Thread& thread = m.createThread(id);
  Frame& callerFrame = caller->frame();
  // Entry 0 is never copied, and the end stops at the caller's top: first 3, count 2 and top 4
  // copy one entry and push the count 1.
  first = std::max(first, 1);
  int32_t end = std::min(first + count, callerFrame.top);
  m.makeCurrent(&thread);
  for (int32_t i = first; i < end; ++i) {
    // Both stacks now name the same object, so the copy needs a count of its own.
    m.heap().retain(caller->stack[i]);
    m.push(caller->stack[i]);
  }
  m.pushInt(std::max(end - first, 0));
  Frame& bottom = thread.frames[0];
  // The base goes above the copied arguments and their count, so this must follow the pushes.
  bottom.base = bottom.top;
  bottom.position = function;
  if (child) thread.parent = caller;
  m.makeCurrent(caller);
  return id;
}

int runThreadSlices(Machine& m) {
  // A copy of the list, since a slice may create threads; those wait for the next pass.
  std::vector<Thread*> list;
  for (const auto& t : m.threads()) list.push_back(t.get());
  for (Thread* t : list) {
    // A slice frees at most its own thread, so the pointers still to come stay valid.
    m.makeCurrent(t);
    m.runSlice();
    int stop = m.stopCode();
    if (stop == kLoadSave || stop == kScriptEnded || stop == kRestart) return stop;
  }
  return 0;
}

bool endThread(Machine& m, int32_t id) {
  if (id == 0) {
    m.scriptError(message("thread(0)の終了には$system_end()を使用してください"));
    return false;
  }
  Thread* thread = m.findThread(id);
  if (!thread) return false;
  // The first request only asks. A thread already asked that calls this on itself is marked for
  // freeing.
  if (thread->state == ThreadState::Running) thread->state = ThreadState::AskedToEnd;
  else if (thread == m.current()) thread->state = ThreadState::ToBeFreed;
  return thread == m.current();
}

void askAllToEnd(Machine& m) {
  for (const auto& t : m.threads())
    if (t->state == ThreadState::Running) t->state = ThreadState::AskedToEnd;
}

void callScriptFunction(Machine& m, uint32_t hash, int argc) {
  m.enterFunction(m.findFunction(hash), argc, false);
}

namespace {

bool takeSkip(Thread& t, Frame& f, uint32_t& target, bool innermost) {
  // Jumps only go forward. Taking one clears all three targets, so a decide jump wins over a
  // cancel in the same pass.
  if (target <= f.position) return false;
  f.position = target;
  f.skipA = f.skipB = f.skipC = 0;
  f.clearWait();
  if (innermost) t.clickA = t.clickB = t.clickC = 0;
  return true;
}

}  // namespace

void applyClickInput(Machine& m, const ClickInput& input) {
  for (const auto& thread : m.threads()) {
    Thread& t = *thread;
    // Set before the frames are walked, so that a jump of the innermost frame can use the click
    // up.
    if (input.decide) t.clickA = 5;
    if (input.middle) t.clickC = 5;
    if (input.cancel) t.clickB = 5;
    if (!input.decide && !input.cancel && !input.middle && !input.skipMode) continue;
    for (int d = 0; d <= t.depth; ++d) {
      Frame& f = t.frames[d];
      bool innermost = d == t.depth;
      if (input.decide || input.skipMode) takeSkip(t, f, f.skipA, innermost);
      if (input.cancel) takeSkip(t, f, f.skipB, innermost);
      if (input.middle) takeSkip(t, f, f.skipC, innermost);
    }
  }
}

}  // namespace sorven::vm
