#pragma once
// The widget behind platform::ScreenWindow, for the platform layer and its tests only.

#include <QWidget>

#include <functional>

#include "platform/screen_window.h"

namespace sorven::platform {

class ScreenWidget final : public QWidget {
 public:
  explicit ScreenWidget(FrameSource frame) : frame_(std::move(frame)) { setAttribute(Qt::WA_OpaquePaintEvent); }
  // Closing the window asks the handler; the window stays until the owner hides it.
  void onClose(std::function<void()> handler) { onClose_ = std::move(handler); }
  void onResized(std::function<void()> handler) { onResized_ = std::move(handler); }
  void onFullScreenKey(std::function<void()> handler) { onFullScreenKey_ = std::move(handler); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  FrameSource frame_;
  std::function<void()> onClose_, onResized_, onFullScreenKey_;
};

}  // namespace sorven::platform
