// The screen window's keyboard, mouse and focus events, forwarded to its input sink.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <optional>

#include "platform/qt_input_events.h"
#include "platform/qt_screen_window.h"

namespace sorven::platform {
namespace {

// Buttons the engine has no name for give no value, and the handlers below then send nothing.
std::optional<MouseButton> buttonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return std::nullopt;
  }
}

}  // namespace

// Tab and Shift+Tab are the game's keys, not focus moves between widgets.
bool ScreenWidget::event(QEvent* event) {
  // QWidget::event would try to move the focus before keyPressEvent sees the key, so the press is
  // handed over here. Shift+Tab arrives as Key_Backtab.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

void ScreenWidget::keyPressEvent(QKeyEvent* event) {
  // Asked first, so that the press which switches full screen does not reach the game as well.
  if (fullScreenKey(*event)) return;
  if (int code = virtualKeyOf(*event); code && input_) input_->keyDown(code);
}

void ScreenWidget::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;  // repeats arrive as presses only, as on the engine's home platform
  if (int code = virtualKeyOf(*event); code && input_) input_->keyUp(code);
}

void ScreenWidget::mousePressEvent(QMouseEvent* event) {
  std::optional<MouseButton> button = buttonOf(event->button());
  if (button && input_) input_->mouseButton(*button, true, toPicture(event->position()));
}

// Qt sends this in place of the second press, so a double click reaches the sink as press,
// release, double click, release.
void ScreenWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  std::optional<MouseButton> button = buttonOf(event->button());
  if (button && input_) input_->mouseDoubleClick(*button, toPicture(event->position()));
}

void ScreenWidget::mouseReleaseEvent(QMouseEvent* event) {
  std::optional<MouseButton> button = buttonOf(event->button());
  if (button && input_) input_->mouseButton(*button, false, toPicture(event->position()));
}

void ScreenWidget::mouseMoveEvent(QMouseEvent* event) {
  // Moves arrive without a button held too, because the constructor turns mouse tracking on.
  if (input_) input_->mouseMove(toPicture(event->position()));
}

void ScreenWidget::wheelEvent(QWheelEvent* event) {
  // One notch is 120 units: 240 gives 2 and -120 gives -1. A purely horizontal turn gives 0 and
  // sends nothing.
  int steps = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
  if (steps && input_) input_->wheel(steps, toPicture(event->position()));
}

// Keys released after this go to another window, so the sink has to be told that the focus is
// gone.
void ScreenWidget::focusOutEvent(QFocusEvent*) {
  if (input_) input_->focusLost();
}

}  // namespace sorven::platform
