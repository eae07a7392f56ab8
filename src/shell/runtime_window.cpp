#include "shell/runtime_window.h"

#include <utility>

#include "platform/application.h"

namespace sorven::shell {

RuntimeWindow::RuntimeWindow(const WindowMaker& make, WindowSetup setup, RunEnd& end)
    : setup_(std::move(setup)), end_(end) {
  window_ = make([this]() -> std::optional<platform::PixelView> {
    return frames_ ? frames_() : std::nullopt;
  });
  window_->onClose([this] { closeRequested_ = true; });
  window_->setTitle(setup_.title);
  window_->resize(setup_.width, setup_.height);
  if (setup_.position) window_->move(*setup_.position);
  window_->show();
}

void RuntimeWindow::repaint() {
  if (setup_.repaint) window_->repaint();
}

bool RuntimeWindow::showCursor(bool show) {
  bool wasVisible = !cursorHidden_;
  cursorHidden_ = !show;
  window_->setCursorHidden(cursorHidden_);
  return wasVisible;
}

void RuntimeWindow::beginCleanup() {
  if (setup_.development) window_->setTitle("KATAZUKE");
}

void RuntimeWindow::pollInput() {
  platform::processPendingEvents();
  if (!std::exchange(closeRequested_, false)) return;
  if (!onCloseRequest_) end_.endNormally();
  onCloseRequest_();
}

void RuntimeWindow::shutdown(bool) {
  if (setup_.development) window_->setTitle("KATAZUKE - END");
  window_->hide();
}

}  // namespace sorven::shell
