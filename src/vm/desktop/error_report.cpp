/*
 * Routes script errors to a message box, and warnings to the debug log, through hooks that may be
 * left empty. Ordinary reports and warnings need development mode; the other two paths show a box
 * in either mode.
 */
#include "vm/desktop/error_report.h"

#include "vm/machine.h"

namespace sorven::vm {

ErrorReport::ErrorReport(platform::MessageBoxes& boxes, bool development, std::string caption, ErrorReportHooks hooks)
    : boxes_(boxes), development_(development), caption_(std::move(caption)), hooks_(std::move(hooks)) {}

std::string ErrorReport::located(const std::string& text) const {
  // Before a machine is attached the text passes unchanged.
  return machine_ ? machine_->withLocation(text) : text;
}

void ErrorReport::report(const std::string& text) {
  if (development_) show(text);
}

void ErrorReport::reportAlways(const std::string& text) { show(text); }

void ErrorReport::warn(const std::string& text) {
  if (development_ && hooks_.debugLog) hooks_.debugLog(located(text));
}

void ErrorReport::fatal(const std::string& text) {
  if (hooks_.leaveFullScreen) hooks_.leaveFullScreen();
  // No location is added and the answer is ignored, so control returns to the caller.
  boxes_.retryableError(caption_, text);
}

void ErrorReport::show(const std::string& text) {
  if (hooks_.sendVariableWatch) hooks_.sendVariableWatch();
  if (hooks_.openInEditor) hooks_.openInEditor();
  std::string full = located(text);
  if (hooks_.playModesOff) hooks_.playModesOff();
  if (hooks_.debugLog) hooks_.debugLog(full);
  if (hooks_.leaveFullScreen) hooks_.leaveFullScreen();
  // A declined retry unwinds with status -1; otherwise the script carries on.
  if (!boxes_.retryableError(caption_, full)) throw RuntimeExit{-1, true};
}

}  // namespace sorven::vm
