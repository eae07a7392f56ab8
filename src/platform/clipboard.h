#pragma once
// The system clipboard, text only. Texts are Shift-JIS; the Qt implementation converts.

#include <memory>
#include <string>

namespace sorven::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void setText(const std::string& sjisText) = 0;
  // "" when the clipboard holds no text.
  virtual std::string text() = 0;
};

// For tests and headless runs: the text lives in the object.
class MemoryClipboard final : public Clipboard {
 public:
  void setText(const std::string& sjisText) override { text_ = sjisText; }
  std::string text() override { return text_; }

 private:
  std::string text_;
};

// The desktop clipboard; needs a QGuiApplication.
std::unique_ptr<Clipboard> makeQtClipboard();

}  // namespace sorven::platform
