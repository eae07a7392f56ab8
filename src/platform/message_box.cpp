/*
 * Turns the convenience calls into a BoxRequest for the virtual show() and reduces the answer to a
 * bool where there is a choice. The headless implementation prints each request and answers from
 * its buttons, a fixed yes-or-no preference and a count of identical lines in a row.
 */
#include "platform/message_box.h"

#include <cstdio>

#include "common/sjis.h"

namespace sorven::platform {

bool MessageBoxes::askYesNo(const std::string& caption, const std::string& text, BoxIcon icon) {
  return show({icon, BoxButtons::YesNo, caption, text}) == BoxAnswer::Yes;
}

void MessageBoxes::inform(const std::string& caption, const std::string& text) {
  show({BoxIcon::Information, BoxButtons::Ok, caption, text});
}

void MessageBoxes::warn(const std::string& caption, const std::string& text) {
  show({BoxIcon::Warning, BoxButtons::Ok, caption, text});
}

void MessageBoxes::error(const std::string& caption, const std::string& text) {
  // The last two values are topmost and copyToClipboard, in the order BoxRequest declares them.
  show({BoxIcon::Error, BoxButtons::Ok, caption, text, false, true});
}

bool MessageBoxes::retryableError(const std::string& caption, const std::string& text) {
  return show({BoxIcon::Error, BoxButtons::RetryCancel, caption, text, true, true}) == BoxAnswer::Retry;
}

const char* boxKindName(const BoxRequest& request) {
  // Tested before the icon, because a retryable error also carries the Error icon and would
  // otherwise be named "error".
  if (request.buttons == BoxButtons::RetryCancel && request.icon == BoxIcon::Error) return "retry";
  switch (request.icon) {
    case BoxIcon::Question: return "question";
    case BoxIcon::Information: return "information";
    case BoxIcon::Warning: return "warning";
    case BoxIcon::Error: return "error";
    case BoxIcon::None: break;
  }
  return "message";
}

namespace {

class HeadlessMessageBoxes final : public MessageBoxes {
 public:
  explicit HeadlessMessageBoxes(bool answerNo) : answerNo_(answerNo) {}

  BoxAnswer show(const BoxRequest& request) override {
    std::string line = std::string("[") + boxKindName(request) + "] " + sjis::toUtf8(request.text);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // Compares the printed line, so kind and text count but the caption does not. Three equal
    // retryable boxes give 1, 2, 3 and are answered Retry, Retry, Cancel. A different box in
    // between, whatever its buttons, starts again at 1.
    repeats_ = line == lastLine_ ? repeats_ + 1 : 1;
    lastLine_ = line;
    switch (request.buttons) {
      case BoxButtons::Ok: return BoxAnswer::Ok;
      case BoxButtons::OkCancel: return answerNo_ ? BoxAnswer::Cancel : BoxAnswer::Ok;
      case BoxButtons::YesNo: return answerNo_ ? BoxAnswer::No : BoxAnswer::Yes;
      // answerNo_ has no say here; only the repeat count ends a retry loop.
      case BoxButtons::RetryCancel: return repeats_ >= 3 ? BoxAnswer::Cancel : BoxAnswer::Retry;
    }
    return BoxAnswer::Ok;
  }

 private:
  bool answerNo_;
  std::string lastLine_;
  int repeats_ = 0;
};

}  // namespace

std::unique_ptr<MessageBoxes> makeHeadlessMessageBoxes(bool answerNo) {
  return std::make_unique<HeadlessMessageBoxes>(answerNo);
}

}  // namespace sorven::platform
