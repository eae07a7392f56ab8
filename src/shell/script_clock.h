#pragma once
// The script clock: real milliseconds scaled by a rate around a base, plus an offset, and a
// hold that stops it while threads run pass after pass without frames.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sorven::shell {

class ScriptClock {
 public:
  // Computes the clock from the real time unless it is held.
  void update(uint32_t realMs) {
    real_ = realMs;
    if (!hold_) now_ = compute(realMs);
  }
  int32_t now() const { return now_; }
  int32_t unheld() const { return compute(real_); }

  // Rate 1.0 continues from the current clock without a jump; another rate scales from now on
  // around the current real time.
  void setRate(double rate, uint32_t realMs) {
    int32_t current = compute(realMs);
    if (rate == 1.0) {
      rate_ = 1.0;
      offset_ = static_cast<int32_t>(static_cast<uint32_t>(current) - realMs);
    } else {
      rate_ = rate;
      base_ = realMs == 0 ? 1 : realMs;  // the offset is kept
    }
  }
  void addOffset(int32_t delta) { offset_ = static_cast<int32_t>(static_cast<uint32_t>(offset_) + static_cast<uint32_t>(delta)); }
  void setHold(bool hold) { hold_ = hold; }
  bool held() const { return hold_; }
  void reset() { rate_ = 1.0, base_ = 0, offset_ = 0, hold_ = false; }
  double rate() const { return rate_; }

 private:
  int32_t compute(uint32_t realMs) const {
    if (rate_ == 1.0) return static_cast<int32_t>(realMs + static_cast<uint32_t>(offset_));
    uint32_t elapsed = realMs - base_;  // unsigned: the timer wraps
    // A script may set any rate, NaN and infinities included: the product is kept in range so
    // the conversion is defined, and the clock wraps like the timer.
    double scaled = elapsed * rate_;
    int64_t ticks = std::isfinite(scaled) ? static_cast<int64_t>(std::clamp(scaled, -9.0e18, 9.0e18)) : 0;
    return static_cast<int32_t>(base_ + static_cast<uint32_t>(ticks) + static_cast<uint32_t>(offset_));
  }

  double rate_ = 1.0;
  uint32_t base_ = 0;
  int32_t offset_ = 0;
  bool hold_ = false;
  uint32_t real_ = 0;
  int32_t now_ = 0;
};

}  // namespace sorven::shell
