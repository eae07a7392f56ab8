#pragma once
// The real-time side of --max-ms: a run must end even when a script never yields to the frame
// loop, where the script clock cannot be looked at.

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

  // From now on, passed() tells when `limitMs` of real time are over. The frame loop calls
  // beat() on every pass; when `limitMs` and a grace period go by without one, a script is
  // running without ever yielding, and a watchdog ends the process without the normal shutdown.
  void start(int64_t limitMs);
  void beat() { lastBeat_ = now(); }
  bool passed() const;

 private:
  static int64_t now();

  int64_t limitMs_ = 0;
  int64_t startedAt_ = 0;
  std::atomic<int64_t> lastBeat_{0};
  bool started_ = false;
  std::atomic<bool> stopping_{false};
  std::thread watchdog_;
};

}  // namespace sorven::shell
