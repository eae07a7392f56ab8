#pragma once
// The millisecond clock behind the script clock, and the sleep of the frame loop.

#include <cstdint>
#include <memory>

namespace sorven::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the clock was made, wrapping at 32 bits like the system timer.
  virtual uint32_t nowMs() = 0;
  virtual void sleepMs(uint32_t ms) = 0;
};

// The monotonic clock of the machine.
std::unique_ptr<Clock> makeSystemClock();

// Advances only by the time asked for in sleepMs, so runs are deterministic and waits are free.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint32_t startMs = 0) : now_(startMs) {}
  uint32_t nowMs() override { return now_; }
  void sleepMs(uint32_t ms) override { now_ += ms; }

 private:
  uint32_t now_;
};

}  // namespace sorven::platform
