// Every vector kernel against its scalar twin, over all byte combinations where the inputs are
// three bytes and a large sample elsewhere. Row lengths are odd so the scalar tails run too.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/blend_kernels.h"

namespace sorven::graphics::blend {
namespace {

std::vector<const Kernels*> vectorSets() {
  std::vector<const Kernels*> sets{&sse2Kernels()};
  if (avx2Kernels()) sets.push_back(avx2Kernels());
  return sets;
}

// Bytes 0..65535 laid out so that byte i has the pair (i & 255, i >> 8).
struct PairRows {
  std::vector<uint8_t> low, high;
  PairRows() : low(65536), high(65536) {
    for (int i = 0; i < 65536; ++i) {
      low[i] = static_cast<uint8_t>(i);
      high[i] = static_cast<uint8_t>(i >> 8);
    }
  }
};

class VectorKernels : public testing::TestWithParam<const Kernels*> {
 protected:
  const Kernels& ref = scalarKernels();
  const Kernels& vec = *GetParam();
};

TEST_P(VectorKernels, MixBytesEveryInput) {
  PairRows p;
  std::vector<uint8_t> want(65536), got(65536);
  for (int t = 0; t <= 255; ++t) {
    ref.mixBytes(want.data(), p.low.data(), p.high.data(), 65535, t);
    got = p.high;
    vec.mixBytes(got.data(), p.low.data(), got.data(), 65535, t);  // in place, as the blits use it
    ASSERT_EQ(0, std::memcmp(want.data(), got.data(), 65535)) << "t=" << t;
  }
}

TEST_P(VectorKernels, ByteKernelsEveryInput) {
  PairRows p;
  for (int t = 0; t <= 254; ++t) {
    for (auto kernel : {&Kernels::additive, &Kernels::lighten}) {
      auto want = p.high, got = p.high;
      (ref.*kernel)(want.data(), p.low.data(), 65535, t);
      (vec.*kernel)(got.data(), p.low.data(), 65535, t);
      ASSERT_EQ(want, got) << "t=" << t;
    }
  }
  auto want = p.high, got = p.high;
  ref.scaleAlpha(want.data(), p.low.data(), 65535);
  vec.scaleAlpha(got.data(), p.low.data(), 65535);
  EXPECT_EQ(want, got);
}

// 32-bit rows whose bytes run through every (dst, other) pair; `other` is source or mask.
std::vector<uint32_t> words(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

TEST_P(VectorKernels, MultiplyEveryInput) {
  PairRows p;
  auto src = words(p.low), dst0 = words(p.high);
  for (int t = -1; t <= 256; ++t) {
    auto want = dst0, got = dst0;
    ref.multiply(want.data(), src.data(), want.size() - 1, t);
    vec.multiply(got.data(), src.data(), got.size() - 1, t);
    ASSERT_EQ(want, got) << "t=" << t;
  }
}

TEST_P(VectorKernels, AlphaCompositeEveryByteAndAlpha) {
  // Each pixel holds four source bytes s, s+64, s+128, s+192 over one dst byte, so 64 rows of
  // all (dst, alpha) pairs cover every (src, dst, alpha).
  std::vector<uint32_t> src(65536), dst0(65536);
  std::vector<uint8_t> alpha(65536);
  for (int t : {0, 1, 2, 100, 252, 253, 254}) {
    for (int s = 0; s < 64; ++s) {
      for (int i = 0; i < 65536; ++i) {
        uint32_t d = i & 255;
        dst0[i] = d * 0x01010101u;
        src[i] = static_cast<uint32_t>(s) | (s + 64u) << 8 | (s + 128u) << 16 | (s + 192u) << 24;
        alpha[i] = static_cast<uint8_t>(i >> 8);
      }
      auto want = dst0, got = dst0;
      ref.alphaComposite(want.data(), src.data(), alpha.data(), 65535, t);
      vec.alphaComposite(got.data(), src.data(), alpha.data(), 65535, t);
      ASSERT_EQ(want, got) << "t=" << t << " s=" << s;
    }
  }
}

TEST_P(VectorKernels, AlphaCompositeRandomSample) {
  std::mt19937 rng(7);
  std::vector<uint32_t> src(1 << 16), dst0(1 << 16);
  std::vector<uint8_t> alpha(1 << 16);
  for (int round = 0; round < 32; ++round) {
    for (size_t i = 0; i < src.size(); ++i) {
      src[i] = rng();
      dst0[i] = rng();
      alpha[i] = static_cast<uint8_t>(rng());
    }
    int t = static_cast<int>(rng() % 255);
    auto want = dst0, got = dst0;
    ref.alphaComposite(want.data(), src.data(), alpha.data(), src.size() - 3, t);
    vec.alphaComposite(got.data(), src.data(), alpha.data(), src.size() - 3, t);
    ASSERT_EQ(want, got) << "t=" << t;
  }
}

TEST_P(VectorKernels, MaskedFillEveryInput) {
  std::vector<uint32_t> dst0(65536);
  std::vector<uint8_t> mask(65536);
  for (int i = 0; i < 65536; ++i) {
    uint32_t d = i & 255;
    dst0[i] = d | (255 - d) << 8 | (d ^ 0x5A) << 16 | d << 24;
    mask[i] = static_cast<uint8_t>(i >> 8);
  }
  for (uint32_t c = 0; c < 256; ++c) {
    uint32_t colour = c | (255 - c) << 8 | (c ^ 0xA5) << 16;
    auto want = dst0, got = dst0;
    ref.maskedFill(want.data(), mask.data(), 65535, colour);
    vec.maskedFill(got.data(), mask.data(), 65535, colour);
    ASSERT_EQ(want, got) << "colour=" << colour;
  }
}

TEST_P(VectorKernels, ResampleRandomPositionsAndSteps) {
  std::mt19937 rng(11);
  std::vector<uint32_t> row(4097);
  for (auto& v : row) v = rng();
  const auto* bytes = reinterpret_cast<const uint8_t*>(row.data());
  for (int round = 0; round < 2000; ++round) {
    const int64_t step = 1 + rng() % 40000;  // zooms from 16x down to below 0.5x
    const size_t pixels = 1 + rng() % 333;
    const int64_t span = static_cast<int64_t>(pixels - 1) * step;
    const int64_t room = (4095LL << 14) - span;  // the last position stays before the last pixel
    if (room <= 0) continue;
    const int64_t pos = static_cast<int64_t>(rng() % static_cast<uint64_t>(room));
    std::vector<uint32_t> want(pixels), got(pixels);
    ref.resample32(want.data(), bytes, pos, step, pixels);
    vec.resample32(got.data(), bytes, pos, step, pixels);
    ASSERT_EQ(want, got) << "pos=" << pos << " step=" << step;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, VectorKernels, testing::ValuesIn(vectorSets()),
                         [](const auto& info) { return std::string(info.param->name); });

// The reference forms themselves, on values worked out by hand from the formulas.
TEST(ScalarKernels, HandWorkedValues) {
  const Kernels& k = scalarKernels();
  uint8_t a = 200, b = 100, out;
  k.mixBytes(&out, &a, &b, 1, 128);  // (200*128 + 100*129) >> 8 = 38500 >> 8
  EXPECT_EQ(150, out);

  uint32_t dst = 0x00644BC8, src = 0x0A1432FF;  // bytes C8 4B 64 00 / FF 32 14 0A
  uint8_t alpha = 99;
  k.alphaComposite(&dst, &src, &alpha, 1, 0);  // k = 100: (d*100 + s*157) >> 8 per byte
  EXPECT_EQ(0x06333BEAu, dst);                 // EA 3B 33 06

  dst = 0x00808080;
  alpha = 200;
  k.alphaComposite(&dst, &src, &alpha, 1, 54);  // k = 255: left alone
  EXPECT_EQ(0x00808080u, dst);

  dst = 0x00102030;
  uint8_t mask = 127;
  k.maskedFill(&dst, &mask, 1, 0x00FF0000);  // e = 128: (128*d + 129*c) >> 8
  EXPECT_EQ(0x00881018u, dst);                // B 0x18, G 0x10, R 0x88
}

}  // namespace
}  // namespace sorven::graphics::blend
