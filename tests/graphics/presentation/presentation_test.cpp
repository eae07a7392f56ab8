// Where the picture goes in the window and in full screen, the window sizes that snap, the
// display-mode search, and the scaled page made cell by cell.

#include "graphics/presentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "graphics/scale_hq.h"

namespace sorven::graphics {
namespace {

constexpr Size kVga{640, 480};

TEST(OutputGeometry, InAWindowByTheSizingMode) {
  struct Case {
    WindowSizing sizing;
    bool accelerated;
    Size client;
    OutputGeometry expected;
  };
  const Case cases[] = {
      {WindowSizing::Fit, false, {1280, 720}, {960, 720, 160, 0, 1.5, 1.5, false}},
      {WindowSizing::Fixed, false, {640, 480}, {640, 480, 0, 0, 1, 1, false}},
      {WindowSizing::Half, false, {600, 480}, {320, 240, 140, 120, 0.5, 0.5, true}},
      {WindowSizing::Half, false, {800, 600}, {640, 480, 80, 60, 1, 1, false}},
      {WindowSizing::Half, true, {1280, 720}, {960, 720, 160, 0, 1.5, 1.5, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(windowGeometry(c.client, kVga, c.sizing, c.accelerated), c.expected)
        << static_cast<int>(c.sizing) << " " << c.client.width;
}

TEST(OutputGeometry, InFullScreenByThePlacement) {
  const OutputGeometry kept{1, 2, 3, 4, 5, 6, false};
  struct Case {
    int placement;
    Size display;
    OutputGeometry expected;
  };
  const Case cases[] = {
      {0, {1920, 1080}, {640, 480, 640, 300, 1, 1, false}},
      {1, {1920, 1080}, {1440, 1080, 240, 0, 2.25, 2.25, false}},
      {2, {1920, 1080}, {640, 576, 640, 252, 1, 1.2, false}},
      {3, {1920, 1080}, {640, 1080, 640, 0, 1, 2.25, false}},
      {4, {1920, 1080}, {672, 1080, 0, 0, 1.05, 2.25, false}},
      {5, {1920, 1080}, kept},
      {0, {600, 800}, {600, 450, 0, 175, 0.9375, 0.9375, false}},  // narrower than the screen: fit
  };
  for (const Case& c : cases)
    EXPECT_EQ(fullScreenGeometry(c.display, kVga, c.placement, false, kept), c.expected) << c.placement;
  EXPECT_EQ(fullScreenGeometry({1920, 1080}, kVga, 0, true, kept), (OutputGeometry{1440, 1080, 240, 0, 2.25, 2.25}));
}

// A resolution of 1024 x 768 on a 1920 x 1080 monitor: the display's picture scaled by 1.40625
// into a 1440 x 1080 area at (240, 0).
TEST(OutputGeometry, AChosenResolutionIsFittedIntoTheMonitor) {
  OutputGeometry onDisplay = fullScreenGeometry({1024, 768}, kVga, 0, false, {});
  EXPECT_EQ(onDisplay, (OutputGeometry{640, 480, 192, 144, 1, 1, false}));
  EXPECT_EQ(fittedInto(onDisplay, {1024, 768}, {1920, 1080}), (OutputGeometry{900, 675, 510, 202, 1.40625, 1.40625}));
  EXPECT_EQ(fittedInto(onDisplay, {1920, 1080}, {1920, 1080}), onDisplay);
}

TEST(WindowSizing, NearTheScreenSizeTheWindowSnapsBack) {
  struct Case {
    Size requested, expected;
  };
  const Case cases[] = {
      {{672, 480}, kVga},  // 105 % wide
      {{636, 445}, kVga},  // 99.4 % and 92.7 %
      {{716, 537}, kVga},  // 112 % both ways
      {{720, 480}, {720, 480}},
      {{630, 480}, {630, 480}},
      {{640, 430}, {640, 430}},
  };
  for (const Case& c : cases) EXPECT_EQ(snappedWindowSize(c.requested, kVga), c.expected) << c.requested.width;
  EXPECT_EQ(minimumWindowSize(kVga), (Size{320, 240}));
  EXPECT_EQ(minimumWindowSize({1280, 720}), (Size{640, 360}));
}

TEST(DisplayModes, AspectClasses) {
  EXPECT_EQ(aspectClass({1280, 1024}), 0);
  EXPECT_EQ(aspectClass({1359, 1000}), 0);
  EXPECT_EQ(aspectClass({1360, 1000}), 1);
  EXPECT_EQ(aspectClass({1280, 800}), 1);
  EXPECT_EQ(aspectClass({1750, 1000}), 2);
  EXPECT_EQ(aspectClass({1920, 1080}), 2);
}

TEST(DisplayModes, TheSmallestModeOfThePreferredClassThatHoldsThePicture) {
  DisplayModes d;
  d.modes = {{1920, 1080}, {1280, 1024}, {1024, 768}, {800, 600}};
  d.monitor = {1920, 1080};
  struct Case {
    bool detectWide;
    int reduced;
    Size fixed, required, expected;
  };
  const Case cases[] = {
      {true, 0, {}, kVga, {1920, 1080}},            // the wide monitor prefers its own class
      {false, 0, {}, kVga, {800, 600}},             // class 0: each later mode is no larger
      {false, 0, {}, {1100, 800}, {1280, 1024}},
      {false, 0, {3000, 300}, kVga, {2560, 480}},   // RegWidth3 x RegHeight3, clamped
      {true, 0, {}, {2000, 1200}, {1920, 1080}},    // none holds it: the largest of 1024 x 576 or more
      {false, 2, {}, {2000, 1200}, {800, 600}},     // RegSyukusyou 2: the smallest of 800 x 450 or more
      {false, 1, {}, {2000, 1200}, {1024, 768}},    // 1: of 1024 x 576 or more
      {false, 1, {}, {1000, 1200}, {1280, 1024}},   // below 1280 wide RegSyukusyou counts as 0
  };
  for (const Case& c : cases) {
    d.detectWide = c.detectWide, d.reduced = c.reduced, d.fixed = c.fixed;
    EXPECT_EQ(searchDisplayMode(d, c.required), c.expected) << c.required.width << " " << c.reduced;
  }
  EXPECT_EQ(searchDisplayMode({{}, {1920, 1080}, {}, true, 0, {}}, kVga), (Size{1024, 576}));
  // The player's choice (FullScWide5) goes before the monitor's class.
  d.detectWide = true, d.reduced = 0, d.fixed = {};
  d.preference = 0;
  EXPECT_EQ(searchDisplayMode(d, kVga), (Size{800, 600}));
}

std::unique_ptr<Page> noise(int32_t w, int32_t h, unsigned seed) {
  auto page = makePage(w, h, 32);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < page->byteSize(); ++i) page->bits[i] = static_cast<uint8_t>(rng());
  return page;
}

uint32_t pixel(const Page& page, int x, int y) { return page.row32(y)[x] & 0xFFFFFF; }

// Made cell by cell, the scaled page holds what one scaling of the whole front page gives when
// the widened cells have even sizes (odd ones move their centre by half a pixel).
TEST(ScaledPage, CellByCellIsTheWholePageScaled) {
  auto front = noise(64, 36, 7);
  ScreenGrid grid;
  Presentation presentation;
  presentation.setGeometry({128, 72, 0, 0, 2, 2, false}, grid);
  presentation.refresh(*front, grid, 1);
  const Page* scaled = presentation.picture(front.get()).page;
  ASSERT_NE(scaled, front.get());
  ASSERT_EQ(scaled->width, 128);
  auto whole = makePage(128, 72, 32);
  HQGrpModifyCopy(*front, {0, 0, 64, 36}, *whole, {0, 0, 128, 72}, 2, 2, 1);
  int differing = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 126; ++x) differing += pixel(*scaled, x, y) != pixel(*whole, x, y);
  EXPECT_EQ(differing, 0);
}

TEST(ScaledPage, OnlyMarkedCellsAreMadeAgain) {
  auto front = noise(64, 48, 7);
  ScreenGrid grid;
  Presentation presentation;
  presentation.setGeometry({128, 96, 0, 0, 2, 2, false}, grid);
  presentation.refresh(*front, grid, 1);
  grid.clear();
  std::fill_n(front->bits.get(), front->byteSize(), uint8_t{0});
  grid.mark({0, 0, 1, 1}, 64, 48);  // the first cell: 4 x 5 pixels
  presentation.refresh(*front, grid, 1);
  const Page& scaled = *presentation.picture(front.get()).page;
  EXPECT_EQ(pixel(scaled, 2, 2), 0u);
  EXPECT_NE(pixel(scaled, 60, 60), 0u);
}

// 480 / 9 is not whole: the cells still cover every row once, so no row of the screen is left
// out of the half mode or the texture uploads.
TEST(ScreenCells, CoverTheScreenWithoutGapsOrOverlaps) {
  std::vector<int> covered(640 * 480, 0);
  for (int row = 0; row < ScreenGrid::kRows; ++row)
    for (int col = 0; col < ScreenGrid::kCols; ++col) {
      Rect cell = ScreenGrid::cell(col, row, 640, 480);
      for (int y = cell.y; y < cell.y + cell.height && y < 480; ++y)
        for (int x = cell.x; x < cell.x + cell.width && x < 640; ++x) ++covered[y * 640 + x];
    }
  EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), 640 * 480);
  // A change marks the cells that hold it: row 159 lies in the third row of cells (106 ... 159).
  ScreenGrid grid;
  grid.mark({39, 159, 2, 1}, 640, 480);
  EXPECT_TRUE(grid.at(0, 2));
  EXPECT_TRUE(grid.at(1, 2));
  EXPECT_FALSE(grid.at(0, 3));
  EXPECT_FALSE(grid.at(2, 2));
}

// Half mode: blue (10 + 30 + 50 + 70) >> 2 = 40, green 50, red 60.
TEST(ScaledPage, HalfModeAveragesTwoByTwo) {
  auto front = makePage(32, 18, 32);
  const uint32_t square[2][2] = {{0x1E140A, 0x32281E}, {0x463C32, 0x5A5046}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) front->row32(y)[x] = square[y][x];
  ScreenGrid grid;
  Presentation presentation;
  presentation.setGeometry({16, 9, 0, 0, 0.5, 0.5, true}, grid);
  presentation.refresh(*front, grid);
  const Page& scaled = *presentation.picture(front.get()).page;
  EXPECT_EQ(pixel(scaled, 0, 0), 0x3C3228u);
  EXPECT_EQ(pixel(scaled, 1, 0), 0u);
}

TEST(ScaledPage, UnscaledShowsTheFrontPageWithTheScriptOffset) {
  auto front = makePage(64, 48, 32);
  ScreenGrid grid;
  Presentation presentation;
  presentation.setGeometry({64, 48, 10, 20, 1, 1, false}, grid);
  presentation.setScriptOffset(3, -4);
  Presentation::Picture shown = presentation.picture(front.get());
  EXPECT_EQ(shown.page, front.get());
  EXPECT_EQ((std::vector<int>{shown.x, shown.y, shown.width, shown.height}), (std::vector<int>{13, 16, 64, 48}));
  // The accelerated path stretches the front page itself.
  presentation.setGeometry({128, 96, 0, 0, 2, 2, false}, grid, false);
  EXPECT_EQ(presentation.picture(front.get()).page, front.get());
}

}  // namespace
}  // namespace sorven::graphics
