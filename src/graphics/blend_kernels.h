#pragma once
// Row kernels of the blend formulas. Every formula works on 8-bit channels with products that
// fit 16 bits, so the vector forms give exactly the scalar results; the scalar set is the
// reference the vector sets are checked against. 32-bit pixels are B, G, R, X bytes.

#include <cstddef>
#include <cstdint>

namespace sorven::graphics::blend {

struct Kernels {
  const char* name;
  // out = (a * (256 - t) + b * (t + 1)) >> 8 per byte, t in 0 ... 255; out may be b.
  void (*mixBytes)(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t bytes, int t);
  // Alpha-page composite of 32-bit pixels, t in 0 ... 254: k = a + t + 1 (with t > 0, k >= 255
  // leaves the pixel); every byte = (dst * k + src * (257 - k)) >> 8.
  void (*alphaComposite)(uint32_t* dst, const uint32_t* src, const uint8_t* alpha, size_t pixels, int t);
  // values = values * (factor + 1) >> 8 per byte: a destination alpha after a composite.
  void (*scaleAlpha)(uint8_t* values, const uint8_t* factor, size_t bytes);
  // Draw mode 1, t in 0 ... 254: dst = min(255, dst + (src * (255 - t) >> 8)), t = 0 plain sum.
  void (*additive)(uint8_t* dst, const uint8_t* src, size_t bytes, int t);
  // Draw mode 3, k = clamp(t + 1, 1, 256): B, G, R = (k * dst + (256 - k) * (dst * (src + 1) >> 8)) >> 8.
  void (*multiply)(uint32_t* dst, const uint32_t* src, size_t pixels, int t);
  // Draw mode 4, t in 0 ... 254: ((256 - t) * max(dst, src) + t * dst) >> 8 per byte.
  void (*lighten)(uint8_t* dst, const uint8_t* src, size_t bytes, int t);
  // Text colour through a coverage mask: m >= 254 leaves, m <= 1 sets the colour, otherwise
  // e = m + 1 and B, G, R = (e * dst + (257 - e) * colour) >> 8. `colour` is 0x00RRGGBB.
  void (*maskedFill)(uint32_t* dst, const uint8_t* mask, size_t pixels, uint32_t colour);
  // Horizontal pass of the smooth scaler over 32-bit pixels: output pixel i samples `row` at the
  // 14-bit fixed-point position p = pos + i * step, f = p & 16383, each byte =
  // (left * (16384 - f) + right * f) >> 14 with left at p >> 14 and right the pixel after it.
  void (*resample32)(uint32_t* out, const uint8_t* row, int64_t pos, int64_t step, size_t pixels);
};

const Kernels& scalarKernels();
const Kernels& sse2Kernels();
// Null when the processor lacks AVX2.
const Kernels* avx2Kernels();
// The fastest set this processor runs, chosen once.
const Kernels& kernels();

}  // namespace sorven::graphics::blend
