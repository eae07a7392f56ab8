// `debugout`, the message boxes scripts open and the text input dialog.

#include "common/format.h"
#include "common/sjis.h"
#include "platform/clipboard.h"
#include "platform/input_dialogs.h"
#include "vm/machine_builtins.h"
#include "vm/machine_strings.h"

namespace sorven::vm {

using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxIcon;

// Joins the arguments with a space after every one, the last included: 3, 1.5 and "ab" give "3
// 1.500000 ab ". Arrays show their kind, not their elements, and no arguments give an empty
// string.
std::string formatValues(const BuiltinCall& call) {
  std::string text;
  for (int i = 0; i < call.argCount(); ++i) {
    switch (call.argType(i)) {
      case ValueType::Int: text += format("%d ", call.intArg(i)); break;
      case ValueType::Float: text += format("%f ", static_cast<double>(call.floatArg(i))); break;
      case ValueType::String: text += call.stringArg(i) + " "; break;
      case ValueType::IntArray: text += "[INT_ARRAY] "; break;
      case ValueType::FloatArray: text += "[FIXED_ARRAY] "; break;
      case ValueType::StringArray: text += "[STRING_ARRAY] "; break;
    }
  }
  return text;
}

std::string debugoutEntry(const std::string& values, const std::vector<TraceFrame>& frames) {
  std::string trace;
  for (const TraceFrame& frame : frames) trace += format("\n%s(%d)", frame.objectName.c_str(), frame.line);
  std::string text = values + sjis::toLower(trace) + "\n-------------------";
  // Object names end in ".svo"; the log names the source files instead.
  for (size_t pos = text.find(".svo"); pos != std::string::npos; pos = text.find(".svo", pos + 4))
    text.replace(pos, 4, ".svs");
  return text;
}

std::string MachineBuiltins::debugoutText(const BuiltinCall& call) {
  return debugoutEntry(formatValues(call), services_.callTrace());
}

void MachineBuiltins::debugout(const BuiltinCall& call) {
  // Checked first, so outside development mode neither the text nor the call trace is built.
  if (!services_.developmentMode) return;
  services_.debugLog->write(debugoutText(call));
}

// Opens the box between beginDialog and endDialog, which have to stay paired around it. OK, Retry
// and Yes give 1, other answers 0. A box with just an OK button gives 0 however it is closed, so
// scripts cannot read its result as a yes.
int32_t MachineBuiltins::showScriptBox(BoxIcon icon, BoxButtons buttons, const std::string& text) {
  services_.playModesOff();
  services_.beginDialog();
  BoxAnswer answer = services_.boxes->show({icon, buttons, services_.windowTitle(), text});
  services_.endDialog();
  if (buttons == BoxButtons::Ok) return 0;
  return answer == BoxAnswer::Ok || answer == BoxAnswer::Retry || answer == BoxAnswer::Yes ? 1 : 0;
}

void MachineBuiltins::addDialogs(BuiltinRegistry& registry) {
  struct PlainBox {
    const char* name;
    BoxIcon icon;
    BoxButtons buttons;
  };
  static constexpr PlainBox plainBoxes[] = {
      {"dialog_ok", BoxIcon::None, BoxButtons::Ok},
      {"dialog_okcancel", BoxIcon::None, BoxButtons::OkCancel},
      {"dialog_yesno", BoxIcon::None, BoxButtons::YesNo},
      {"dialog_retrycancel", BoxIcon::None, BoxButtons::RetryCancel},
      {"dialog_ask_ok", BoxIcon::Question, BoxButtons::Ok},
      {"dialog_ask_okcancel", BoxIcon::Question, BoxButtons::OkCancel},
      {"dialog_ask_yesno", BoxIcon::Question, BoxButtons::YesNo},
      // The same box as dialog_warning_retrycancel.
      {"dialog_ask_retrycancel", BoxIcon::Warning, BoxButtons::RetryCancel},
      {"dialog_warning_ok", BoxIcon::Warning, BoxButtons::Ok},
      {"dialog_warning_okcancel", BoxIcon::Warning, BoxButtons::OkCancel},
      {"dialog_warning_yesno", BoxIcon::Warning, BoxButtons::YesNo},
      {"dialog_warning_retrycancel", BoxIcon::Warning, BoxButtons::RetryCancel},
  };
  for (const PlainBox& box : plainBoxes) {
    // The entry is captured by copy and this by pointer, so the handler does not depend on the
    // loop variable but does need this object to stay alive.
    registry.addPlain(box.name, [this, box](BuiltinCall& call) {
      call.returnInt(showScriptBox(box.icon, box.buttons, formatValues(call)));
    });
  }

  static constexpr PlainBox errorBoxes[] = {
      {"dialog_error_ok", BoxIcon::Error, BoxButtons::Ok},
      {"dialog_error_okcancel", BoxIcon::Error, BoxButtons::OkCancel},
      {"dialog_error_yesno", BoxIcon::Error, BoxButtons::YesNo},
      {"dialog_error_retrycancel", BoxIcon::Error, BoxButtons::RetryCancel},
  };
  for (const PlainBox& box : errorBoxes) {
    registry.addPlain(box.name, [this, box](BuiltinCall& call) {
      // Players never see a game's error boxes; the positive answer lets the game go on.
      if (!services_.developmentMode) {
        // Matches what showScriptBox returns for the positive button: 0 for a plain OK box, 1 for
        // the rest.
        call.returnInt(box.buttons == BoxButtons::Ok ? 0 : 1);
        return;
      }
      // Logged before the box opens, so the entry is already written while the box waits for an
      // answer.
      debugout(call);
      call.returnInt(showScriptBox(box.icon, box.buttons, formatValues(call)));
    });
  }

  registry.addPlain("debugout", [this](BuiltinCall& call) {
    debugout(call);
    call.returnInt(0);
  });
  registry.addPlain("debugout_dialog", [this](BuiltinCall& call) {
    std::string text = debugoutText(call);
    // Development mode decides just the log entry here; the clipboard and the box are used in
    // either mode, unlike the error boxes above. The text is built once so that all three carry
    // the same trace.
    if (services_.developmentMode) services_.debugLog->write(text);
    // Set before the box opens, so the text can be pasted elsewhere while it is still on screen.
    services_.clipboard->setText(text);
    call.returnInt(showScriptBox(BoxIcon::Error, BoxButtons::Ok, text));
  });
  registry.addPlain("dialog_input$", [this](BuiltinCall& call) {
    // Follows the same order as showScriptBox: play modes off, then the dialog between beginDialog
    // and endDialog.
    services_.playModesOff();
    services_.beginDialog();
    std::optional<std::string> text =
        services_.dialogs->askText(services_.windowTitle(), call.stringArgOr(0, ""), call.stringArgOr(1, ""));
    services_.endDialog();
    // The text is limited to 2047 bytes, not characters. A dialog that returns nothing gives "",
    // which a script cannot tell from an empty entry.
    call.returnString(text ? cutToBytes(*text, 2047) : std::string());
  });
}

}  // namespace sorven::vm
