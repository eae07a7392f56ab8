#include "platform/qt_screen_window.h"

#include <cmath>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <QPixmap>

#include "common/sjis.h"
#include "platform/qt_gl_view.h"
#include "platform/qt_image.h"

namespace sorven::platform {

void ScreenWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  std::optional<ScreenFrame> frame = frame_ ? frame_() : std::nullopt;
  if (!frame) {
    painter.fillRect(pictureArea(), Qt::black);
    return;
  }
  QRect target(frame->x, frame->y, frame->width, frame->height);
  // The borders around the picture, left, right, above and below it.
  QRegion borders = QRegion(pictureArea()).subtracted(QRegion(target));
  for (const QRect& border : borders) painter.fillRect(border, Qt::black);
  QImage image = imageOver(frame->picture);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, image.size() != target.size());
  painter.drawImage(target, image);
}

void ScreenWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ScreenWidget::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile() && onDropped_) onDropped_(url.toLocalFile().toStdString());
  event->acceptProposedAction();
}

void ScreenWidget::closeEvent(QCloseEvent* event) {
  if (!onClose_) return QWidget::closeEvent(event);
  event->ignore();
  onClose_();
}

void ScreenWidget::setStatusText(const QString& text) {
  if (!status_) {
    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(false);
    showStatus(!isFullScreen());
  }
  status_->showMessage(text);
}

void ScreenWidget::showStatus(bool show) {
  if (!status_) return;
  status_->setVisible(show);
  int h = status_->sizeHint().height();
  status_->setGeometry(0, height() - h, width(), h);
}

void ScreenWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (status_) showStatus(!status_->isHidden());
  if (cover_) cover_->setGeometry(pictureArea());
  if (onResized_) onResized_();
}

StateAction stateAction(Qt::WindowStates before, Qt::WindowStates now) {
  if ((now & Qt::WindowMinimized) && (before & Qt::WindowFullScreen)) return StateAction::LeaveFullScreen;
  if ((now & Qt::WindowMaximized) && !(now & Qt::WindowFullScreen) && !(before & Qt::WindowMaximized))
    return StateAction::EnterFullScreen;
  return StateAction::None;
}

void ScreenWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && onStateChanged_)
    onStateChanged_(static_cast<QWindowStateChangeEvent*>(event)->oldState());
}

bool ScreenWidget::fullScreenKey(const QKeyEvent& event) {
  bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
  if (!enter || !(event.modifiers() & Qt::AltModifier) || !onFullScreenKey_) return false;
  onFullScreenKey_();
  return true;
}

PicturePoint ScreenWidget::toPicture(QPointF window) const {
  std::optional<ScreenFrame> frame = frame_ ? frame_() : std::nullopt;
  if (!frame || frame->width < 1 || frame->height < 1)
    return {static_cast<int>(window.x()), static_cast<int>(window.y())};
  double x = (window.x() - frame->x) * frame->screenWidth / frame->width;
  double y = (window.y() - frame->y) * frame->screenHeight / frame->height;
  return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

namespace {

ClientSize sizeOf(const QScreen* screen) {
  if (!screen) return {};
  return {screen->geometry().width(), screen->geometry().height()};
}

class QtScreenWindow final : public ScreenWindow {
 public:
  QtScreenWindow(FrameSource frame, bool accelerated) : widget_(frame) {
    widget_.onStateChanged([this](Qt::WindowStates before) { stateChanged(before); });
    // Without a context the software path paints.
    if (!accelerated || !openGlAvailable()) return;
    gl_ = new GlView(&widget_, std::move(frame));
    widget_.setCover(gl_);
  }
  void onClose(std::function<void()> handler) override { widget_.onClose(std::move(handler)); }
  void setTitle(const std::string& sjisTitle) override {
    widget_.setWindowTitle(QString::fromStdString(sjis::toUtf8(sjisTitle)));
  }
  void resize(int width, int height) override {
    bool wasFixed = fixed_;
    if (wasFixed) applyLimits(false);
    widget_.resize(width, height + widget_.statusHeight());
    if (wasFixed) applyLimits(true);
  }
  void move(WindowPosition position) override { widget_.move(position.x, position.y); }
  WindowPosition position() const override { return {widget_.pos().x(), widget_.pos().y()}; }
  void show() override { widget_.show(); }
  void hide() override { widget_.hide(); }
  void repaint() override {
    widget_.update();
    if (gl_) gl_->update();
  }
  ClientSize clientSize() const override { return {widget_.width(), widget_.height() - widget_.statusHeight()}; }
  void onResized(std::function<void()> handler) override { widget_.onResized(std::move(handler)); }
  void onFullScreenKey(std::function<void()> handler) override {
    fullScreenKey_ = handler;
    widget_.onFullScreenKey(std::move(handler));
  }
  void setSizeLimits(bool fixed, ClientSize minimum) override {
    fixed_ = fixed, minimum_ = minimum;
    if (!widget_.isFullScreen()) applyLimits(fixed);
  }
  void setFullScreen(bool on) override {
    if (on == widget_.isFullScreen()) return;
    if (on) {
      normal_ = widget_.geometry();
      applyLimits(false);
      widget_.showStatus(false);
      widget_.showFullScreen();
    } else {
      widget_.showNormal();
      widget_.showStatus(true);
      widget_.setGeometry(normal_);
      applyLimits(fixed_);
    }
  }
  bool fullScreen() const override { return widget_.isFullScreen(); }
  Monitors monitors() const override {
    Monitors m;
    for (const QScreen* screen : QGuiApplication::screens())
      if (screen->depth() >= 15) m.modes.push_back(sizeOf(screen));
    m.primary = sizeOf(QGuiApplication::primaryScreen());
    m.current = sizeOf(widget_.screen());
    return m;
  }

  void onInput(InputSink* sink) override { widget_.onInput(sink); }
  void onFilesDropped(std::function<void(const std::string&)> handler) override {
    widget_.onFilesDropped(std::move(handler));
  }
  void acceptDrops(bool accept) override { widget_.setAcceptDrops(accept); }
  void setStatusText(const std::string& sjisText) override {
    ClientSize before = clientSize();
    widget_.setStatusText(QString::fromStdString(sjis::toUtf8(sjisText)));
    if (clientSize() != before && !widget_.isFullScreen()) resize(before.width, before.height);
  }
  void setCursor(const CursorImage* image) override;
  void setCursorHidden(bool hidden) override;

 private:
  // Acted on once the state change is over, outside Qt's handling of it.
  void stateChanged(Qt::WindowStates before) {
    StateAction action = stateAction(before, widget_.windowState());
    if (action == StateAction::None) return;
    QTimer::singleShot(0, &widget_, [this, action] {
      if (action == StateAction::LeaveFullScreen) {
        widget_.setWindowState(Qt::WindowMinimized);
        widget_.setGeometry(normal_);
        applyLimits(fixed_);
      } else {
        widget_.showNormal();
        if (fullScreenKey_) fullScreenKey_();
      }
    });
  }
  void applyCursor();
  void applyLimits(bool fixed) {
    if (fixed) return widget_.setFixedSize(widget_.size());
    widget_.setMinimumSize(minimum_.width, minimum_.height + widget_.statusHeight());
    widget_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }

  ScreenWidget widget_;
  GlView* gl_ = nullptr;  // owned by the widget
  std::function<void()> fullScreenKey_;
  bool fixed_ = false;
  ClientSize minimum_;
  QRect normal_;
  QCursor cursor_{Qt::ArrowCursor};
  bool cursorHidden_ = false;
};

void QtScreenWindow::setCursor(const CursorImage* image) {
  if (!image) {
    cursor_ = QCursor(Qt::ArrowCursor);
  } else {
    QImage picture(reinterpret_cast<const uchar*>(image->argb.data()), image->width, image->height,
                   image->width * 4, QImage::Format_ARGB32);
    cursor_ = QCursor(QPixmap::fromImage(picture.copy()), image->hotX, image->hotY);
  }
  applyCursor();
}

void QtScreenWindow::setCursorHidden(bool hidden) {
  cursorHidden_ = hidden;
  applyCursor();
}

void QtScreenWindow::applyCursor() { widget_.setCursor(cursorHidden_ ? QCursor(Qt::BlankCursor) : cursor_); }

}  // namespace

std::unique_ptr<ScreenWindow> makeScreenWindow(FrameSource frame, bool accelerated) {
  return std::make_unique<QtScreenWindow>(std::move(frame), accelerated);
}

}  // namespace sorven::platform
