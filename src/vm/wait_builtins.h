#pragma once
// The waiting built-ins and the clock built-ins, and the small pieces of the clock, input and
// presentation state they read. The runtime owns that state; input and presentation fill it.

#include <array>
#include <bitset>
#include <cstdint>
#include <limits>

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

// Key codes and virtual buttons, as the input layer reports them once per pass.
struct PlayInput {
  static constexpr int kCodes = 256;
  static constexpr int kDecide = 130, kCancel = 131, kMiddle = 136, kWheelOrPage = 147;
  static constexpr int kPageUp = 33, kPageDown = 34;

  std::bitset<kCodes> triggered;  // pressed since the last snapshot
  std::bitset<kCodes> held;
  std::array<int32_t, kCodes> lastPress;  // script clock of the last press
  bool skipMode = false;
  bool autoMode = false;
  bool jumpSkip = false;  // forced skip that draws nothing, not even text

  PlayInput() { lastPress.fill(kNever); }
  bool trigger(int code) const { return code >= 0 && code < kCodes && triggered[code]; }
  void consume(int code) {
    if (code >= 0 && code < kCodes) triggered[code] = false;
  }
  bool heldWithin(int code, int32_t now, int32_t ms) const {
    if (code < 0 || code >= kCodes) return false;
    return held[code] || (lastPress[code] != kNever && now - lastPress[code] < ms);
  }
  static constexpr int32_t kNever = std::numeric_limits<int32_t>::min();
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
