// The graphics as the runtime assembles them: pictures read through the file access layer, the
// front page the window paints, and the frames that repaint it.

#include "shell/runtime_graphics.h"

#include <gtest/gtest.h>

#include "graphics/pictures/support.h"
#include "shell/assembled_run.h"
#include "support/builtin_runner.h"

namespace sorven::shell {
namespace {

// The built-ins on a real machine, their results read as ints.
struct IntBuiltins : sorven::testing::BuiltinRunner {
  // Hides the base class's call, so a test that wants that one has to qualify the name, as the
  // grp_zoom calls do.
  int32_t call(std::string_view name, const std::vector<sorven::testing::ScriptValue>& args) {
    return callInt(name, args);
  }
};

// A 2 x 1 24-bit BMP: pixels (B, G, R) = (1, 2, 3) and (4, 5, 6), the row padded to 8 bytes.
std::vector<uint8_t> twoPixelBmp() {
  sorven::testing::Bytes b;
  // The file size is 62 bytes: 14 of file header, 40 of bitmap header and 8 of pixels. The pixels
  // start at 14 + 40 = 54.
  b.text("BM").u32(14 + 40 + 8).u32(0).u32(14 + 40);
  // Two 16-bit fields are written as one little-endian 32-bit value: 1 plane in the low half, 24
  // bits per pixel in the high half.
  b.u32(40).u32(2).u32(1).u32(24 << 16 | 1).u32(0).u32(8).u32(0).u32(0).u32(0).u32(0);
  for (uint8_t v : {1, 2, 3, 4, 5, 6, 0, 0}) b.bytes.push_back(v);
  return b.bytes;
}

// The graphics and window members are references into the run, so the run has to be declared
// before them.
class RuntimeGraphicsTest : public ::testing::Test {
 protected:
  RuntimeGraphicsTest() { graphics.registerBuiltins(builtins.machine); }
  // Joins the text of every box shown, so that a picture that fails to load explains itself in the
  // test output.
  std::string reports() const {
    std::string texts;
    for (const auto& box : run.boxes.shown) texts += box.text + "\n";
    return texts;
  }

  testing::AssembledRun run{{{"dot.bmp", twoPixelBmp()}}};
  RuntimeGraphics& graphics = run.subsystems->graphics();
  platform::MemoryScreenWindow& window = *run.window;
  IntBuiltins builtins;
};

// The painted frame must point at the page's own bits, not at a copy. A game start drops the
// script's scratch page but leaves the front page at the same address, and only the shutdown frees
// it, after which the window has nothing to paint.
TEST_F(RuntimeGraphicsTest, TheFrontPageIsASystemPageOfTheScreenSizeThatTheWindowPaints) {
  graphics::Page* front = graphics.front();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->width, 64);
  EXPECT_EQ(front->height, 48);
  EXPECT_EQ(front->bpp, 32);
  EXPECT_EQ(front->keep, 1);
  EXPECT_EQ(builtins.call("get_frontbuffer", {}), static_cast<int32_t>(front->handle));
  EXPECT_EQ(window.width, 64);
  std::optional<platform::ScreenFrame> painted = window.paint();
  ASSERT_TRUE(painted);
  EXPECT_EQ(painted->picture.bits, front->bits.get());
  EXPECT_EQ((std::vector<int>{painted->x, painted->y, painted->width, painted->height}), (std::vector<int>{0, 0, 64, 48}));

  const int32_t scratch = builtins.call("page_create", {4, 4});
  run.subsystems->reset(ResetKind::GameStart);
  EXPECT_EQ(graphics.front(), front);
  EXPECT_FALSE(graphics.pages().contains(static_cast<graphics::PageHandle>(scratch)));

  run.subsystems->shutdown(true);
  EXPECT_EQ(graphics.front(), nullptr);
  EXPECT_EQ(graphics.pages().count(), 0u);
  EXPECT_FALSE(window.paint());
}

// The script asks for "dot" and gets dot.bmp, so the extension is found by the loader. Blue lands
// in the lowest byte of a pixel: the file's bytes 1, 2, 3 become 0x00030201.
TEST_F(RuntimeGraphicsTest, PicturesComeThroughTheFileAccessLayerAndOnlyARestartEmptiesTheCache) {
  int32_t page = builtins.call("page_create_file", {std::string("dot")});
  const graphics::Page* loaded = graphics.pages().find(static_cast<graphics::PageHandle>(page));
  ASSERT_NE(loaded, nullptr) << reports();
  EXPECT_EQ(loaded->width, 2);
  EXPECT_EQ(loaded->row32(0)[0], 0x00030201u);
  EXPECT_EQ(loaded->row32(0)[1], 0x00060504u);
  EXPECT_EQ(builtins.call("pic_len_x", {std::string("dot")}), 2);
  EXPECT_GT(graphics.cache().entryCount(), 0u);
  run.subsystems->reset(ResetKind::GameStart);
  EXPECT_GT(graphics.cache().entryCount(), 0u);
  run.subsystems->reset(ResetKind::Restart);
  EXPECT_EQ(graphics.cache().entryCount(), 0u);
  EXPECT_EQ(reports(), "");
}

TEST_F(RuntimeGraphicsTest, OnlyChangesOfTheFrontPageAreRepaintedWhenAFrameIsComposedAndPresented) {
  // Counts the repaints one composed and presented frame asks for, as the difference of the
  // window's running total.
  auto repaintsOfAFrame = [&] {
    int before = window.repaints;
    run.subsystems->composeFrame();
    run.subsystems->presentFrame();
    return window.repaints - before;
  };
  EXPECT_EQ(repaintsOfAFrame(), 1);  // the first frame shows the new page
  EXPECT_EQ(repaintsOfAFrame(), 0);
  const int32_t front = builtins.call("get_frontbuffer", {});
  const int32_t other = builtins.call("page_create", {8, 8});
  builtins.call("grp_boxfill", {other, 0, 0, 8, 8, 0xFF});
  EXPECT_EQ(repaintsOfAFrame(), 0);
  builtins.call("grp_boxfill", {front, 100, 100, 8, 8, 0xFF});  // clipped away entirely
  EXPECT_EQ(repaintsOfAFrame(), 0);
  // The copied page was filled with the script colour 0xFF, which has red in its low byte. The
  // page stores red in bits 16 to 23, hence 0x00FF0000 at (4, 4).
  builtins.call("grp_copy", {other, 0, 0, 8, 8, front, 4, 4});
  builtins.call("grp_boxfill", {front, 0, 0, 1, 1, 0xFF});
  EXPECT_EQ(repaintsOfAFrame(), 1);  // one repaint however many changes
  EXPECT_EQ(graphics.front()->row32(4)[4], 0x00FF0000u);

  // Another page as front page resizes the window to that page's 8 x 8 and frees the old front
  // page, so its handle is no longer valid.
  builtins.call("set_frontbuffer", {other});
  EXPECT_EQ(repaintsOfAFrame(), 1);
  EXPECT_EQ(window.width, 8);
  EXPECT_EQ(window.height, 8);
  EXPECT_FALSE(graphics.pages().contains(static_cast<graphics::PageHandle>(front)));
}

// Where the picture goes: the frame the window paints, at its place in the client area.
std::vector<int> placeOf(const platform::MemoryScreenWindow& window) {
  // Gives x, y, width and height in the client area, then the picture's own width and height. The
  // two sizes differ when the painter has to stretch the picture. Nothing to paint gives an empty
  // list.
  std::optional<platform::ScreenFrame> frame = window.paint();
  if (!frame) return {};
  return {frame->x, frame->y, frame->width, frame->height, frame->picture.width, frame->picture.height};
}

// FREEFIXCLIENTAREA 1 lets the player resize the window. No client size is set, so the screen is
// 640 x 480.
class FreeWindowTest : public ::testing::Test {
 protected:
  FreeWindowTest() { run.subsystems->graphics().registerBuiltins(builtins.machine); }
  testing::AssembledRun run{{}, "FREEFIXCLIENTAREA\t1\n"};
  platform::MemoryScreenWindow& window = *run.window;
  IntBuiltins builtins;
};

TEST_F(FreeWindowTest, TheScaledPictureFitsTheWindowAndNearTheScreenSizeItSnapsBack) {
  EXPECT_FALSE(window.fixed);
  EXPECT_EQ(window.minimum, (platform::ClientSize{320, 240}));
  EXPECT_EQ(placeOf(window), (std::vector<int>{0, 0, 640, 480, 640, 480}));
  // The smaller ratio decides: 1280 / 640 = 2 and 720 / 480 = 1.5, so the picture becomes 960 x
  // 720 and is centred at x = (1280 - 960) / 2 = 160.
  window.drag(1280, 720);
  EXPECT_EQ(placeOf(window), (std::vector<int>{160, 0, 960, 720, 960, 720}));  // the scaled page
  // The script is told the size of the client area, not that of the scaled picture.
  EXPECT_EQ(builtins.call("window_len_x", {}), 1280);
  EXPECT_EQ(builtins.call("window_len_y", {}), 720);
  // Only 32 pixels wider than the screen size, so the window itself goes back to 640 x 480.
  window.drag(672, 480);
  EXPECT_EQ(window.width, 640);
  EXPECT_EQ(placeOf(window), (std::vector<int>{0, 0, 640, 480, 640, 480}));
}

TEST_F(FreeWindowTest, AltEnterSwitchesToFullScreenAtMostOnceASecond) {
  // The double's monitor is 1920 x 1080, the smallest wide mode that holds 640 x 480; the
  // picture is centred unscaled (FullScreenFit 0).
  EXPECT_EQ(builtins.call("fullscreen_len_x", {640, 480}), 1920);
  EXPECT_EQ(builtins.call("fullscreen_len_y", {640, 480}), 1080);
  window.pressFullScreenKey();
  EXPECT_TRUE(window.full);
  EXPECT_EQ(placeOf(window), (std::vector<int>{640, 300, 640, 480, 640, 480}));
  // No time has passed since the first press, so this one is ignored; after 1000 ms on the run's
  // clock the next is accepted.
  window.pressFullScreenKey();
  EXPECT_TRUE(window.full);
  run.clock.sleepMs(1000);
  window.pressFullScreenKey();
  EXPECT_FALSE(window.full);
  EXPECT_EQ(placeOf(window), (std::vector<int>{0, 0, 640, 480, 640, 480}));
}

TEST_F(FreeWindowTest, TheScriptOffsetMovesThePictureUntilTheGameIsReset) {
  builtins.call("screen_offset", {6, -4});
  EXPECT_EQ(placeOf(window), (std::vector<int>{6, -4, 640, 480, 640, 480}));
  run.subsystems->reset(ResetKind::GameStart);
  EXPECT_EQ(placeOf(window), (std::vector<int>{0, 0, 640, 480, 640, 480}));
}

TEST_F(FreeWindowTest, ZoomAndViewRectanglesPlaceThePictureDirectly) {
  // The zoom keeps the centre: 640 x 480 doubled is 1280 x 960, placed at (640 - 1280) / 2 = -320
  // and (480 - 960) / 2 = -240.
  builtins.BuiltinRunner::call("grp_zoom", {2.0f});
  EXPECT_EQ(placeOf(window), (std::vector<int>{-320, -240, 1280, 960, 1280, 960}));
  builtins.BuiltinRunner::call("grp_zoom", {1.0f});
  // The arguments are width, height, x and y. The zoom is set back to 1 before, so that it does
  // not take part in the result.
  builtins.call("screen_view_rect", {320, 240, 10, 20});
  EXPECT_EQ(placeOf(window), (std::vector<int>{10, 20, 320, 240, 320, 240}));
  // The first pair is the window size, the second the zoom in thousandths of the screen size: 640
  // * 1.5 = 960 and 480 * 1 = 480. The place (10, 20) of the view rectangle is kept.
  builtins.call("screen_view_zoom", {800, 600, 1500, 1000});
  EXPECT_EQ(window.width, 800);
  EXPECT_EQ(placeOf(window), (std::vector<int>{10, 20, 960, 480, 960, 480}));
}

// While the player skips, AGGSKIP 2 lets sprites move on every third frame only.
TEST(AggSkipTest, SkippingThinsTheSpriteUpdates) {
  testing::AssembledRun run{{}, "CLIENT_WIDTH\t64\nCLIENT_HEIGHT\t48\nAGGSKIP\t2\n"};
  IntBuiltins builtins;
  run.subsystems->graphics().registerBuiltins(builtins.machine);
  const int32_t page = builtins.call("page_create", {4, 4});
  const int32_t sprite = builtins.call("sprite_create", {page});
  builtins.call("sprite_move", {sprite, 0, 0, 600});
  // Counts the frames in which the sprite's x changed. Each frame moves the script clock on by 12,
  // enough for a visible step, so a frame without a change is one whose update was left out.
  auto movesIn = [&](int frames) {
    int moves = 0;
    for (int i = 0; i < frames; ++i) {
      run.subsystems->applyInput();
      int32_t before = run.subsystems->graphics().sprites().find(sprite)->x;
      run.scriptClock.update(run.scriptClock.now() + 12);
      run.subsystems->composeFrame();
      moves += run.subsystems->graphics().sprites().find(sprite)->x != before;
    }
    return moves;
  };
  builtins.call("sprite_move", {sprite, 600, 0, 600});
  EXPECT_EQ(movesIn(6), 6);
  // Set directly in the input state, as no key is pressed here. Of the six frames that follow, 6 /
  // 3 = 2 move the sprite.
  run.subsystems->input().state().modes().forcedSkip = true;
  EXPECT_EQ(movesIn(6), 2);
}

// A script can pass any number, so zooms and sizes are limited before they reach the window. At 16
// times, 640 x 480 becomes 10240 x 7680, centred at -4800 and -3600; a view or window side stops
// at 8192.
TEST_F(FreeWindowTest, AbsurdZoomsAndViewSizesAreHeldToWhatAWindowShows) {
  builtins.BuiltinRunner::call("grp_zoom", {1e30f});
  // Zoomed by 16 at most; a picture this large is stretched by the painter, not scaled in advance.
  EXPECT_EQ(placeOf(window), (std::vector<int>{-4800, -3600, 10240, 7680, 640, 480}));
  builtins.BuiltinRunner::call("grp_zoom", {1.0f});
  builtins.call("screen_view_rect", {2000000000, 100});
  EXPECT_EQ(placeOf(window), (std::vector<int>{0, 0, 8192, 100, 8192, 100}));
  builtins.call("screen_view_zoom", {2000000000, 5, 2000000000, 2000000000});
  EXPECT_EQ(window.width, 8192);
  EXPECT_EQ(placeOf(window), (std::vector<int>{0, 0, 10240, 7680, 640, 480}));
}

// Without FREEFIXCLIENTAREA the player cannot resize the window.
TEST(FixedWindowTest, TheClientAreaStaysTheScreenSize) {
  testing::AssembledRun run;
  EXPECT_TRUE(run.window->fixed);
}

}  // namespace
}  // namespace sorven::shell
