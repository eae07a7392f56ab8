// Throughput of the hot drawing paths next to peers doing equivalent work on the same
// 1280 x 720 area. Ratios, not absolute times, are what docs/performance.md records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

extern "C" {
#include <libswscale/swscale.h>
#include <pixman.h>
}

#include "graphics/blend_kernels.h"
#include "graphics/draw_ops.h"
#include "graphics/scale_hq.h"

namespace sorven::graphics {
namespace {

// Times the engine's whole-frame composites, blends and scaling, and runs memcpy, pixman and
// libswscale over frames of the same size. Each benchmark builds its pages from fixed seeds before
// its loop, so setup stays out of the timing, and ends by reporting bytes through setBytes. The
// map builders write transparency, 0 for opaque and 255 for clear, whereas pixman reads its mask
// as coverage. Blending loops never restore the destination, so later iterations blend over the
// result of earlier ones.
constexpr int kWidth = 1280, kHeight = 720;

// The seed fixes the content: an engine benchmark and its peer that both use seeds 1 and 2 start
// from identical pixels. One generator draw is spent on each byte and only its low 8 bits are
// kept.
std::unique_ptr<Page> noisePage(int w, int h, int bpp, unsigned seed) {
  auto page = makePage(w, h, bpp, false);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < page->byteSize(); ++i) page->bits[i] = static_cast<uint8_t>(rng());
  return page;
}

// A transparency map with the usual mix of opaque, clear and soft pixels.
std::unique_ptr<Page> alphaPage(int w, int h) {
  auto page = makePage(w, h, 8, false);
  // Since 3 and 256 share no factor, any 256 neighbouring pixels in a row hold each value once, so
  // a 1280-pixel row holds each exactly five times. Pixel (100, 10) gets 310 & 255 = 54.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) page->row(y)[x] = static_cast<uint8_t>((x * 3 + y) & 255);
  return page;
}

// Call this after the timing loop, when the iteration count is final. The scalers pass the
// destination's size, so their rates count output pixels, not the quarter as many they read.
void setBytes(benchmark::State& state, size_t bytesPerIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
}

// pixman OVER of a whole 32-bit page through an a8 mask, as the benchmark loop.
void pixmanOverLoop(benchmark::State& state, Page& src, Page& mask, Page& dst) {
  // The image wraps the page's own bits without copying them, so the pages must outlive the
  // images. Unreferencing an image later frees the wrapper and leaves the pixels to the page.
  auto image = [](pixman_format_code_t format, Page& page) {
    return pixman_image_create_bits(format, page.width, page.height, reinterpret_cast<uint32_t*>(page.bits.get()),
                                    page.stride);
  };
  // The x8 format ignores the fourth byte, which holds noise here, and treats the source as
  // opaque, so the mask alone decides coverage.
  pixman_image_t* s = image(PIXMAN_x8r8g8b8, src);
  pixman_image_t* m = image(PIXMAN_a8, mask);
  pixman_image_t* d = image(PIXMAN_x8r8g8b8, dst);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, src.width, src.height);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(m);
  pixman_image_unref(d);
  setBytes(state, src.byteSize());
}

// ---- The memory-bandwidth limit ----

void BM_MemcpyFrame(benchmark::State& state) {
  auto src = noisePage(kWidth, kHeight, 32, 1), dst = noisePage(kWidth, kHeight, 32, 2);
  for (auto _ : state) {
    std::memcpy(dst->bits.get(), src->bits.get(), src->byteSize());
    benchmark::ClobberMemory();
  }
  setBytes(state, src->byteSize());
}
BENCHMARK(BM_MemcpyFrame);

// ---- Alpha-page composite against pixman OVER through an a8 mask ----

void BM_AlphaCompositeFrame(benchmark::State& state) {
  auto src = noisePage(kWidth, kHeight, 32, 1), dst = noisePage(kWidth, kHeight, 32, 2);
  auto alpha = alphaPage(kWidth, kHeight);
  // This is a plain pointer to a map that the local unique_ptr still owns, so the map has to stay
  // alive until the loop has finished.
  src->alpha = alpha.get();
  for (auto _ : state) {
    extCopy(*src, {0, 0, kWidth, kHeight}, *dst, 0, 0, 0);
    benchmark::ClobberMemory();
  }
  setBytes(state, src->byteSize());
}
BENCHMARK(BM_AlphaCompositeFrame);

// A sprite-like map: an opaque disc with a soft edge on a clear ground.
std::unique_ptr<Page> discAlphaPage(int w, int h) {
  auto page = makePage(w, h, 8, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int dx = x - w / 2, dy = y - h / 2, r = h / 2 - 8;
      // Squared distance from the centre less the squared radius, which avoids a square root. For
      // 720 rows r is 352; 354 pixels right of the centre gives 125316 - 123904 = 1412, stored as
      // 1412 / 16 = 88. The ramp reaches 255 at d = 4080, so the soft edge is about 6 pixels wide.
      const int d = dx * dx + dy * dy - r * r;
      page->row(y)[x] = static_cast<uint8_t>(d < 0 ? 0 : d > 255 * 16 ? 255 : d / 16);
    }
  return page;
}

void BM_AlphaCompositeSpriteFrame(benchmark::State& state) {
  auto src = noisePage(kWidth, kHeight, 32, 1), dst = noisePage(kWidth, kHeight, 32, 2);
  auto alpha = discAlphaPage(kWidth, kHeight);
  src->alpha = alpha.get();
  for (auto _ : state) {
    extCopy(*src, {0, 0, kWidth, kHeight}, *dst, 0, 0, 0);
    benchmark::ClobberMemory();
  }
  setBytes(state, src->byteSize());
}
BENCHMARK(BM_AlphaCompositeSpriteFrame);

void BM_PixmanOverSpriteFrame(benchmark::State& state) {
  auto src = noisePage(kWidth, kHeight, 32, 1), dst = noisePage(kWidth, kHeight, 32, 2);
  // pixman's mask counts coverage (255 opaque), the reverse of a transparency map.
  auto alpha = discAlphaPage(kWidth, kHeight);
  // Inverting before the loop keeps it untimed; an edge value of 88 becomes 167.
  for (size_t i = 0; i < alpha->byteSize(); ++i) alpha->bits[i] = static_cast<uint8_t>(255 - alpha->bits[i]);
  pixmanOverLoop(state, *src, *alpha, *dst);
}
BENCHMARK(BM_PixmanOverSpriteFrame);

void BM_AlphaCompositeFrameScalar(benchmark::State& state) {
  auto src = noisePage(kWidth, kHeight, 32, 1), dst = noisePage(kWidth, kHeight, 32, 2);
  auto alpha = alphaPage(kWidth, kHeight);
  // Calls the scalar kernel directly, row by row, bypassing extCopy; the map is therefore passed
  // as an argument and not attached to the source page.
  const auto& k = blend::scalarKernels();
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y)
      k.alphaComposite(dst->row32(y), src->row32(y), alpha->row(y), kWidth, 0);
    benchmark::ClobberMemory();
  }
  setBytes(state, src->byteSize());
}
BENCHMARK(BM_AlphaCompositeFrameScalar);

void BM_PixmanOverFrame(benchmark::State& state) {
  auto src = noisePage(kWidth, kHeight, 32, 1), dst = noisePage(kWidth, kHeight, 32, 2);
  // The ramp goes in without inversion: it holds every value equally often, so reversing it would
  // leave the share of opaque, clear and soft pixels unchanged.
  auto alpha = alphaPage(kWidth, kHeight);
  pixmanOverLoop(state, *src, *alpha, *dst);
}
BENCHMARK(BM_PixmanOverFrame);

void BM_UniformBlendFrame(benchmark::State& state) {
  auto src = noisePage(kWidth, kHeight, 32, 1), dst = noisePage(kWidth, kHeight, 32, 2);
  for (auto _ : state) {
    // No map is attached here, so the blend comes from the last argument, 100, where the
    // alpha-page benchmarks pass 0.
    extCopy(*src, {0, 0, kWidth, kHeight}, *dst, 0, 0, 100);
    benchmark::ClobberMemory();
  }
  setBytes(state, src->byteSize());
}
BENCHMARK(BM_UniformBlendFrame);

// ---- Smooth scaler against libswscale bilinear: 640 x 360 -> 1280 x 720 ----

constexpr int kSmallW = kWidth / 2, kSmallH = kHeight / 2;

void BM_SmoothScaleFrame(benchmark::State& state) {
  auto src = noisePage(kSmallW, kSmallH, 32, 3), dst = noisePage(kWidth, kHeight, 32, 4);
  const int workers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    HQGrpModifyCopy(*src, {0, 0, kSmallW, kSmallH}, *dst, {0, 0, kWidth, kHeight}, 2.0, 2.0, workers);
    benchmark::ClobberMemory();
  }
  setBytes(state, dst->byteSize());
}
// Each argument becomes the worker count. Wall time is used because work on other threads would
// not show in the main thread's CPU time.
BENCHMARK(BM_SmoothScaleFrame)->Arg(1)->Arg(0)->UseRealTime();

void BM_SwscaleBilinearFrame(benchmark::State& state) {
  auto src = noisePage(kSmallW, kSmallH, 32, 3), dst = noisePage(kWidth, kHeight, 32, 4);
  // Created once outside the loop, so the scaler's table setup is not timed. Both ends use the
  // same pixel format, which leaves resizing as the work.
  SwsContext* ctx = sws_getContext(kSmallW, kSmallH, AV_PIX_FMT_BGRA, kWidth, kHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
  const uint8_t* srcPlanes[1] = {src->bits.get()};
  const int srcStrides[1] = {src->stride};
  uint8_t* dstPlanes[1] = {dst->bits.get()};
  const int dstStrides[1] = {dst->stride};
  for (auto _ : state) {
    sws_scale(ctx, srcPlanes, srcStrides, 0, kSmallH, dstPlanes, dstStrides);
    benchmark::ClobberMemory();
  }
  sws_freeContext(ctx);
  setBytes(state, dst->byteSize());
}
BENCHMARK(BM_SwscaleBilinearFrame)->UseRealTime();

}  // namespace
}  // namespace sorven::graphics
