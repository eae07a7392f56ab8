/*
 * Paints whatever page the front callback names at that moment over the whole widget, and hands a
 * close to the handler, when one is set, instead of letting Qt close the window.
 */
#include "shell/screen_window.h"

#include <QCloseEvent>
#include <QPainter>

#include "graphics/page_image.h"

namespace sorven::shell {

void ScreenWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  graphics::Page* page = front_ ? front_() : nullptr;
  if (!page) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  QImage image = graphics::pageImage(*page);
  // The filter is asked for only when the image has to be stretched.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, image.size() != size());
  painter.drawImage(rect(), image);
}

void ScreenWindow::closeEvent(QCloseEvent* event) {
  if (!onClose_) return QWidget::closeEvent(event);
  event->ignore();
  onClose_();
}

}  // namespace sorven::shell
