/*
 * Shows a small window with a text, a running count and a busy bar while long work goes on. The
 * constructor and setCount handle pending events themselves, so the window is drawn even when the
 * work keeps the event loop from running.
 */
#include "platform/progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

namespace sorven::platform {
namespace {

class QtProgressWindow final : public ProgressWindow {
 public:
  // The flags ask for a title bar without a close button.
  QtProgressWindow(const std::string& utf8Title, const std::string& utf8Text)
      : window_(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    window_.setWindowTitle(QString::fromStdString(utf8Title));
    auto* layout = new QVBoxLayout(&window_);
    // The layout makes the labels and the bar children of window_, which deletes them.
    layout->addWidget(new QLabel(QString::fromStdString(utf8Text)));
    count_ = new QLabel;
    layout->addWidget(count_);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);  // busy: the amount of work is not known beforehand
    layout->addWidget(bar);
    window_.show();
    QApplication::processEvents();
  }

  void setCount(size_t count) override {
    count_->setText(QString::number(count));
    QApplication::processEvents();
  }

 private:
  QWidget window_;
  QLabel* count_ = nullptr;  // owned by the window
};

}  // namespace

std::unique_ptr<ProgressWindow> openProgressWindow(const std::string& utf8Title, const std::string& utf8Text) {
  return std::make_unique<QtProgressWindow>(utf8Title, utf8Text);
}

}  // namespace sorven::platform
