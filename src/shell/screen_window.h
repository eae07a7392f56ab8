#pragma once
// The main window until composition arrives: it paints the front page scaled to its client
// area, straight from the page's own pixel memory.

#include <QWidget>

#include <functional>

#include "graphics/page.h"

namespace sorven::shell {

class ScreenWindow final : public QWidget {
 public:
  // `front` names the page to show; null paints black.
  explicit ScreenWindow(std::function<graphics::Page*()> front) : front_(std::move(front)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  // Closing the window asks the runtime to end; the window stays until it has.
  void onClose(std::function<void()> handler) { onClose_ = std::move(handler); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<graphics::Page*()> front_;
  std::function<void()> onClose_;
};

}  // namespace sorven::shell
