#pragma once
// Script threads: cooperative contexts with their own value stack, frames and thread variables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vm/value.h"
#include "vm/variables.h"

namespace sorven::vm {

inline constexpr int kMaxFrames = 256;
// Each thread holds its frames and a value stack, some 40 KiB: a script that starts threads
// without end runs out of memory at this count (about 160 MiB), as the engine did in its 32-bit
// address space, instead of taking all of the machine's. Games use a few dozen threads.
inline constexpr size_t kMaxThreads = 4096;

// A frame's words for the mouse areas of its thread: its handlers (function hashes) and which
// area is current and has the keyboard focus (1-based places in the thread's list, 0 none).
struct FrameAreaWords {
  uint32_t outsideHandler = 0, cancelHandler = 0, middleHandler = 0, keyHandler = 0;
  int32_t currentArea = 0, keyboardArea = 0;
  int32_t keyboardMode = 0;  // 1 after the focus was moved from the keyboard
};

struct Frame {
  uint32_t position = 0;  // next instruction; 0: return at once
  int32_t base = 0;
  int32_t top = 0;
  int32_t discardResult = 0;
  int32_t line = 0;
  uint32_t skipA = 0, skipB = 0, skipC = 0;
  uint32_t breakTarget = 0;
  uint32_t returnTarget = 0;
  int32_t waitDeadline = 0;
  int32_t waitFrame = 0;
  FrameAreaWords areas;

  void clearWait() { waitDeadline = 0, waitFrame = 0; }
};

enum class ThreadState : int32_t { Running = 0, AskedToEnd = 1, RunningReturnTargets = 2, ReturnTargetsDone = 3,
                                   RunningEndFunction = 4, ToBeFreed = -1 };

// What another subsystem keeps per thread (the mouse areas), freed with the thread.
struct ThreadAttachment {
  virtual ~ThreadAttachment() = default;
};

struct Thread {
  int32_t id = 0;
  int32_t depth = 0;
  Thread* parent = nullptr;
  ThreadState state = ThreadState::Running;
  uint32_t endFunction = 0;
  int32_t clickA = 0, clickB = 0, clickC = 0;
  std::unique_ptr<ThreadAttachment> attachment;
  std::vector<Value> stack;  // its size is the capacity; entry 0 is an int 0 below everything
  VariableTable variables;
  std::array<Frame, kMaxFrames> frames{};

  Thread() {
    stack.resize(1024);
    frames[0].base = frames[0].top = 1;
  }
  Frame& frame() { return frames[depth]; }
  int32_t top() const { return frames[depth].top; }
};

}  // namespace sorven::vm
