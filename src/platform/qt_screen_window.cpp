#include "platform/qt_screen_window.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>

#include "common/sjis.h"
#include "platform/qt_image.h"

namespace sorven::platform {

void ScreenWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  std::optional<PixelView> view = frame_ ? frame_() : std::nullopt;
  if (!view) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  QImage image = imageOver(*view);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, image.size() != size());
  painter.drawImage(rect(), image);
}

void ScreenWidget::closeEvent(QCloseEvent* event) {
  if (!onClose_) return QWidget::closeEvent(event);
  event->ignore();
  onClose_();
}

namespace {

class QtScreenWindow final : public ScreenWindow {
 public:
  explicit QtScreenWindow(FrameSource frame) : widget_(std::move(frame)) {}
  void onClose(std::function<void()> handler) override { widget_.onClose(std::move(handler)); }
  void setTitle(const std::string& sjisTitle) override {
    widget_.setWindowTitle(QString::fromStdString(sjis::toUtf8(sjisTitle)));
  }
  void resize(int width, int height) override { widget_.resize(width, height); }
  void move(WindowPosition position) override { widget_.move(position.x, position.y); }
  WindowPosition position() const override { return {widget_.pos().x(), widget_.pos().y()}; }
  void show() override { widget_.show(); }
  void hide() override { widget_.hide(); }
  void repaint() override { widget_.update(); }
  void onInput(InputSink* sink) override { widget_.onInput(sink); }
  void setCursor(const CursorImage* image) override;
  void setCursorHidden(bool hidden) override;

 private:
  void applyCursor();

  ScreenWidget widget_;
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

std::unique_ptr<ScreenWindow> makeScreenWindow(FrameSource frame) {
  return std::make_unique<QtScreenWindow>(std::move(frame));
}

}  // namespace sorven::platform
