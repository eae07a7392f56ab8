#pragma once
// The machine's one pseudo-random generator, shared by the scripts' random built-ins and by
// drawing effects that pick pixels at random. The recurrence is fixed: games that seed it
// expect the same sequence on every run.

#include <cstdint>

namespace sorven {

class ScriptRandom {
 public:
  void seed(uint32_t value) { state_ = value; }
  // The next value in 0 ... 0x7FFF.
  int32_t next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
  }
  uint32_t state() const { return state_; }

 private:
  uint32_t state_ = 1;
};

}  // namespace sorven
