#pragma once
// The save and load slot dialog (the engine's dialog resource LOADSAVE): tabs of pages, a list
// of ten slots per page, three text lines and the thumbnail of the selected slot. What the rows
// hold comes from the caller; the dialog shows them and reports the chosen row. Texts Shift-JIS.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorven::platform {

struct SlotDialogRow {
  std::array<std::string, 5> cells;  // number, chapter title, comment, time, NEW mark
  int32_t slot = -1;                 // what choosing the row answers
  bool choosable = false;            // OK is enabled while it is selected
};

// Thumbnail pixels: rows top to bottom, B, G, R, unused.
struct SlotThumbnail {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

struct SlotDialogSetup {
  std::string caption, prompt, okText;
  std::vector<std::string> tabs;
  std::array<std::string, 5> columns;
  std::array<int, 5> columnWidths{};
  int firstTab = 0;
  std::function<std::vector<SlotDialogRow>(int tab)> rows;
  std::function<std::optional<SlotThumbnail>(int32_t slot)> thumbnail;
};

struct SlotDialogAnswer {
  int32_t slot = -1;  // -1: cancelled
  int tab = 0;        // the tab shown last
};

class SlotDialog {
 public:
  virtual ~SlotDialog() = default;
  virtual SlotDialogAnswer run(const SlotDialogSetup& setup) = 0;
};

// Cancels at once, saying so on standard error with the caption and the first tab's rows.
std::unique_ptr<SlotDialog> makeHeadlessSlotDialog();
// The Qt dialog; needs a QApplication. Widgets are named for tests: "LOADSAVE" (the dialog),
// "prompt", "tabs", "slots" (the list), "chapter", "comment", "time", "thumbnail", "ok", "cancel".
std::unique_ptr<SlotDialog> makeQtSlotDialog();

}  // namespace sorven::platform
