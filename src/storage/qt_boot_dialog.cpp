/*
 * Shows a small window with a busy bar and a running file count while sets are indexed. Progress
 * arrives as calls from the indexing itself, so open and progress run processEvents to get the
 * window drawn.
 */
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include "storage/boot_dialog.h"

namespace sorven::storage {
namespace {

class QtBootDialog final : public BootDialog {
 public:
  void open() override {
    window_ = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window_->setWindowTitle("BOOTING SORVEN...");
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(new QLabel(QString::fromUtf8("フォルダ情報の読み込み中…")));
    count_ = new QLabel;
    layout->addWidget(count_);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);  // busy: the number of files is not known beforehand
    layout->addWidget(bar);
    window_->show();
    QApplication::processEvents();
  }

  void progress(size_t indexedInSet) override {
    // Only multiples of 128 cost a redraw; before open and after close nothing happens.
    if (!window_ || indexedInSet % 128 != 0) return;
    count_->setText(QString::number(indexedInSet));
    QApplication::processEvents();
  }

  // Deletes the layout, labels and bar too; count_ is used only while window_ is set.
  void close() override { window_.reset(); }

 private:
  std::unique_ptr<QWidget> window_;
  QLabel* count_ = nullptr;
};

}  // namespace

std::unique_ptr<BootDialog> makeQtBootDialog() { return std::make_unique<QtBootDialog>(); }

}  // namespace sorven::storage
