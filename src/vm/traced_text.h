#pragma once
// The script trace of development mode: the script position of the last cleared message and the
// text shown since, which the developer copies to the clipboard. The text instructions reach the
// message layout through `TracedText`, which keeps the trace on the way and reports each print.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "vm/machine_links.h"

namespace sorven::vm {

class ScriptTrace {
 public:
  static constexpr size_t kCapacity = 8192;  // what does not fit is left out

  void restart(std::string_view positionLine) {
    text_.clear();
    add(positionLine);
  }
  void add(std::string_view text) { text_.append(text.substr(0, kCapacity - std::min(kCapacity, text_.size()))); }
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

class TracedText final : public TextOutput {
 public:
  // `positionLine` gives "NAME.svs(LINE)\n" for the current script position; `printed` is told
  // of every print instruction.
  TracedText(TextOutput& layout, std::function<std::string()> positionLine, std::function<void()> printed)
      : layout_(layout), positionLine_(std::move(positionLine)), printed_(std::move(printed)) {}

  void append(std::string_view sjis) override {
    if (trace_.empty()) trace_.restart(positionLine_());
    trace_.add(sjis);
    layout_.append(sjis);
  }
  bool show() override {
    bool done = layout_.show();
    if (printed_) printed_();
    return done;
  }
  void control(std::string_view control) override {
    layout_.control(control);
    if (control.starts_with('n') || control.starts_with('N')) trace_.add("\n");
    if (control.starts_with('w')) trace_.restart(positionLine_());  // the message was cleared
  }
  bool insideQuotation() const override { return layout_.insideQuotation(); }

  const ScriptTrace& trace() const { return trace_; }

 private:
  TextOutput& layout_;
  std::function<std::string()> positionLine_;
  std::function<void()> printed_;
  ScriptTrace trace_;
};

}  // namespace sorven::vm
