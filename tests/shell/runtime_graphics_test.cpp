// The graphics as the runtime owns them: pictures read through the file access layer, the
// front page and what tells the window to repaint it.

#include "shell/runtime_graphics.h"

#include <gtest/gtest.h>

#include "graphics/pictures/support.h"
#include "storage/fixtures.h"
#include "support/builtin_runner.h"
#include "support/scripted_boxes.h"

namespace sorven::shell {
namespace {

// The built-ins on a real machine, their results read as ints.
struct IntBuiltins : sorven::testing::BuiltinRunner {
  int32_t call(std::string_view name, const std::vector<sorven::testing::ScriptValue>& args) {
    return callInt(name, args);
  }
};

// A 2 x 1 24-bit BMP: pixels (B, G, R) = (1, 2, 3) and (4, 5, 6), the row padded to 8 bytes.
std::vector<uint8_t> twoPixelBmp() {
  testing::Bytes b;
  b.text("BM").u32(14 + 40 + 8).u32(0).u32(14 + 40);
  b.u32(40).u32(2).u32(1).u32(24 << 16 | 1).u32(0).u32(8).u32(0).u32(0).u32(0).u32(0);
  for (uint8_t v : {1, 2, 3, 4, 5, 6, 0, 0}) b.bytes.push_back(v);
  return b.bytes;
}

class RuntimeGraphicsTest : public ::testing::Test {
 protected:
  RuntimeGraphicsTest() {
    testing::writeFile(folder.path / "update" / "dot.bmp", twoPixelBmp());
    files.registerSet("update", false);
    GraphicsSetup setup;
    setup.width = 64;
    setup.height = 48;
    setup.cacheCapacity = 1 << 20;
    setup.frontChanged = [this](graphics::Page& page) { shownFronts.push_back(page.handle); };
    graphics = std::make_unique<RuntimeGraphics>(files, boxes, errors, random, setup);
    graphics->registerBuiltins(registry.machine);
  }

  testing::TempFolder folder;
  testing::ScriptedBoxes boxes;
  storage::FileAccess files{boxes, folder.path, testing::throwRuntimeEnded};
  RecordingScriptErrors errors;
  ScriptRandom random;
  IntBuiltins registry;
  std::unique_ptr<RuntimeGraphics> graphics;
  std::vector<uint32_t> shownFronts;
};

TEST_F(RuntimeGraphicsTest, FrontPageIsASystemPageOfTheScreenSize) {
  graphics::Page* front = graphics->front();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->width, 64);
  EXPECT_EQ(front->height, 48);
  EXPECT_EQ(front->bpp, 32);
  EXPECT_EQ(front->keep, 1);
  EXPECT_EQ(registry.call("get_frontbuffer", {}), static_cast<int32_t>(front->handle));
  graphics->releaseUnkept();
  EXPECT_EQ(graphics->front(), front);
  graphics->releaseAll();
  EXPECT_EQ(graphics->front(), nullptr);
  EXPECT_EQ(graphics->pages().count(), 0u);
  EXPECT_FALSE(graphics->dumpScreen(folder.path / "screen.bmp"));
}

TEST_F(RuntimeGraphicsTest, PicturesComeThroughTheFileAccessLayerAndTheCacheEmpties) {
  int32_t page = registry.call("page_create_file", {std::string("dot")});
  const graphics::Page* loaded = graphics->pages().find(static_cast<graphics::PageHandle>(page));
  ASSERT_NE(loaded, nullptr) << (errors.reports.empty() ? "" : errors.reports[0]);
  EXPECT_EQ(loaded->width, 2);
  EXPECT_EQ(loaded->row32(0)[0], 0x00030201u);
  EXPECT_EQ(loaded->row32(0)[1], 0x00060504u);
  EXPECT_EQ(registry.call("pic_len_x", {std::string("dot")}), 2);
  EXPECT_GT(graphics->cache().entryCount(), 0u);
  graphics->clearPictureCache();
  EXPECT_EQ(graphics->cache().entryCount(), 0u);
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(RuntimeGraphicsTest, OnlyChangesOfTheFrontPageAskForARepaint) {
  EXPECT_TRUE(graphics->takeFrontDamage());  // the first frame shows the new page
  EXPECT_FALSE(graphics->takeFrontDamage());
  const int32_t front = registry.call("get_frontbuffer", {});
  const int32_t other = registry.call("page_create", {8, 8});
  registry.call("grp_boxfill", {other, 0, 0, 8, 8, 0xFF});
  EXPECT_FALSE(graphics->takeFrontDamage());
  registry.call("grp_boxfill", {front, 100, 100, 8, 8, 0xFF});  // clipped away entirely
  EXPECT_FALSE(graphics->takeFrontDamage());
  registry.call("grp_copy", {other, 0, 0, 8, 8, front, 4, 4});
  EXPECT_TRUE(graphics->takeFrontDamage());
  EXPECT_EQ(graphics->front()->row32(4)[4], 0x00FF0000u);

  registry.call("set_frontbuffer", {other});
  EXPECT_TRUE(graphics->takeFrontDamage());
  EXPECT_EQ(shownFronts, std::vector<uint32_t>{static_cast<uint32_t>(other)});
  EXPECT_EQ(graphics->front()->width, 8);
  EXPECT_FALSE(graphics->pages().contains(static_cast<graphics::PageHandle>(front)));
}

}  // namespace
}  // namespace sorven::shell
