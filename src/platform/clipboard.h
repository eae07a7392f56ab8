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

// The desktop clipboard; needs a QGuiApplication. What it is given is noted as the runtime's
// own text (a trace copy, a script's text), which error boxes add to instead of replacing.
std::unique_ptr<Clipboard> makeQtClipboard();

// What an error box leaves on the clipboard (all Shift-JIS): its text, or, while the clipboard
// still holds the runtime's own other text, that text with the error after it on a line of its
// own, if both fit in 4095 bytes.
std::string errorClipboardText(const std::string& current, const std::string& runtimesOwn, const std::string& error);

}  // namespace sorven::platform
