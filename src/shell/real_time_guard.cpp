/*
 * Ends a run whose real time is used up: start() fixes the limit and launches a watchdog thread,
 * passed() lets the frame loop stop by itself, and the watchdog exits the process once beats stay
 * away too long.
 */
#include "shell/real_time_guard.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "shell/runtime.h"

namespace sorven::shell {
namespace {

constexpr int64_t kGraceMs = 2000;

}  // namespace

int64_t RealTimeGuard::now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealTimeGuard::start(int64_t limitMs) {
  // A limit beyond any run (tests pass 10^11) stays far from overflowing the sums below.
  limitMs_ = std::min<int64_t>(limitMs, int64_t(1) << 40);
  startedAt_ = now();
  lastBeat_ = startedAt_;
  started_ = true;
  watchdog_ = std::thread([this] {
    while (!stopping_) {
      // With a limit of 5000, the process ends when the last beat is more than 7000 ms old.
      if (now() - lastBeat_ > limitMs_ + kGraceMs) {
        std::fprintf(stderr, "sorven: --max-ms %lld passed while a script ran without yielding\n",
                     static_cast<long long>(limitMs_));
        ::_exit(kMaxTimeExit);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

bool RealTimeGuard::passed() const { return started_ && now() - startedAt_ > limitMs_; }

RealTimeGuard::~RealTimeGuard() {
  // Set before the join, which would otherwise wait for a loop that never ends.
  stopping_ = true;
  if (watchdog_.joinable()) watchdog_.join();
}

}  // namespace sorven::shell
