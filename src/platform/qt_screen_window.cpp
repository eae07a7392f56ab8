/*
 * Shows the game's picture in a window and reports what the user does to that window. ScreenWidget
 * asks its frame source for a frame at each paint, and uses the frame's place again to turn window
 * points into picture points. QtScreenWindow puts the widget into a MainFrame between a menu bar
 * and a status bar; the sizes callers give mean the picture, so the bars' heights are added. With
 * OpenGL a GlView covers the widget and draws instead. Size limits are lifted before the frame
 * changes its size and are set again afterwards.
 */
#include "platform/qt_screen_window.h"

#include <cmath>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>
#include <QPainter>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <map>

#include "common/sjis.h"
#include "platform/qt_gl_view.h"
#include "platform/qt_image.h"

namespace sorven::platform {

void ScreenWidget::paintEvent(QPaintEvent*) {
  // The cover hides the whole widget, so painting beneath it would be wasted.
  if (cover_) return;
  QPainter painter(this);
  std::optional<ScreenFrame> frame = frame_ ? frame_() : std::nullopt;
  if (!frame) {
    // The widget is marked as painting all of itself (WA_OpaquePaintEvent), so Qt does not clear
    // it; without this fill old pixels would stay.
    painter.fillRect(rect(), Qt::black);
    return;
  }
  QRect target(frame->x, frame->y, frame->width, frame->height);
  // The borders around the picture, left, right, above and below it.
  QRegion borders = QRegion(rect()).subtracted(QRegion(target));
  // Filling only the borders, not the whole widget, avoids painting the picture's area twice.
  for (const QRect& border : borders) painter.fillRect(border, Qt::black);
  QImage image = imageOver(frame->picture);
  // Smoothing is for a scaled picture only; at its own size the picture is drawn pixel for pixel.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, image.size() != target.size());
  painter.drawImage(target, image);
}

void ScreenWidget::dragEnterEvent(QDragEnterEvent* event) {
  // Qt sends the drop itself only if the drag was accepted here.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ScreenWidget::dropEvent(QDropEvent* event) {
  // The handler is called once for each file; a link with no local path, such as one to a web
  // page, is passed over.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile() && onDropped_) onDropped_(url.toLocalFile().toStdString());
  event->acceptProposedAction();
}

void ScreenWidget::closeEvent(QCloseEvent* event) {
  if (!onClose_) return QWidget::closeEvent(event);
  event->ignore();
  onClose_();
}

void ScreenWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The cover stands in no layout, so it is sized by hand, and before the handler runs, so that
  // both have the new size by then.
  if (cover_) cover_->setGeometry(rect());
  if (onResized_) onResized_();
}

// Compares two sets of flags. Full screen to full screen plus minimised gives LeaveFullScreen; no
// flags to maximised gives EnterFullScreen.
StateAction stateAction(Qt::WindowStates before, Qt::WindowStates now) {
  if ((now & Qt::WindowMinimized) && (before & Qt::WindowFullScreen)) return StateAction::LeaveFullScreen;
  // The test of `before` keeps a window that was maximised already, for instance one coming back
  // from being minimised, from asking for full screen again.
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
  // Key_Return is the main key, Key_Enter the one on the number pad.
  bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
  // Without a handler the answer is false, and the key goes on to the game like any other.
  if (!enter || !(event.modifiers() & Qt::AltModifier) || !onFullScreenKey_) return false;
  onFullScreenKey_();
  return true;
}

PicturePoint ScreenWidget::toPicture(QPointF window) const {
  std::optional<ScreenFrame> frame = frame_ ? frame_() : std::nullopt;
  // With no picture to relate to, the window's own coordinates are passed on; this also keeps the
  // divisions below from dividing by zero.
  if (!frame || frame->width < 1 || frame->height < 1)
    return {static_cast<int>(window.x()), static_cast<int>(window.y())};
  // Example: a picture 800 wide is shown 1600 wide from x = 100. Window x 500 gives (500 - 100) *
  // 800 / 1600 = 200.
  double x = (window.x() - frame->x) * frame->screenWidth / frame->width;
  double y = (window.y() - frame->y) * frame->screenHeight / frame->height;
  // Rounded down, not towards zero: in that example window x 99 gives -0.5 and so -1, outside the
  // picture, where a plain cast would give 0, its first column.
  return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

namespace {

ClientSize sizeOf(const QScreen* screen) {
  // No screen gives an empty size rather than a crash, as primaryScreen() may return null.
  if (!screen) return {};
  return {screen->geometry().width(), screen->geometry().height()};
}

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The top-level window: the menu bar above the picture. Closing it asks the handler.
class MainFrame final : public QWidget {
 public:
  void onClose(std::function<void()> handler) { onClose_ = std::move(handler); }
  // Minimised, maximised, full screen: the top-level window's state changes.
  void onStateChanged(std::function<void(Qt::WindowStates before)> handler) { onStateChanged_ = std::move(handler); }

 protected:
  // The system's close request reaches the top-level window, not the picture widget inside it,
  // hence a handler here as well.
  void closeEvent(QCloseEvent* event) override {
    if (!onClose_) return QWidget::closeEvent(event);
    event->ignore();
    onClose_();
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && onStateChanged_)
      onStateChanged_(static_cast<QWindowStateChangeEvent*>(event)->oldState());
  }

 private:
  std::function<void()> onClose_;
  std::function<void(Qt::WindowStates)> onStateChanged_;
};

// The client area is the picture widget's; the frame around it holds the menu bar, whose
// height the window's sizes add.
class QtScreenWindow final : public ScreenWindow {
 public:
  // The widget gets a copy of the frame source, because the GlView at the end may still need it.
  QtScreenWindow(FrameSource frame, bool accelerated) : widget_(new ScreenWidget(frame)) {
    auto* layout = new QVBoxLayout(&frame_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(widget_);
    status_ = new QStatusBar(&frame_);
    status_->setSizeGripEnabled(false);
    // A long text is cut, never widens the window.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    status_->hide();
    layout->addWidget(status_);
    // Stays hidden until setMenu gives it items, as the status bar does until its first text.
    bar_ = new QMenuBar(&frame_);
    bar_->hide();
    layout->setMenuBar(bar_);
    // Focus given to the frame goes to the picture widget, which handles the keys.
    frame_.setFocusProxy(widget_);
    frame_.onStateChanged([this](Qt::WindowStates before) { stateChanged(before); });
    // A monitor that goes away or changes its mode ends full screen, as a display change does.
    auto leave = [this] { setFullScreen(false); };
    // Passing frame_ as the context ends the connection together with the window. When the window
    // is not in full screen the call does nothing.
    QObject::connect(qApp, &QGuiApplication::screenRemoved, &frame_, leave);
    for (QScreen* screen : QGuiApplication::screens())
      QObject::connect(screen, &QScreen::geometryChanged, &frame_, leave);
    // Without a context the software path paints.
    if (!accelerated || !openGlAvailable()) return;
    gl_ = new GlView(widget_, std::move(frame));
    widget_->setCover(gl_);
  }
  void onClose(std::function<void()> handler) override { frame_.onClose(std::move(handler)); }
  void setTitle(const std::string& sjisTitle) override { frame_.setWindowTitle(fromUtf8(sjis::toUtf8(sjisTitle))); }
  void resize(int width, int height) override {
    bool wasFixed = fixed_;
    // A fixed frame would refuse the new size, so the limits are lifted first and then fixed again
    // at the new size.
    if (wasFixed) applyLimits(false);
    // Example: a picture of 800 x 600 under a menu bar 22 high needs a frame of 800 x 622.
    frame_.resize(width, height + barHeight());
    // The layout may follow only later; sizing the widget here makes clientSize() right at once.
    widget_->resize(width, height);
    if (wasFixed) applyLimits(true);
  }
  void move(WindowPosition position) override { frame_.move(position.x, position.y); }
  WindowPosition position() const override { return {frame_.pos().x(), frame_.pos().y()}; }
  void show() override {
    frame_.show();
    widget_->setFocus();
  }
  void hide() override { frame_.hide(); }
  // With the OpenGL view over it the widget beneath has nothing to show.
  void repaint() override { gl_ ? gl_->update() : widget_->update(); }
  ClientSize clientSize() const override { return {widget_->width(), widget_->height()}; }
  void onResized(std::function<void()> handler) override { widget_->onResized(std::move(handler)); }
  void onFullScreenKey(std::function<void()> handler) override {
    // Kept twice: the widget calls it for Alt+Enter, and stateChanged calls this copy when the
    // window is maximised.
    fullScreenKey_ = handler;
    widget_->onFullScreenKey(std::move(handler));
  }
  void setSizeLimits(bool fixed, ClientSize minimum) override {
    fixed_ = fixed, minimum_ = minimum;
    // In full screen the limits are only remembered; setFullScreen(false) applies them.
    if (!frame_.isFullScreen()) applyLimits(fixed);
  }
  void setFullScreen(bool on) override {
    if (on == frame_.isFullScreen()) return;
    if (on) {
      // Stored before anything changes, as this is where the window returns to. The limits go
      // next, because a fixed size would keep the frame from filling the screen.
      normal_ = frame_.geometry();
      applyLimits(false);
      status_->hide();
      frame_.showFullScreen();
    } else {
      frame_.showNormal();
      status_->setVisible(statusShown_);
      frame_.setGeometry(normal_);
      // Last, because a fixed size is taken from the size the frame has at this moment.
      applyLimits(fixed_);
    }
    widget_->setFocus();
  }
  bool fullScreen() const override { return frame_.isFullScreen(); }
  Monitors monitors() const override {
    Monitors m;
    // Each screen counts as one mode, its present size; screens with fewer than 15 bits per pixel
    // are left out.
    for (const QScreen* screen : QGuiApplication::screens())
      if (screen->depth() >= 15) m.modes.push_back(sizeOf(screen));
    m.primary = sizeOf(QGuiApplication::primaryScreen());
    m.current = sizeOf(frame_.screen());
    return m;
  }

  void onInput(InputSink* sink) override { widget_->onInput(sink); }
  void onFilesDropped(std::function<void(const std::string&)> handler) override {
    widget_->onFilesDropped(std::move(handler));
  }
  void acceptDrops(bool accept) override { widget_->setAcceptDrops(accept); }
  // The picture keeps its size: the window grows by the bar.
  void setStatusText(const std::string& sjisText) override {
    status_->showMessage(fromUtf8(sjis::toUtf8(sjisText)));
    if (statusShown_) return;
    // From the first text on the bar stays, even when a later text is empty.
    statusShown_ = true;
    // In full screen the flag is enough: setFullScreen(false) shows the bar by it.
    if (frame_.isFullScreen()) return;
    // Read before the bar appears, since the layout would then take the bar's height from the
    // picture.
    ClientSize client = clientSize();
    status_->show();
    resize(client.width, client.height);
  }
  void setCursor(const CursorImage* image) override;
  void setCursorHidden(bool hidden) override;
  void setMenu(const MenuBarItems& items, std::function<void(int command)> onCommand) override;
  void setMenuItemState(int command, bool checked, bool enabled) override;
  void onMenuPopup(std::function<void(bool open)> handler) override { menuPopup_ = std::move(handler); }
  // Changing the flag hides a shown window; it comes back as it was.
  void setTopmost(bool topmost) override {
    if (frame_.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) return;
    bool shown = frame_.isVisible();
    frame_.setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (shown) frame_.show();
  }
  // The picture keeps its size: the window grows or shrinks by the bar.
  void showMenuBar(bool shown) override {
    shown = shown && !bar_->actions().isEmpty();
    // isVisibleTo tells whether the bar would be seen if the frame were shown, so the test also
    // holds before show().
    if (shown == bar_->isVisibleTo(&frame_)) return;
    ClientSize client = clientSize();
    bar_->setVisible(shown);
    if (!frame_.isFullScreen()) resize(client.width, client.height);
  }

 private:
  // Acted on once the state change is over, outside Qt's handling of it.
  void stateChanged(Qt::WindowStates before) {
    StateAction action = stateAction(before, frame_.windowState());
    if (action == StateAction::None) return;
    QTimer::singleShot(0, &frame_, [this, action] {
      if (action == StateAction::LeaveFullScreen) {
        // Setting minimised alone drops the full-screen flag, so the window comes back as a normal
        // one at its stored place.
        frame_.setWindowState(Qt::WindowMinimized);
        frame_.setGeometry(normal_);
        applyLimits(fixed_);
      } else {
        // The maximised state is undone first, so that a setFullScreen(true) from the handler
        // stores the normal geometry and not the maximised one.
        frame_.showNormal();
        if (fullScreenKey_) fullScreenKey_();
      }
    });
  }
  void applyCursor();
  void addItems(QWidget* into, const std::vector<MenuItem>& items);
  // The menu bar above the picture and the status bar below it.
  int barHeight() const {
    return (bar_->isVisibleTo(&frame_) ? bar_->sizeHint().height() : 0) +
           (status_->isVisibleTo(&frame_) ? status_->sizeHint().height() : 0);
  }
  // Fixed: the client area keeps its size; the frame's limits add the bar.
  void applyLimits(bool fixed) {
    // Fixes the size the frame has now, so it must be resized before this call.
    if (fixed) return frame_.setFixedSize(frame_.size());
    // A minimum of 640 x 480 with 22 of bars becomes 640 x 502 for the frame.
    frame_.setMinimumSize(minimum_.width, minimum_.height + barHeight());
    frame_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }

  MainFrame frame_;
  ScreenWidget* widget_;  // owned by the frame
  QMenuBar* bar_;
  QStatusBar* status_;
  bool statusShown_ = false;
  // A command may stand in several places of the menu, so one number can have several actions.
  std::multimap<int, QAction*> actions_;
  std::function<void(int)> onCommand_;
  std::function<void(bool)> menuPopup_;
  GlView* gl_ = nullptr;  // owned by the widget
  std::function<void()> fullScreenKey_;
  bool fixed_ = false;
  ClientSize minimum_;
  // The frame's geometry before full screen, set when full screen begins.
  QRect normal_;
  // Kept while the cursor is hidden, so that showing it again brings back the same one.
  QCursor cursor_{Qt::ArrowCursor};
  bool cursorHidden_ = false;
};

void QtScreenWindow::setCursor(const CursorImage* image) {
  if (!image) {
    cursor_ = QCursor(Qt::ArrowCursor);
  } else {
    // This QImage only refers to the caller's bytes, four for each pixel; copy() below gives the
    // pixmap pixels of its own to start from.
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

void QtScreenWindow::setMenu(const MenuBarItems& items, std::function<void(int command)> onCommand) {
  onCommand_ = std::move(onCommand);
  bar_->clear();
  // Emptied with the bar, so that setMenuItemState reaches only the new menu's actions.
  actions_.clear();
  addItems(bar_, items);
  // This also hides the bar when the new menu is empty.
  showMenuBar(true);
}

// Popups become menus; commands become actions, on the bar itself where they stand there.
void QtScreenWindow::addItems(QWidget* into, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::Separator) {
      // A separator directly on the bar is skipped; only menus get one.
      if (auto* menu = qobject_cast<QMenu*>(into)) menu->addSeparator();
      continue;
    }
    if (item.kind == MenuItem::Kind::Popup) {
      auto* menu = new QMenu(fromUtf8(item.text), into);
      // menuPopup_ is read when the menu opens, so the handler may be set after the menu. Submenus
      // report too: the handler can get true twice before the first false.
      QObject::connect(menu, &QMenu::aboutToShow, [this] {
        if (menuPopup_) menuPopup_(true);
      });
      QObject::connect(menu, &QMenu::aboutToHide, [this] {
        if (menuPopup_) menuPopup_(false);
      });
      addItems(menu, item.items);
      if (auto* bar = qobject_cast<QMenuBar*>(into)) bar->addMenu(menu);
      else static_cast<QMenu*>(into)->addMenu(menu);
      continue;
    }
    auto* action = new QAction(fromUtf8(item.text), into);
    action->setEnabled(item.enabled);
    // An action ignores setChecked until it is checkable, so the order counts.
    if (item.checked) action->setCheckable(true), action->setChecked(true);
    // Copied, because the handler outlives the caller's list of items.
    int command = item.command;
    QObject::connect(action, &QAction::triggered, [this, command] {
      if (onCommand_) onCommand_(command);
    });
    into->addAction(action);
    actions_.emplace(command, action);
  }
}

void QtScreenWindow::setMenuItemState(int command, bool checked, bool enabled) {
  // An unknown command gives an empty range, and nothing happens.
  auto [first, last] = actions_.equal_range(command);
  for (auto it = first; it != last; ++it) {
    QAction* action = it->second;
    if (checked) action->setCheckable(true);
    action->setChecked(checked);
    action->setEnabled(enabled);
  }
}

}  // namespace

std::unique_ptr<ScreenWindow> makeScreenWindow(FrameSource frame, bool accelerated) {
  return std::make_unique<QtScreenWindow>(std::move(frame), accelerated);
}

}  // namespace sorven::platform
