#pragma once
// The vector bodies of the blend kernels, written once over a register type V (SSE2 or AVX2).
// Only in-lane operations are used, so unpacking and packing put every byte back in place.
// Everything here has internal linkage: this header is compiled once per instruction set and
// no copy may leak into another translation unit.
//
// V provides: reg, bytes, load, store, load32 (one 32-bit word per pixel from `bytes/4` alpha
// bytes), zero, set16, set32, and the usual integer operations under short names.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

template <class V>
struct Wide {
  typename V::reg lo, hi;
};

template <class V>
inline Wide<V> widen(typename V::reg x) {
  return {V::unpacklo8(x, V::zero()), V::unpackhi8(x, V::zero())};
}

template <class V>
inline typename V::reg narrow(Wide<V> w) {
  return V::packus16(w.lo, w.hi);
}

// Per-pixel 16-bit factors, each pixel's factor repeated over its four channels, from one
// 32-bit factor per pixel.
template <class V>
inline Wide<V> spreadPerPixel(typename V::reg k32) {
  typename V::reg k2 = V::or_(k32, V::slli32_16(k32));
  return {V::unpacklo32(k2, k2), V::unpackhi32(k2, k2)};
}

// (x * kx + y * ky) >> 8 on 16-bit lanes; the caller guarantees the sum fits 16 bits.
template <class V>
inline typename V::reg mix16(typename V::reg x, typename V::reg kx, typename V::reg y, typename V::reg ky) {
  return V::srli16_8(V::add16(V::mullo16(x, kx), V::mullo16(y, ky)));
}

template <class V>
void mixBytesV(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t bytes, int t) {
  const auto ka = V::set16(256 - t), kb = V::set16(t + 1);
  size_t i = 0;
  for (; i + V::bytes <= bytes; i += V::bytes) {
    Wide<V> wa = widen<V>(V::load(a + i)), wb = widen<V>(V::load(b + i));
    V::store(out + i, narrow<V>({mix16<V>(wa.lo, ka, wb.lo, kb), mix16<V>(wa.hi, ka, wb.hi, kb)}));
  }
  for (; i < bytes; ++i) out[i] = static_cast<uint8_t>((a[i] * (256 - t) + b[i] * (t + 1)) >> 8);
}

inline uint8_t compositeByte(int d, int s, int k) { return static_cast<uint8_t>((d * k + s * (257 - k)) >> 8); }

// k per pixel in 1 ... 256, where 256 reproduces the destination exactly.
inline int compositeFactor(int a, int t) {
  int k = a + t + 1;
  return t > 0 && k >= 255 ? 256 : k;
}

template <class V>
void alphaCompositeV(uint32_t* dst, const uint32_t* src, const uint8_t* alpha, size_t pixels, int t) {
  constexpr size_t lanes = V::bytes / 4;
  // With t = 0 the formula at k = 1 and k = 256 already gives the copy and the unchanged pixel.
  const auto limit = V::set32(t > 0 ? 254 : 256), full = V::set32(256), bias = V::set32(t + 1);
  const auto k257 = V::set16(257);
  size_t i = 0;
  for (; i + lanes <= pixels; i += lanes) {
    // Sprites are mostly opaque or clear: whole groups of either need no arithmetic.
    if (t == 0) {
      using Word = typename V::alphaWord;  // the group's alpha bytes as one integer
      Word group;
      __builtin_memcpy(&group, alpha + i, sizeof group);
      if (group == static_cast<Word>(~Word{0})) continue;
      if (group == 0) {
        V::store(dst + i, V::load(src + i));
        continue;
      }
    }
    auto k32 = V::add32(V::load32(alpha + i), bias);
    auto over = V::cmpgt32(k32, limit);
    k32 = V::or_(V::andnot(over, k32), V::and_(over, full));
    Wide<V> k = spreadPerPixel<V>(k32);
    Wide<V> d = widen<V>(V::load(dst + i)), s = widen<V>(V::load(src + i));
    auto lo = mix16<V>(d.lo, k.lo, s.lo, V::sub16(k257, k.lo));
    auto hi = mix16<V>(d.hi, k.hi, s.hi, V::sub16(k257, k.hi));
    V::store(dst + i, narrow<V>({lo, hi}));
  }
  for (; i < pixels; ++i) {
    int k = compositeFactor(alpha[i], t);
    auto* d = reinterpret_cast<uint8_t*>(dst + i);
    auto* s = reinterpret_cast<const uint8_t*>(src + i);
    for (int c = 0; c < 4; ++c) d[c] = compositeByte(d[c], s[c], k);
  }
}

template <class V>
void scaleAlphaV(uint8_t* values, const uint8_t* factor, size_t bytes) {
  const auto one = V::set16(1);
  size_t i = 0;
  for (; i + V::bytes <= bytes; i += V::bytes) {
    Wide<V> v = widen<V>(V::load(values + i)), f = widen<V>(V::load(factor + i));
    auto lo = V::srli16_8(V::mullo16(v.lo, V::add16(f.lo, one)));
    auto hi = V::srli16_8(V::mullo16(v.hi, V::add16(f.hi, one)));
    V::store(values + i, narrow<V>({lo, hi}));
  }
  for (; i < bytes; ++i) values[i] = static_cast<uint8_t>(values[i] * (factor[i] + 1) >> 8);
}

template <class V>
void additiveV(uint8_t* dst, const uint8_t* src, size_t bytes, int t) {
  const auto k = V::set16(255 - t);
  size_t i = 0;
  for (; i + V::bytes <= bytes; i += V::bytes) {
    auto s = V::load(src + i);
    if (t != 0) {
      Wide<V> w = widen<V>(s);
      s = narrow<V>({V::srli16_8(V::mullo16(w.lo, k)), V::srli16_8(V::mullo16(w.hi, k))});
    }
    V::store(dst + i, V::addsu8(V::load(dst + i), s));
  }
  for (; i < bytes; ++i) {
    int add = t == 0 ? src[i] : src[i] * (255 - t) >> 8;
    int sum = dst[i] + add;
    dst[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
}

// Keeps the X byte of `dst` and takes blue, green and red from `colour`.
template <class V>
inline typename V::reg keepX(typename V::reg colour, typename V::reg dst) {
  const auto xMask = V::set32(static_cast<int32_t>(0xFF000000u));
  return V::or_(V::andnot(xMask, colour), V::and_(xMask, dst));
}

template <class V>
void multiplyV(uint32_t* dst, const uint32_t* src, size_t pixels, int t) {
  constexpr size_t lanes = V::bytes / 4;
  const int kk = t + 1 < 1 ? 1 : t + 1 > 256 ? 256 : t + 1;
  const auto k = V::set16(kk), rest = V::set16(256 - kk), one = V::set16(1);
  size_t i = 0;
  for (; i + lanes <= pixels; i += lanes) {
    auto dr = V::load(dst + i);
    Wide<V> d = widen<V>(dr), s = widen<V>(V::load(src + i));
    auto mlo = V::srli16_8(V::mullo16(d.lo, V::add16(s.lo, one)));
    auto mhi = V::srli16_8(V::mullo16(d.hi, V::add16(s.hi, one)));
    auto out = narrow<V>({mix16<V>(d.lo, k, mlo, rest), mix16<V>(d.hi, k, mhi, rest)});
    V::store(dst + i, keepX<V>(out, dr));
  }
  for (; i < pixels; ++i) {
    auto* d = reinterpret_cast<uint8_t*>(dst + i);
    auto* s = reinterpret_cast<const uint8_t*>(src + i);
    for (int c = 0; c < 3; ++c)
      d[c] = static_cast<uint8_t>((kk * d[c] + (256 - kk) * (d[c] * (s[c] + 1) >> 8)) >> 8);
  }
}

template <class V>
void lightenV(uint8_t* dst, const uint8_t* src, size_t bytes, int t) {
  const auto kmax = V::set16(256 - t), kdst = V::set16(t);
  size_t i = 0;
  for (; i + V::bytes <= bytes; i += V::bytes) {
    auto d = V::load(dst + i);
    auto m = V::maxu8(d, V::load(src + i));
    if (t != 0) {
      Wide<V> wm = widen<V>(m), wd = widen<V>(d);
      m = narrow<V>({mix16<V>(wm.lo, kmax, wd.lo, kdst), mix16<V>(wm.hi, kmax, wd.hi, kdst)});
    }
    V::store(dst + i, m);
  }
  for (; i < bytes; ++i) {
    int m = dst[i] > src[i] ? dst[i] : src[i];
    dst[i] = static_cast<uint8_t>(t == 0 ? m : ((256 - t) * m + t * dst[i]) >> 8);
  }
}

// 1 sets the colour, 256 leaves the pixel, otherwise m + 1.
inline int maskFactor(int m) { return m <= 1 ? 1 : m >= 254 ? 256 : m + 1; }

template <class V>
void maskedFillV(uint32_t* dst, const uint8_t* mask, size_t pixels, uint32_t colour) {
  constexpr size_t lanes = V::bytes / 4;
  const auto one = V::set32(1), two = V::set32(2), top = V::set32(253), full = V::set32(256);
  const auto k257 = V::set16(257);
  const auto c = widen<V>(V::set32(static_cast<int32_t>(colour & 0xFFFFFF))).lo;
  size_t i = 0;
  for (; i + lanes <= pixels; i += lanes) {
    auto m = V::load32(mask + i);
    auto k32 = V::add32(m, one);
    auto low = V::cmpgt32(two, m), high = V::cmpgt32(m, top);
    k32 = V::or_(V::andnot(low, k32), V::and_(low, one));
    k32 = V::or_(V::andnot(high, k32), V::and_(high, full));
    Wide<V> k = spreadPerPixel<V>(k32);
    auto dr = V::load(dst + i);
    Wide<V> d = widen<V>(dr);
    auto lo = mix16<V>(d.lo, k.lo, c, V::sub16(k257, k.lo));
    auto hi = mix16<V>(d.hi, k.hi, c, V::sub16(k257, k.hi));
    V::store(dst + i, keepX<V>(narrow<V>({lo, hi}), dr));
  }
  for (; i < pixels; ++i) {
    int k = maskFactor(mask[i]);
    auto* d = reinterpret_cast<uint8_t*>(dst + i);
    for (int ch = 0; ch < 3; ++ch) d[ch] = compositeByte(d[ch], (colour >> (8 * ch)) & 0xFF, k);
  }
}

inline void resamplePixel(uint8_t* out, const uint8_t* row, int64_t p) {
  const int f = static_cast<int>(p & 16383);
  const uint8_t* left = row + (p >> 14) * 4;
  for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((left[c] * (16384 - f) + left[4 + c] * f) >> 14);
}

// One resampled pixel as four 32-bit channels: the pixel and its right neighbour are loaded
// together, interleaved channel by channel and weighted in one multiply-add.
inline __m128i resampleLanes(const uint8_t* row, int64_t p) {
  const int f = static_cast<int>(p & 16383);
  __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + (p >> 14) * 4));
  __m128i mixed = _mm_unpacklo_epi8(_mm_unpacklo_epi8(pair, _mm_srli_si128(pair, 4)), _mm_setzero_si128());
  __m128i weights = _mm_set1_epi32((16384 - f) | f << 16);
  return _mm_srli_epi32(_mm_madd_epi16(mixed, weights), 14);
}

template <class V>
void resample32V(uint32_t* out, const uint8_t* row, int64_t pos, int64_t step, size_t pixels) {
  constexpr size_t group = V::bytes / 4;  // pixels per store
  size_t i = 0;
  for (; i + group <= pixels; i += group) {
    typename V::reg r[4];
    for (size_t j = 0; j < 4; ++j) r[j] = V::resampleGroup(row, pos + static_cast<int64_t>(i + j) * step, 4 * step);
    V::store(out + i, V::packus16(V::packs32(r[0], r[1]), V::packs32(r[2], r[3])));
  }
  for (; i < pixels; ++i) resamplePixel(reinterpret_cast<uint8_t*>(out + i), row, pos + static_cast<int64_t>(i) * step);
}

}  // namespace
