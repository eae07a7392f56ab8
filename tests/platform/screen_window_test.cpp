// The screen window paints the caller's pixels into their place in the client area with black
// around them, a close asks its owner instead of closing, and Alt+Enter asks for full screen.

#include "platform/qt_screen_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QInputDevice>
#include <QKeyEvent>
#include <QApplication>
#include <QStatusBar>

#include <algorithm>
#include <iterator>

#include "platform/application.h"

namespace sorven::platform {
namespace {

// Built by whichever test runs first and shared by the rest, since the widgets need an application
// before they are made.
void application() { static Application app(true); }

TEST(ScreenWindowTest, PaintsTheFrontPageOrBlack) {
  application();
  const uint32_t colours[] = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0, 0x00D0E0F0, 0x00010203};
  uint32_t pixels[6];  // 3 x 2, rows of 12 bytes
  std::copy(std::begin(colours), std::end(colours), pixels);
  // The frame points at the local pixels: 3 x 2, 12 bytes a row, 32 bits a pixel. Next come its
  // place in the client area, left 2 and top 1, the size it is drawn at, 3 x 2, and the picture's
  // own size, again 3 x 2, so nothing is scaled.
  std::optional<ScreenFrame> shown = ScreenFrame{{reinterpret_cast<uint8_t*>(pixels), 3, 2, 12, 32}, 2, 1, 3, 2, 3, 2, {}};
  // The callback reads the variable by reference, so a later assignment to it changes what the
  // next grab paints.
  ScreenWidget window([&] { return shown; });
  window.resize(6, 4);
  QImage painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(painted.size(), QSize(6, 4));
  // Entry 4 is expected at x = 2 + 4 % 3 = 3 and y = 1 + 4 / 3 = 2. The mask drops the top byte,
  // which Format_RGB32 fills with 0xFF.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(painted.pixel(2 + i % 3, 1 + i / 3) & 0xFFFFFF, colours[i]) << i;
  // The picture covers x 2 to 4 and y 1 to 2, so these points are a corner and then one just
  // outside its left, right, top and bottom edges.
  for (auto [x, y] : {std::pair{0, 0}, {1, 2}, {5, 2}, {3, 0}, {3, 3}})  // the borders on every side
    EXPECT_EQ(painted.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;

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
  // QWidget::close() returns false when the close event was ignored, which is how the window stays
  // open while its owner is asked.
  EXPECT_FALSE(window.close());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window.isVisible());
}

TEST(ScreenWindowTest, PointerPositionsAreReadThroughThePicturesPlace) {
  application();
  uint32_t pixel = 0;
  ScreenWidget window([&] {
    return std::optional<ScreenFrame>{ScreenFrame{{reinterpret_cast<uint8_t*>(&pixel), 1, 1, 4, 32}, 160, 0, 960, 720, 640, 480, {}}};
  });
  // The picture is 640 x 480, drawn at 960 x 720 from x = 160. The offset goes first and then the
  // scale: (310 - 160) * 640 / 960 = 100, and 75 * 480 / 720 = 50.
  PicturePoint at = window.toPicture(QPointF(160 + 150, 75));
  EXPECT_EQ(at.x, 100);
  EXPECT_EQ(at.y, 50);
  // Points outside the picture are not clamped to its edge: (100 - 160) * 640 / 960 = -40.
  at = window.toPicture(QPointF(100, 0));  // on the black border, left of the picture
  EXPECT_EQ(at.x, -40);
}

TEST(ScreenWindowTest, AltEnterAsksForFullScreenAndOtherKeysPassOn) {
  application();
  ScreenWidget window([] { return std::nullopt; });
  int asked = 0;
  window.onFullScreenKey([&] { ++asked; });
  // Our own keyboard, and straight to the widget: Qt's primary keyboard does not survive the
  // end of the static application.
  static auto* keyboard = new QInputDevice("test keyboard", 1, QInputDevice::DeviceType::Keyboard);
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, 0, 0, 0, {}, false, 1, keyboard);
  QKeyEvent alt(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier, 0, 0, 0, {}, false, 1, keyboard);
  // event() is public in QObject but protected in QWidget, so the call goes through the base
  // class.
  QObject& receiver = window;
  receiver.event(&plain);
  EXPECT_EQ(asked, 0);
  receiver.event(&alt);
  EXPECT_EQ(asked, 1);
}

TEST(ScreenWindowTest, MinimisingLeavesFullScreenAndMaximisingEntersIt) {
  using S = Qt::WindowStates;
  // The arguments are the states before and after the change. Minimising keeps the full screen bit
  // set, so the new minimised bit is what must trigger leaving.
  EXPECT_EQ(stateAction(S(Qt::WindowFullScreen), S(Qt::WindowFullScreen | Qt::WindowMinimized)),
            StateAction::LeaveFullScreen);
  EXPECT_EQ(stateAction(S(Qt::WindowNoState), S(Qt::WindowMaximized)), StateAction::EnterFullScreen);
  EXPECT_EQ(stateAction(S(Qt::WindowNoState), S(Qt::WindowMinimized)), StateAction::None);
  EXPECT_EQ(stateAction(S(Qt::WindowMaximized), S(Qt::WindowNoState)), StateAction::None);
  // Going into full screen is no request in itself, so such a change does not ask for another one.
  EXPECT_EQ(stateAction(S(Qt::WindowNoState), S(Qt::WindowFullScreen)), StateAction::None);
}

TEST(ScreenWindowTest, TheRuntimesWindowGoesFullScreenAndBack) {
  application();
  auto window = makeScreenWindow([] { return std::nullopt; });
  int resized = 0;
  window->onResized([&] { ++resized; });
  window->resize(320, 200);
  window->show();
  window->setFullScreen(true);
  EXPECT_TRUE(window->fullScreen());
  window->setFullScreen(false);
  EXPECT_FALSE(window->fullScreen());
  // Leaving full screen brings back the client size set before entering it.
  EXPECT_EQ(window->clientSize(), (ClientSize{320, 200}));
  EXPECT_GT(resized, 0);
  EXPECT_FALSE(window->monitors().modes.empty());
}

// The debug bar: the window grows by it, the client area keeps its size, the picture stays above.
TEST(ScreenWindowTest, TheStatusBarGoesBelowTheClientArea) {
  application();
  std::unique_ptr<ScreenWindow> window = makeScreenWindow([] { return std::nullopt; });
  window->resize(64, 48);
  window->setStatusText("@a = 1");
  EXPECT_EQ(window->clientSize(), (ClientSize{64, 48}));
  auto* widget = QApplication::topLevelWidgets().isEmpty() ? nullptr : QApplication::topLevelWidgets().last();
  ASSERT_NE(widget, nullptr);
  auto* bar = widget->findChild<QStatusBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->currentMessage(), "@a = 1");
  // The bar's height is added to the window's 48 rows instead of being taken from them.
  EXPECT_EQ(widget->height(), 48 + bar->sizeHint().height());
  // A second text replaces the first in the existing bar and must not make the window grow again.
  window->setStatusText("@a = 2");
  EXPECT_EQ(window->clientSize(), (ClientSize{64, 48}));
  EXPECT_EQ(bar->currentMessage(), "@a = 2");
}

}  // namespace
}  // namespace sorven::platform
