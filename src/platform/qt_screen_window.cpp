#include "platform/qt_screen_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <map>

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

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The top-level window: the menu bar above the picture. Closing it asks the handler.
class MainFrame final : public QWidget {
 public:
  void onClose(std::function<void()> handler) { onClose_ = std::move(handler); }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (!onClose_) return QWidget::closeEvent(event);
    event->ignore();
    onClose_();
  }

 private:
  std::function<void()> onClose_;
};

class QtScreenWindow final : public ScreenWindow {
 public:
  explicit QtScreenWindow(FrameSource frame) : widget_(new ScreenWidget(std::move(frame))) {
    auto* layout = new QVBoxLayout(&frame_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(widget_);
    bar_ = new QMenuBar(&frame_);
    bar_->hide();
    layout->setMenuBar(bar_);
    frame_.setFocusProxy(widget_);
  }
  void onClose(std::function<void()> handler) override { frame_.onClose(std::move(handler)); }
  void setTitle(const std::string& sjisTitle) override { frame_.setWindowTitle(fromUtf8(sjis::toUtf8(sjisTitle))); }
  void resize(int width, int height) override {
    width_ = width, height_ = height;
    fitToPicture();
  }
  void move(WindowPosition position) override { frame_.move(position.x, position.y); }
  WindowPosition position() const override { return {frame_.pos().x(), frame_.pos().y()}; }
  void show() override {
    frame_.show();
    widget_->setFocus();
  }
  void hide() override { frame_.hide(); }
  void repaint() override { widget_->update(); }
  void onInput(InputSink* sink) override { widget_->onInput(sink); }
  void setCursor(const CursorImage* image) override;
  void setCursorHidden(bool hidden) override;
  void setMenu(const MenuBarItems& items, std::function<void(int command)> onCommand) override;
  void setMenuItemState(int command, bool checked, bool enabled) override;
  void showMenuBar(bool shown) override {
    bar_->setVisible(shown && !bar_->actions().isEmpty());
    fitToPicture();
  }
  void setFullScreen(bool fullScreen) override {
    if (fullScreen) frame_.showFullScreen();
    else frame_.showNormal();
    widget_->setFocus();
  }

 private:
  void applyCursor();
  void addItems(QWidget* into, const std::vector<MenuItem>& items);
  // The picture keeps its size below the bar, outside full screen.
  void fitToPicture() {
    if (frame_.isFullScreen() || width_ <= 0) return;
    int bar = bar_->isVisibleTo(&frame_) ? bar_->sizeHint().height() : 0;
    frame_.resize(width_, height_ + bar);
  }

  MainFrame frame_;
  ScreenWidget* widget_;  // owned by the frame
  QMenuBar* bar_;
  std::multimap<int, QAction*> actions_;
  std::function<void(int)> onCommand_;
  QCursor cursor_{Qt::ArrowCursor};
  bool cursorHidden_ = false;
  int width_ = 0, height_ = 0;
};

void QtScreenWindow::setMenu(const MenuBarItems& items, std::function<void(int command)> onCommand) {
  onCommand_ = std::move(onCommand);
  bar_->clear();
  actions_.clear();
  addItems(bar_, items);
  showMenuBar(true);
}

// Popups become menus; commands become actions, on the bar itself where they stand there.
void QtScreenWindow::addItems(QWidget* into, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::Separator) {
      if (auto* menu = qobject_cast<QMenu*>(into)) menu->addSeparator();
      continue;
    }
    if (item.kind == MenuItem::Kind::Popup) {
      auto* menu = new QMenu(fromUtf8(item.text), into);
      addItems(menu, item.items);
      if (auto* bar = qobject_cast<QMenuBar*>(into)) bar->addMenu(menu);
      else static_cast<QMenu*>(into)->addMenu(menu);
      continue;
    }
    auto* action = new QAction(fromUtf8(item.text), into);
    action->setEnabled(item.enabled);
    if (item.checked) action->setCheckable(true), action->setChecked(true);
    int command = item.command;
    QObject::connect(action, &QAction::triggered, [this, command] {
      if (onCommand_) onCommand_(command);
    });
    into->addAction(action);
    actions_.emplace(command, action);
  }
}

void QtScreenWindow::setMenuItemState(int command, bool checked, bool enabled) {
  auto [first, last] = actions_.equal_range(command);
  for (auto it = first; it != last; ++it) {
    QAction* action = it->second;
    if (checked) action->setCheckable(true);
    action->setChecked(checked);
    action->setEnabled(enabled);
  }
}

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

void QtScreenWindow::applyCursor() { widget_->setCursor(cursorHidden_ ? QCursor(Qt::BlankCursor) : cursor_); }

}  // namespace

std::unique_ptr<ScreenWindow> makeScreenWindow(FrameSource frame) {
  return std::make_unique<QtScreenWindow>(std::move(frame));
}

}  // namespace sorven::platform
