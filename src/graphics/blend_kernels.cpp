/*
 * Defines the scalar kernels, wraps SSE2 intrinsics in a struct that the vector templates are
 * instantiated with, and picks the set to run. Each set is one table of function pointers, so
 * callers fetch a table and call through it without knowing the processor. The default choice is
 * AVX2 where the processor has it and SSE2 elsewhere; the scalar set is handed out only by its own
 * accessor. A changed formula has to change in the scalar and the vector form alike, or the sets
 * stop agreeing.
 */
#include "graphics/blend_kernels.h"

#include <emmintrin.h>

#include <algorithm>

#include "graphics/blend_simd.h"

namespace sorven::graphics::blend {

namespace {

// ---- Reference forms: the formulas as written, one channel at a time. ----

void mixBytesScalar(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t bytes, int t) {
  // The weights add up to 257, so two bytes of 255 give 65535 >> 8 = 255 and white stays white. At
  // t = 0 the result is exactly a, at t = 255 exactly b.
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>((a[i] * (256 - t) + b[i] * (t + 1)) >> 8);
}

void alphaCompositeScalar(uint32_t* dst, const uint32_t* src, const uint8_t* alpha, size_t pixels, int t) {
  for (size_t i = 0; i < pixels; ++i) {
    auto* d = reinterpret_cast<uint8_t*>(dst + i);
    auto* s = reinterpret_cast<const uint8_t*>(src + i);
    int a = alpha[i];
    int k;
    if (t == 0) {
      // Both shortcuts match the formula: alpha 255 gives k = 256 and keeps the destination, alpha
      // 0 gives k = 1 and yields the source.
      if (a == 255) continue;
      if (a == 0) {
        dst[i] = src[i];
        continue;
      }
      k = a + 1;
    } else {
      k = a + t + 1;
      // Without this exit k could reach 510 and the source weight 257 - k would turn negative.
      if (k >= 255) continue;
    }
    for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>((d[c] * k + s[c] * (257 - k)) >> 8);
  }
}

void scaleAlphaScalar(uint8_t* values, const uint8_t* factor, size_t bytes) {
  // The + 1 lets factor 255 keep a value unchanged, while factor 0 still gives 0.
  for (size_t i = 0; i < bytes; ++i) values[i] = static_cast<uint8_t>(values[i] * (factor[i] + 1) >> 8);
}

void additiveScalar(uint8_t* dst, const uint8_t* src, size_t bytes, int t) {
  for (size_t i = 0; i < bytes; ++i) {
    // The plain sum needs its own case, since 255 * 255 >> 8 is 254 and would darken a full
    // source.
    int add = t == 0 ? src[i] : src[i] * (255 - t) >> 8;
    dst[i] = static_cast<uint8_t>(std::min(255, dst[i] + add));
  }
}

void multiplyScalar(uint32_t* dst, const uint32_t* src, size_t pixels, int t) {
  // k = 256 leaves the destination as it is. With t = 127, destination 200 and source 127, the
  // product is 100 and the result (128 * 200 + 128 * 100) >> 8 = 150.
  int k = std::clamp(t + 1, 1, 256);
  for (size_t i = 0; i < pixels; ++i) {
    auto* d = reinterpret_cast<uint8_t*>(dst + i);
    auto* s = reinterpret_cast<const uint8_t*>(src + i);
    // Three channels only, so the X byte is kept.
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((k * d[c] + (256 - k) * (d[c] * (s[c] + 1) >> 8)) >> 8);
  }
}

void lightenScalar(uint8_t* dst, const uint8_t* src, size_t bytes, int t) {
  for (size_t i = 0; i < bytes; ++i) {
    int m = std::max(dst[i], src[i]);
    // The weights add up to 256, so t = 0 gives the plain maximum either way and merely skips the
    // arithmetic.
    dst[i] = static_cast<uint8_t>(t == 0 ? m : ((256 - t) * m + t * dst[i]) >> 8);
  }
}

void maskedFillScalar(uint32_t* dst, const uint8_t* mask, size_t pixels, uint32_t colour) {
  for (size_t i = 0; i < pixels; ++i) {
    auto* d = reinterpret_cast<uint8_t*>(dst + i);
    int m = mask[i];
    // The mask is inverted: high values keep the background. Both ends are snapped because the
    // formula would miss them slightly; at m = 1 a channel of 255 over 0 would come out as 254.
    if (m >= 254) continue;
    for (int c = 0; c < 3; ++c) {
      int channel = (colour >> (8 * c)) & 0xFF;
      if (m <= 1) {
        d[c] = static_cast<uint8_t>(channel);
      } else {
        int e = m + 1;
        d[c] = static_cast<uint8_t>((e * d[c] + (257 - e) * channel) >> 8);
      }
    }
  }
}

void resample32Scalar(uint32_t* out, const uint8_t* row, int64_t pos, int64_t step, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    const int64_t p = pos + static_cast<int64_t>(i) * step;
    const int f = static_cast<int>(p & 16383);
    const uint8_t* left = row + (p >> 14) * 4;
    // The right neighbour is read even when f is 0, so the row needs one readable pixel beyond the
    // last one sampled. For p = 24576, pixels 1 and 2 are mixed in equal halves.
    const uint8_t* right = left + 4;
    auto* o = reinterpret_cast<uint8_t*>(out + i);
    for (int c = 0; c < 4; ++c) o[c] = static_cast<uint8_t>((left[c] * (16384 - f) + right[c] * f) >> 14);
  }
}

// ---- SSE2, always present on x86-64. ----

struct Sse2 {
  using reg = __m128i;
  using alphaWord = uint32_t;  // one alpha byte per pixel of a register
  static constexpr size_t bytes = 16;
  // Unaligned loads and stores, so rows may start at any address.
  static reg load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void store(void* p, reg x) { _mm_storeu_si128(static_cast<__m128i*>(p), x); }
  // Widens four bytes, one pixel, to four 32-bit lanes. Copying the word avoids any demand on the
  // alignment of `p`.
  static reg load32(const uint8_t* p) {
    int32_t word;
    __builtin_memcpy(&word, p, 4);
    reg x = _mm_cvtsi32_si128(word);
    x = _mm_unpacklo_epi8(x, _mm_setzero_si128());
    return _mm_unpacklo_epi16(x, _mm_setzero_si128());
  }
  static reg zero() { return _mm_setzero_si128(); }
  static reg set16(int v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }
  static reg set32(int32_t v) { return _mm_set1_epi32(v); }
  static reg unpacklo8(reg a, reg b) { return _mm_unpacklo_epi8(a, b); }
  static reg unpackhi8(reg a, reg b) { return _mm_unpackhi_epi8(a, b); }
  static reg unpacklo32(reg a, reg b) { return _mm_unpacklo_epi32(a, b); }
  static reg unpackhi32(reg a, reg b) { return _mm_unpackhi_epi32(a, b); }
  // Takes its inputs as signed words and clamps them to 0 ... 255, so a word of 0x8000 or more
  // would turn into 0.
  static reg packus16(reg a, reg b) { return _mm_packus_epi16(a, b); }
  static reg mullo16(reg a, reg b) { return _mm_mullo_epi16(a, b); }
  static reg add16(reg a, reg b) { return _mm_add_epi16(a, b); }
  static reg sub16(reg a, reg b) { return _mm_sub_epi16(a, b); }
  static reg add32(reg a, reg b) { return _mm_add_epi32(a, b); }
  static reg srli16_8(reg a) { return _mm_srli_epi16(a, 8); }
  static reg slli32_16(reg a) { return _mm_slli_epi32(a, 16); }
  static reg cmpgt32(reg a, reg b) { return _mm_cmpgt_epi32(a, b); }
  static reg and_(reg a, reg b) { return _mm_and_si128(a, b); }
  static reg or_(reg a, reg b) { return _mm_or_si128(a, b); }
  // The first operand is the inverted one: (~a) & b.
  static reg andnot(reg a, reg b) { return _mm_andnot_si128(a, b); }
  static reg maxu8(reg a, reg b) { return _mm_max_epu8(a, b); }
  static reg addsu8(reg a, reg b) { return _mm_adds_epu8(a, b); }
  static reg packs32(reg a, reg b) { return _mm_packs_epi32(a, b); }
  // One pixel per register; `apart` is unused.
  static reg resampleGroup(const uint8_t* row, int64_t p, int64_t) { return resampleLanes(row, p); }
};

}  // namespace

const Kernels& scalarKernels() {
  // Entries go by position in the order of the fields. Additive and lighten share one signature,
  // so swapping them would still compile.
  static const Kernels set{"scalar",      mixBytesScalar, alphaCompositeScalar, scaleAlphaScalar,
                           additiveScalar, multiplyScalar, lightenScalar,        maskedFillScalar,
                           resample32Scalar};
  return set;
}

const Kernels& sse2Kernels() {
  static const Kernels set{"sse2",           mixBytesV<Sse2>, alphaCompositeV<Sse2>, scaleAlphaV<Sse2>,
                           additiveV<Sse2>, multiplyV<Sse2>, lightenV<Sse2>,        maskedFillV<Sse2>,
                           resample32V<Sse2>};
  return set;
}

// Callers must have made sure of AVX2 first; on a processor without it, running these kernels
// raises an illegal instruction.
const Kernels& avx2KernelsUnchecked();  // blend_kernels_avx2.cpp

const Kernels* avx2Kernels() { return __builtin_cpu_supports("avx2") ? &avx2KernelsUnchecked() : nullptr; }

const Kernels& kernels() {
  // Binds to one of the static tables without copying it, and the processor check is not repeated
  // on later calls.
  static const Kernels& best = avx2Kernels() ? *avx2Kernels() : sse2Kernels();
  return best;
}

}  // namespace sorven::graphics::blend
