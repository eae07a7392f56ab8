#pragma once
// The script error report: silent in distribution mode; in development mode the text gets the
// location of the current thread's frames, goes to the debug log, and is shown in the retryable
// box, whose Cancel ends the runtime.

#include <functional>
#include <string>

#include "common/script_errors.h"
#include "platform/message_box.h"

namespace sorven::vm {

class Machine;

// The pieces of the report that later parts of the runtime fill in.
struct ErrorReportHooks {
  std::function<void()> sendVariableWatch;  // debugger link
  std::function<void()> openInEditor;       // editor jump to the failing source line
  std::function<void()> playModesOff;       // skip and auto modes
  std::function<void()> leaveFullScreen;
  std::function<void(const std::string& sjisText)> debugLog;  // debugout.log
};

class ErrorReport final : public ScriptErrors {
 public:
  ErrorReport(platform::MessageBoxes& boxes, bool development, std::string caption, ErrorReportHooks hooks = {});
  // The machine whose current frames make the location prefix (none: the text stands alone).
  void attach(Machine* machine) { machine_ = machine; }
  void report(const std::string& text) override;
  void warn(const std::string& text) override;
  void reportAlways(const std::string& text) override;
  void fatal(const std::string& text) override;

  void setCaption(std::string caption) { caption_ = std::move(caption); }
  ErrorReportHooks& hooks() { return hooks_; }

 private:
  void show(const std::string& text);
  std::string located(const std::string& text) const;

  Machine* machine_ = nullptr;
  platform::MessageBoxes& boxes_;
  bool development_;
  std::string caption_;
  ErrorReportHooks hooks_;
};

}  // namespace sorven::vm
