#pragma once
// Where the machine's instructions reach other subsystems: the text instructions hand their
// text to the message layout, the line instruction hands each line to the debugger link. The
// machine gets them when it is made.

#include <cstdint>
#include <string>
#include <string_view>

namespace sorven::vm {

// The message layout as the text instructions see it. It runs inside the instruction, on the
// script thread, and may call script event handlers (which push frames on the current thread).
class TextOutput {
 public:
  virtual ~TextOutput() = default;
  // The text instruction, and the value of a "d" control: appended to the pending text.
  virtual void append(std::string_view sjis) = 0;
  // The print instruction lays out pending text; false while some is left over, and then the
  // instruction runs again on the next step.
  virtual bool show() = 0;
  // A control string built by the control instruction ("n", "c0x000000ff0xffffffff", ...).
  virtual void control(std::string_view control) = 0;
  // The pending text holds an unmatched 「: the control instruction then passes "n" as "N".
  virtual bool insideQuotation() const = 0;
};

// The text instructions' target while no message layout is assembled: pending text is kept
// until a print consumes it without drawing, and controls have no layout to change.
class TextWithoutLayout final : public TextOutput {
 public:
  void append(std::string_view sjis) override { pending_ += sjis; }
  bool show() override {
    pending_.clear();
    return true;
  }
  void control(std::string_view) override {}
  bool insideQuotation() const override { return false; }

  const std::string& pending() const { return pending_; }
  void clear() { pending_.clear(); }

 private:
  std::string pending_;
};

// Where a line instruction stands, for the debugger's break check.
struct LinePosition {
  int32_t threadId;
  int32_t depth;                  // call depth of the thread, 0 in its bottom frame
  const std::string& objectName;  // normalised, as breakpoints name objects
  int32_t line;
};

// The debugger link: connected only when a debugger is. A break returns once the debugger
// lets the script go on.
class DebuggerLink {
 public:
  virtual ~DebuggerLink() = default;
  virtual void atLine(const LinePosition& position) = 0;
};

struct MachineLinks {
  TextOutput& text;
  DebuggerLink* debugger = nullptr;  // no debugger: lines run without a break check
};

}  // namespace sorven::vm
