// The screen window paints the caller's pixels scaled to its client area, and a close asks
// its owner instead of closing.

#include "platform/qt_screen_window.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <iterator>

#include "platform/application.h"

namespace sorven::platform {
namespace {

void application() { static Application app(true); }

TEST(ScreenWindowTest, PaintsTheFrontPageOrBlack) {
  application();
  const uint32_t colours[] = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0, 0x00D0E0F0, 0x00010203};
  uint32_t pixels[6];  // 3 x 2, rows of 12 bytes
  std::copy(std::begin(colours), std::end(colours), pixels);
  std::optional<PixelView> shown = PixelView{reinterpret_cast<uint8_t*>(pixels), 3, 2, 12, 32};
  ScreenWidget window([&] { return shown; });
  window.resize(3, 2);
  QImage painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(painted.size(), QSize(3, 2));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(painted.pixel(i % 3, i / 3) & 0xFFFFFF, colours[i]) << i;

  shown = std::nullopt;
  painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(painted.pixel(1, 1) & 0xFFFFFF, 0u);
}

TEST(ScreenWindowTest, ClosingAsksTheRuntimeAndTheWindowStays) {
  application();
  ScreenWidget window([] { return std::nullopt; });
  int asked = 0;
  window.onClose([&] { ++asked; });
  window.show();
  EXPECT_FALSE(window.close());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace sorven::platform
