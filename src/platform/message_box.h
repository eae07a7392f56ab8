#pragma once
// Message boxes. Texts and captions are Shift-JIS; the implementations convert for display.

#include <memory>
#include <string>

namespace sorven::platform {

enum class BoxIcon { None, Question, Information, Warning, Error };
enum class BoxButtons { Ok, OkCancel, YesNo, RetryCancel };
enum class BoxAnswer { Ok, Cancel, Yes, No, Retry };

struct BoxRequest {
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  std::string caption;  // the window title
  std::string text;
  bool topmost = false;
  bool copyToClipboard = false;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual BoxAnswer show(const BoxRequest& request) = 0;

  // The five boxes every Part uses; `caption` is the window title.
  bool askYesNo(const std::string& caption, const std::string& text, BoxIcon icon = BoxIcon::Question);
  void inform(const std::string& caption, const std::string& text);
  void warn(const std::string& caption, const std::string& text);
  void error(const std::string& caption, const std::string& text);  // also copied to the clipboard
  // Retry and Cancel, kept on top, copied to the clipboard. True for Retry.
  bool retryableError(const std::string& caption, const std::string& text);
};

// Every box goes to standard error as one UTF-8 line "[kind] text" and is answered at once:
// the positive button (Yes, OK, Retry) unless `answerNo`, which makes questions No; the third
// identical retryable box in a row is answered Cancel, so that no run can hang.
std::unique_ptr<MessageBoxes> makeHeadlessMessageBoxes(bool answerNo);
// Qt message boxes; needs a QApplication.
std::unique_ptr<MessageBoxes> makeQtMessageBoxes();

// The kind word a headless run prints for a request.
const char* boxKindName(const BoxRequest& request);

}  // namespace sorven::platform
