#pragma once
// The real-time side of --max-ms: runs must end even when the script clock stands still (the
// virtual clock, a script that never waits).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace sorven::shell {

class RealTimeGuard {
 public:
  RealTimeGuard() = default;
  ~RealTimeGuard();
  RealTimeGuard(const RealTimeGuard&) = delete;
  RealTimeGuard& operator=(const RealTimeGuard&) = delete;

  // From now on, passed() tells when `limitMs` of real time are over. A script that never
  // yields to the frame loop cannot see that; a watchdog ends the process then, without the
  // normal shutdown, once a grace period more has passed.
  void start(int64_t limitMs);
  bool passed() const;

 private:
  std::chrono::steady_clock::time_point deadline_;
  bool started_ = false;
  std::atomic<bool> stopping_{false};
  std::thread watchdog_;
};

}  // namespace sorven::shell
