#include "shell/real_time_guard.h"

#include <unistd.h>

#include <cstdio>

#include "shell/runtime.h"

namespace sorven::shell {
namespace {

constexpr std::chrono::milliseconds kGrace{2000};

}  // namespace

void RealTimeGuard::start(int64_t limitMs) {
  // A limit beyond any run (tests pass 10^11) would overflow the clock's representation.
  limitMs = std::min<int64_t>(limitMs, int64_t(1) << 40);
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  started_ = true;
  watchdog_ = std::thread([this, limitMs] {
    while (!stopping_) {
      if (std::chrono::steady_clock::now() > deadline_ + kGrace) {
        std::fprintf(stderr, "sorven: --max-ms %lld passed while a script ran without yielding\n",
                     static_cast<long long>(limitMs));
        ::_exit(kMaxTimeExit);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

bool RealTimeGuard::passed() const { return started_ && std::chrono::steady_clock::now() > deadline_; }

RealTimeGuard::~RealTimeGuard() {
  stopping_ = true;
  if (watchdog_.joinable()) watchdog_.join();
}

}  // namespace sorven::shell
