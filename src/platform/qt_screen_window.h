#pragma once
// The widget behind platform::ScreenWindow, for the platform layer and its tests only.

#include <QWidget>

#include <functional>

#include "platform/screen_window.h"

namespace sorven::platform {

// What a change of the window's state asks for: minimising a full-screen window leaves full
// screen; maximising a window asks for full screen instead.
enum class StateAction { None, LeaveFullScreen, EnterFullScreen };
StateAction stateAction(Qt::WindowStates before, Qt::WindowStates now);

class ScreenWidget final : public QWidget {
 public:
  explicit ScreenWidget(FrameSource frame) : frame_(std::move(frame)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
  }
  // Closing the window asks the handler; the window stays until the owner hides it.
  void onClose(std::function<void()> handler) { onClose_ = std::move(handler); }
  void onResized(std::function<void()> handler) { onResized_ = std::move(handler); }
  void onFullScreenKey(std::function<void()> handler) { onFullScreenKey_ = std::move(handler); }
  void onInput(InputSink* sink) { input_ = sink; }
  void onFilesDropped(std::function<void(const std::string&)> handler) { onDropped_ = std::move(handler); }
  // Where a point of the window lies in the game's picture, through the picture's place.
  PicturePoint toPicture(QPointF window) const;
  // Alt+Enter goes to the full-screen handler, not to the game.
  bool fullScreenKey(const QKeyEvent& event);
  void onStateChanged(std::function<void(Qt::WindowStates before)> handler) { onStateChanged_ = std::move(handler); }
  // A child that paints in the widget's place and follows its size (the OpenGL view).
  void setCover(QWidget* cover) { cover_ = cover; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Input goes to the sink (qt_screen_input.cpp).
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Local files dropped on the picture.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  FrameSource frame_;
  std::function<void()> onClose_, onResized_, onFullScreenKey_;
  std::function<void(Qt::WindowStates)> onStateChanged_;
  std::function<void(const std::string&)> onDropped_;
  InputSink* input_ = nullptr;
  QWidget* cover_ = nullptr;
};

}  // namespace sorven::platform
