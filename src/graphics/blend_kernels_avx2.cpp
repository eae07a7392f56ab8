// AVX2 forms of the blend kernels. This file alone is compiled for AVX2; it includes nothing
// with external inline code, so no AVX2 instruction can reach the other paths.
#include <immintrin.h>

#include "graphics/blend_kernels.h"
#include "graphics/blend_simd.h"

namespace sorven::graphics::blend {

namespace {

struct Avx2 {
  using reg = __m256i;
  using alphaWord = uint64_t;  // one alpha byte per pixel of a register
  static constexpr size_t bytes = 32;
  static reg load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void store(void* p, reg x) { _mm256_storeu_si256(static_cast<__m256i*>(p), x); }
  static reg load32(const uint8_t* p) { return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
  static reg zero() { return _mm256_setzero_si256(); }
  static reg set16(int v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }
  static reg set32(int32_t v) { return _mm256_set1_epi32(v); }
  static reg unpacklo8(reg a, reg b) { return _mm256_unpacklo_epi8(a, b); }
  static reg unpackhi8(reg a, reg b) { return _mm256_unpackhi_epi8(a, b); }
  static reg unpacklo32(reg a, reg b) { return _mm256_unpacklo_epi32(a, b); }
  static reg unpackhi32(reg a, reg b) { return _mm256_unpackhi_epi32(a, b); }
  static reg packus16(reg a, reg b) { return _mm256_packus_epi16(a, b); }
  static reg mullo16(reg a, reg b) { return _mm256_mullo_epi16(a, b); }
  static reg add16(reg a, reg b) { return _mm256_add_epi16(a, b); }
  static reg sub16(reg a, reg b) { return _mm256_sub_epi16(a, b); }
  static reg add32(reg a, reg b) { return _mm256_add_epi32(a, b); }
  static reg srli16_8(reg a) { return _mm256_srli_epi16(a, 8); }
  static reg slli32_16(reg a) { return _mm256_slli_epi32(a, 16); }
  static reg cmpgt32(reg a, reg b) { return _mm256_cmpgt_epi32(a, b); }
  static reg and_(reg a, reg b) { return _mm256_and_si256(a, b); }
  static reg or_(reg a, reg b) { return _mm256_or_si256(a, b); }
  static reg andnot(reg a, reg b) { return _mm256_andnot_si256(a, b); }
  static reg maxu8(reg a, reg b) { return _mm256_max_epu8(a, b); }
  static reg addsu8(reg a, reg b) { return _mm256_adds_epu8(a, b); }
  static reg packs32(reg a, reg b) { return _mm256_packs_epi32(a, b); }
  // Pixels p and p + apart, one per lane, so that the in-lane packs keep pixel order.
  static reg resampleGroup(const uint8_t* row, int64_t p, int64_t apart) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(resampleLanes(row, p)), resampleLanes(row, p + apart), 1);
  }
};

const Kernels avx2Set{"avx2",           mixBytesV<Avx2>, alphaCompositeV<Avx2>, scaleAlphaV<Avx2>,
                      additiveV<Avx2>, multiplyV<Avx2>, lightenV<Avx2>,        maskedFillV<Avx2>,
                      resample32V<Avx2>};

}  // namespace

// Only reached after the processor check in blend_kernels.cpp.
const Kernels& avx2KernelsUnchecked() { return avx2Set; }

}  // namespace sorven::graphics::blend
