// Decoding speed of the engine's own formats against libpng on the same picture, in one run:
// each iteration decodes the picture from both files and the counters give megapixels per
// second of each and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <random>

#include "graphics/picture_formats.h"

using namespace sorven::graphics;

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;

// A picture like a game background: smooth gradients, flat areas and some grain.
std::unique_ptr<Page> scene() {
  std::mt19937 random(1);
  auto page = makePage(kWidth, kHeight, 32);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint32_t r = x * 255 / kWidth, g = y * 255 / kHeight, b = (x + y) % 256;
      if ((x / 80 + y / 60) % 3 == 0) r = g = b = 200;
      if (random() % 8 == 0) b ^= 1;
      page->row32(y)[x] = r << 16 | g << 8 | b;
    }
  return page;
}

std::unique_ptr<Page> indexedScene() {
  auto colour = scene();
  auto page = makePage(kWidth, kHeight, 8);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) page->row(y)[x] = static_cast<uint8_t>(colour->row32(y)[x] * 7 >> 4);
  return page;
}

double secondsOf(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compare(benchmark::State& state, const Bytes& ours, const Bytes& png,
             const std::function<std::optional<Picture>(const Bytes&)>& decodeOurs) {
  double oursSeconds = 0, pngSeconds = 0;
  for (auto _ : state) {
    oursSeconds += secondsOf([&] { benchmark::DoNotOptimize(decodeOurs(ours)); });
    pngSeconds += secondsOf([&] { benchmark::DoNotOptimize(decodePng(png)); });
  }
  const double megapixels = double(kWidth) * kHeight * state.iterations() / 1e6;
  state.counters["ours_Mpx_s"] = megapixels / oursSeconds;
  state.counters["png_Mpx_s"] = megapixels / pngSeconds;
  state.counters["speedup"] = pngSeconds / oursSeconds;
}

void RctAgainstPng(benchmark::State& state) {
  auto page = scene();
  static const KeyStream noKey{};
  compare(state, encodeRct(*page), *encodePng(*page), [](const Bytes& f) { return decodeRct(f, noKey); });
}

void Rc8AgainstPng(benchmark::State& state) {
  auto page = indexedScene();
  compare(state, encodeRc8(*page), *encodePng(*page), [](const Bytes& f) { return decodeRc8(f); });
}

}  // namespace

BENCHMARK(RctAgainstPng)->Unit(benchmark::kMillisecond);
BENCHMARK(Rc8AgainstPng)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
