/*
 * Shows the indexing count in a progress window that exists only between open and close.
 */
#include "storage/boot_dialog.h"

#include "platform/progress_window.h"

namespace sorven::storage {
namespace {

class WindowBootDialog final : public BootDialog {
 public:
  void open() override { window_ = platform::openProgressWindow("BOOTING SORVEN...", "フォルダ情報の読み込み中…"); }

  void progress(size_t indexedInSet) override {
    // Counts 128, 256 and so on reach the window and those between are dropped; without an open
    // window nothing happens.
    if (!window_ || indexedInSet % 128 != 0) return;
    window_->setCount(indexedInSet);
  }

  void close() override { window_.reset(); }

 private:
  std::unique_ptr<platform::ProgressWindow> window_;
};

}  // namespace

std::unique_ptr<BootDialog> makeWindowBootDialog() { return std::make_unique<WindowBootDialog>(); }

}  // namespace sorven::storage
