#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace sorven::platform {
namespace {

// Counts from the clock's creation, so the script clock of a run starts near 0 and the
// --max-ms guard measures the run, not the machine's uptime.
class SystemClock final : public Clock {
 public:
  uint32_t nowMs() override {
    auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }
  void sleepMs(uint32_t ms) override {
    if (ms == 0)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

std::unique_ptr<Clock> makeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace sorven::platform
