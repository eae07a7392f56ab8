/*
 * Wraps the platform window and keeps what the runtime needs beside it: the size to snap to, a
 * pending close, the time of the last full-screen switch and the cursor state. The platform's
 * callbacks land here; a close only sets a flag, which pollInput acts on once the pending events
 * are processed.
 */
#include "shell/runtime_window.h"

#include <utility>

#include "common/format.h"
#include "platform/application.h"

namespace sorven::shell {

RuntimeWindow::RuntimeWindow(const WindowMaker& make, WindowSetup setup, RunEnd& end)
    : setup_(std::move(setup)), end_(end) {
  window_ = make([this]() -> std::optional<platform::ScreenFrame> {
    return frames_ ? frames_() : std::nullopt;
  });
  window_->onClose([this] { closeRequested_ = true; });
  window_->setTitle(setup_.title);
  resize(setup_.width, setup_.height);
  // resize() has set defaultSize_ by now, so resized() has a size to snap to from its first call.
  window_->onResized([this] { resized(); });
  window_->onFullScreenKey([this] { toggleFullScreen(); });
  if (setup_.position) window_->move(*setup_.position);
  if (setup_.debugBar)
    window_->setStatusText(message("ヘルプ -> バージョン情報で変数のウオッチが可能です　↑この部分にゴミが出るのは"
                                   "デバッグモードでの仕様です。製品では大丈夫です"));
  window_->show();
}

void RuntimeWindow::resize(int width, int height) {
  defaultSize_ = {width, height};
  window_->resize(width, height);
  bool fixed = setup_.sizing == graphics::WindowSizing::Fixed;
  graphics::Size minimum = graphics::minimumWindowSize(defaultSize_);
  window_->setSizeLimits(fixed, {minimum.width, minimum.height});
}

graphics::Size RuntimeWindow::clientSize() const {
  platform::ClientSize size = window_->clientSize();
  return {size.width, size.height};
}

void RuntimeWindow::resized() {
  if (!window_->fullScreen() && setup_.sizing != graphics::WindowSizing::Fixed) {
    graphics::Size snapped = graphics::snappedWindowSize(clientSize(), defaultSize_);
    // The resize comes back here with the default size, which stays.
    if (snapped != clientSize()) return window_->resize(snapped.width, snapped.height);
  }
  if (geometryChanged_) geometryChanged_();
}

void RuntimeWindow::toggleFullScreen() {
  int64_t now = setup_.nowMs ? setup_.nowMs() : 0;
  // switching_ stops a second key press that arrives while the handler below is still at work. By
  // the clock, after a switch at 5000 a press at 5999 is dropped and one at 6000 goes through.
  if (switching_ || (lastSwitch_ && now - *lastSwitch_ < 1000)) return;
  lastSwitch_ = now;
  switching_ = true;
  if (switchRequest_) switchRequest_(!window_->fullScreen());
  else window_->setFullScreen(!window_->fullScreen());
  switching_ = false;
}

void RuntimeWindow::repaint() {
  if (setup_.repaint) window_->repaint();
}

bool RuntimeWindow::showCursor(bool show) {
  // The answer comes from the flag kept here, so it has to be read before the flag changes.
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
  // The flag is cleared before the handler runs, so one close is handled once even if the handler
  // pumps events itself.
  if (!std::exchange(closeRequested_, false)) return;
  // endNormally does not return, so the empty handler below is never called.
  if (!onCloseRequest_) end_.endNormally();
  onCloseRequest_();
}

void RuntimeWindow::shutdown(bool) {
  window_->setFullScreen(false);
  if (setup_.development) window_->setTitle("KATAZUKE - END");
  window_->hide();
}

}  // namespace sorven::shell
