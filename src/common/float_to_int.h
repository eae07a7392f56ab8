#pragma once
// Float to int as the engine's 32-bit build converts everywhere (the instruction set's
// conversions and built-in arguments alike): truncation toward zero, and the "integer
// indefinite" INT_MIN for NaN and for values outside the int range, as the x87 and SSE
// conversion instructions give.

#include <cmath>
#include <cstdint>

namespace sorven {

[[gnu::always_inline]] inline int32_t truncateToInt(float f) {
  if (!(std::fabs(f) < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

}  // namespace sorven
