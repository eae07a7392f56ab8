#pragma once
// The waiting built-ins and the clock built-ins, and the small pieces of the clock, input and
// presentation state they read. The runtime owns that state; input and presentation fill it.

#include <array>
#include <cstdint>

#include "vm/builtin.h"

namespace sorven::vm {

class Machine;

// The script clock as the waits see it.
class ScriptTime {
 public:
  virtual ~ScriptTime() = default;
  virtual int32_t now() const = 0;
  // The clock as it would be without the hold.
  virtual int32_t unheld() const = 0;
  virtual void setHold(bool hold) = 0;
  // 1.0 returns to real time without a jump; another rate scales the clock from now on.
  virtual void setRate(double rate) = 0;
  virtual void addOffset(int32_t delta) = 0;
};

// The input state the waits read: the triggers and held tests on the per-pass snapshot of
// key codes and virtual buttons, and whether the game is skipping. The shell's input layer
// implements it.
class PlayInput {
 public:
  static constexpr int kDecide = 130, kCancel = 131, kMiddle = 136, kWheelOrPage = 147;
  static constexpr int kPageUp = 33, kPageDown = 34;

  virtual ~PlayInput() = default;
  // Pressed within the last 60 ms of the snapshot; testing consumes the press.
  virtual bool trigger(int code) = 0;
  virtual void consume(int code) = 0;
  // Held in the snapshot, or pressed within the last 15 ms.
  virtual bool held(int code) const = 0;
  // `currentLineRead`: the read-mark flag of the line the main thread is on.
  virtual bool isSkipping(bool currentLineRead) = 0;
};

// What frame waits read from the presentation.
struct FrameState {
  int32_t counter = 0;   // frames shown since start
  bool requested = false;  // the next pass shows a frame
  int32_t updateLock = 0;  // above 0 while a script holds the screen
};

struct WaitServices {
  ScriptTime* time = nullptr;
  PlayInput* input = nullptr;
  FrameState* frames = nullptr;
  bool noUpdateOnWait0 = false;  // env NOUPDATEONWAIT0
};

// A deadline further ahead than this counts as passed.
inline constexpr int32_t kFarDeadlineMs = 43'200'000;

void registerWaitBuiltins(Machine& m, WaitServices services);
BuiltinSection waitBuiltinSection();

}  // namespace sorven::vm
