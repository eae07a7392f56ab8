#pragma once
// The small dialogs scripts can open: a line of text (Japanese through the input method)
// and the save-file and open-file dialogs. Texts are Shift-JIS; paths are UTF-8 file-system paths.

#include <memory>
#include <optional>
#include <string>

namespace sorven::platform {

struct SaveFileRequest {
  std::string caption;
  std::string filterName;     // "TXT Files (*.TXT)"
  std::string filterPattern;  // "*.txt"
  std::string defaultSuffix;  // "txt", added when the chosen name has none
  std::string proposedPath;   // UTF-8
};

class InputDialogs {
 public:
  virtual ~InputDialogs() = default;
  // The edited text on OK; nothing when the dialog was closed otherwise.
  virtual std::optional<std::string> askText(const std::string& caption, const std::string& prompt,
                                             const std::string& initialText) = 0;
  // The chosen UTF-8 path (overwriting confirmed); nothing when cancelled.
  virtual std::optional<std::string> askSaveFile(const SaveFileRequest& request) = 0;
  // An existing file chosen to open, starting in the folder (or at the file) `proposedPath`;
  // nothing when cancelled.
  virtual std::optional<std::string> askOpenFile(const SaveFileRequest& request) = 0;
};

// Answers at once: OK with the initial text, and the proposed path (to open: when it names an
// existing file, else Cancel). Each answer is written to standard error as one UTF-8 line, like
// the headless message boxes.
std::unique_ptr<InputDialogs> makeHeadlessInputDialogs();
// Qt dialogs; need a QApplication.
std::unique_ptr<InputDialogs> makeQtInputDialogs();

}  // namespace sorven::platform
