// Frames of the compositor: 30 sprites of 256 x 256 with alpha pages moving over a 1280 x 720
// screen (every cell dirty), one small sprite moving (a few cells), and a whole frame with the
// software presentation's 1.5x scaled page. Peers in the same run do the same drawing without
// cells: pixman OVER of every sprite onto the whole screen, and one call of the smooth scaler.
#include <benchmark/benchmark.h>

#include <random>

extern "C" {
#include <pixman.h>
}

#include "graphics/composition.h"
#include "graphics/presentation.h"
#include "graphics/scale_hq.h"

namespace sorven::graphics {
namespace {

void noise(Page& page, unsigned seed) {
  std::mt19937 rng(seed);
  for (size_t i = 0; i < page.byteSize(); ++i) page.bits[i] = static_cast<uint8_t>(rng());
}

// An opaque disc with a soft edge on clear ground, as character pictures are (the map of the
// drawing benchmarks).
void discAlpha(Page& alpha) {
  for (int y = 0; y < alpha.height; ++y)
    for (int x = 0; x < alpha.width; ++x) {
      const int dx = x - alpha.width / 2, dy = y - alpha.height / 2, r = alpha.height / 2 - 8;
      const int d = dx * dx + dy * dy - r * r;
      alpha.row(y)[x] = static_cast<uint8_t>(d < 0 ? 0 : d > 255 * 16 ? 255 : d / 16);
    }
}

// A screen with a background sprite and `count` sprites of side `side` with alpha pages.
struct Scene {
  Scene(int32_t width, int32_t height, int count, int32_t side) : compositor(pages, sprites, screen) {
    screen.width = width, screen.height = height;
    createFrontPage(pages, screen);
    compositor.frontPageChanged(0);
    PageHandle ground = pages.create(width, height, 32);
    noise(*pages.find(ground), 1);
    add(ground, 0, 0);
    for (int i = 0; i < count; ++i) {
      PageHandle picture = pages.create(side, side, 32);
      Page& page = *pages.find(picture);
      noise(page, 2 + i);
      page.alpha = pages.find(pages.create(side, side, 8));
      page.owns_alpha = 1;
      discAlpha(*page.alpha);
      add(picture, (i * 97) % (width - side - 48), (i * 61) % (height - side - 32));
    }
    compositor.frame(0);
  }
  void add(PageHandle source, int32_t x, int32_t y) {
    Sprite& s = sprites.create();
    const Page& page = *pages.find(source);
    s.source = source, s.width = page.width, s.height = page.height, s.dest = screen.front;
    s.move_from_x = s.x, s.move_from_y = s.y, s.move_dx = x - s.x, s.move_dy = y - s.y, s.move_state = 1;
    compositor.addUser(screen.front);
    home.emplace_back(x, y);
  }
  // Every sprite but the background moves on by 3 and 2 pixels, back and forth over 48 by 32,
  // then the frame runs.
  void frame(int32_t now) {
    const auto& order = sprites.inOrder();
    int32_t step = now / 12 % 32, offset = step < 16 ? step : 32 - step;
    for (size_t i = 1; i < order.size(); ++i) {
      Sprite& s = *order[i];
      s.move_from_x = s.x, s.move_from_y = s.y;
      s.move_dx = home[i].first + 3 * offset - s.x, s.move_dy = home[i].second + 2 * offset - s.y;
      s.move_time = 0, s.move_state = 1, s.move_start = now;
    }
    compositor.frame(now);
  }

  PageRegistry pages;
  SpriteList sprites;
  Screen screen;
  Compositor compositor;
  std::vector<std::pair<int32_t, int32_t>> home;  // where each sprite starts
};

void ThirtySpritesEveryCellDirty(benchmark::State& state) {
  Scene scene(1280, 720, 30, 256);
  int32_t now = 0;
  for (auto _ : state) {
    scene.compositor.screen().markAll();
    scene.compositor.invalidate(*scene.pages.find(scene.screen.front), {0, 0, 1280, 720});
    scene.frame(now += 12);
  }
}
BENCHMARK(ThirtySpritesEveryCellDirty)->Unit(benchmark::kMillisecond);

// The peer: the background copied and each of the 30 sprites composited over the whole screen
// by pixman, the same pixels drawn without cells (pixman's masks count 255 as opaque, so they
// are the inverted maps).
void PixmanThirtySpritesOver(benchmark::State& state) {
  Scene scene(1280, 720, 30, 256);
  auto image = [](pixman_format_code_t format, Page& page) {
    return pixman_image_create_bits(format, page.width, page.height, reinterpret_cast<uint32_t*>(page.bits.get()),
                                    page.stride);
  };
  Page& front = *scene.pages.find(scene.screen.front);
  pixman_image_t* target = image(PIXMAN_x8r8g8b8, front);
  std::vector<std::pair<pixman_image_t*, pixman_image_t*>> layers;
  std::vector<std::unique_ptr<Page>> masks;
  for (Sprite* s : scene.sprites.inOrder()) {
    Page& page = *scene.pages.find(s->source);
    pixman_image_t* mask = nullptr;
    if (page.alpha) {
      masks.push_back(copyPage(*page.alpha));
      for (size_t i = 0; i < masks.back()->byteSize(); ++i) masks.back()->bits[i] ^= 0xFF;
      mask = image(PIXMAN_a8, *masks.back());
    }
    layers.emplace_back(image(PIXMAN_x8r8g8b8, page), mask);
  }
  for (auto _ : state) {
    size_t i = 0;
    for (Sprite* s : scene.sprites.inOrder()) {
      auto [picture, mask] = layers[i++];
      pixman_image_composite32(mask ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, picture, mask, target, 0, 0, 0, 0, s->x, s->y,
                               s->width, s->height);
    }
    benchmark::ClobberMemory();
  }
  for (auto [picture, mask] : layers) {
    pixman_image_unref(picture);
    if (mask) pixman_image_unref(mask);
  }
  pixman_image_unref(target);
}
BENCHMARK(PixmanThirtySpritesOver)->Unit(benchmark::kMillisecond);

// One 32 x 32 sprite moving over the background: the cells it leaves and enters only.
void OneSmallSpriteMoving(benchmark::State& state) {
  Scene scene(1280, 720, 1, 32);
  int32_t now = 0;
  for (auto _ : state) scene.frame(now += 12);
}
BENCHMARK(OneSmallSpriteMoving)->Unit(benchmark::kMicrosecond);

// A 640 x 480 screen shown at 1.5x on the software path: every cell composited, then the scaled
// page made from every screen cell.
void WholeFrameWithScaledPage(benchmark::State& state) {
  Scene scene(640, 480, 10, 128);
  Presentation presentation;
  ScreenGrid& grid = scene.compositor.screen();
  presentation.setGeometry(windowGeometry({960, 720}, {640, 480}, WindowSizing::Fit, false), grid);
  const Page& front = *scene.pages.find(scene.screen.front);
  int32_t now = 0;
  for (auto _ : state) {
    scene.compositor.invalidate(front, {0, 0, 640, 480});
    scene.frame(now += 12);
    presentation.refresh(front, grid);
    grid.clear();
  }
}
BENCHMARK(WholeFrameWithScaledPage)->Unit(benchmark::kMillisecond);

// The peer of the presentation part: the whole page scaled in one call of the smooth scaler.
void ScalerWholePageInOneCall(benchmark::State& state) {
  auto front = makePage(640, 480, 32);
  noise(*front, 5);
  auto scaled = makePage(960, 720, 32);
  for (auto _ : state) {
    HQGrpModifyCopy(*front, {0, 0, 640, 480}, *scaled, {0, 0, 960, 720}, 1.5, 1.5, 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ScalerWholePageInOneCall)->Unit(benchmark::kMillisecond);

void ScaledPageCellByCell(benchmark::State& state) {
  auto front = makePage(640, 480, 32);
  noise(*front, 5);
  ScreenGrid grid;
  Presentation presentation;
  presentation.setGeometry(windowGeometry({960, 720}, {640, 480}, WindowSizing::Fit, false), grid);
  for (auto _ : state) {
    grid.markAll();
    presentation.refresh(*front, grid);
  }
}
BENCHMARK(ScaledPageCellByCell)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorven::graphics
