// `debugout`, the message boxes scripts open and the text input dialog.

#include "common/format.h"
#include "common/sjis.h"
#include "platform/clipboard.h"
#include "platform/input_dialogs.h"
#include "vm/desktop/machine_builtins.h"
#include "vm/desktop/machine_strings.h"

namespace sorven::vm {

using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxIcon;

// The blank after the last value stays: 1 and "a" give "1 a ". No arguments give an empty text, so
// a box may open without a message.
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
  // The trace alone is lower-cased; the values keep their case. This has to happen before the
  // search below, which is case-sensitive and would pass over ".SVO".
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
  // Leaving first spares distribution mode the formatting and the walk over the frames.
  if (!services_.developmentMode) return;
  services_.debugLog->write(debugoutText(call));
}

// Every box a script opens passes through here. beginDialog and endDialog must stay paired around
// show(), since the second undoes what the first did to the screen.
int32_t MachineBuiltins::showScriptBox(BoxIcon icon, BoxButtons buttons, const std::string& text) {
  services_.playModesOff();
  services_.beginDialog();
  BoxAnswer answer = services_.boxes->show({icon, buttons, services_.windowTitle(), text});
  services_.endDialog();
  // An OK box offers no choice, so its result is 0 however it was closed. For the others, Yes
  // gives 1, and No or Cancel gives 0.
  if (buttons == BoxButtons::Ok) return 0;
  return answer == BoxAnswer::Ok || answer == BoxAnswer::Retry || answer == BoxAnswer::Yes ? 1 : 0;
}

// Icon and buttons are template parameters, so each table row names a ready function of the
// handler's shape and a new combination needs just a row.
template <BoxIcon icon, BoxButtons buttons>
void MachineBuiltins::scriptBox(MachineBuiltins& b, BuiltinCall& call) {
  call.returnInt(b.showScriptBox(icon, buttons, formatValues(call)));
}

// Outside development mode the result is what showScriptBox would give for the positive answer: 0
// for an OK box, else 1.
template <BoxButtons buttons>
void MachineBuiltins::errorBox(MachineBuiltins& b, BuiltinCall& call) {
  // Players never see a game's error boxes; the positive answer lets the game go on.
  if (!b.services_.developmentMode) return call.returnInt(buttons == BoxButtons::Ok ? 0 : 1);
  // Logged before the box opens, so the entry is written while the box still waits. The log gets
  // the trace as well; the box shows the values alone.
  b.debugout(call);
  call.returnInt(b.showScriptBox(BoxIcon::Error, buttons, formatValues(call)));
}

std::string MachineBuiltins::textInput(const BuiltinCall& call) {
  services_.playModesOff();
  services_.beginDialog();
  std::optional<std::string> text =
      services_.dialogs->askText(services_.windowTitle(), call.stringArgOr(0, ""), call.stringArgOr(1, ""));
  services_.endDialog();
  // A cancelled dialog gives an empty text, which a script cannot tell from an empty entry. Longer
  // input is cut to 2047 bytes.
  return text ? cutToBytes(*text, 2047) : std::string();
}

BuiltinTable<MachineBuiltins> MachineBuiltins::dialogTable() {
  using enum BoxIcon;
  using enum BoxButtons;
  static constexpr BuiltinDef<MachineBuiltins> kTable[] = {
      {"dialog_ok", "values?...", scriptBox<None, Ok>},
      {"dialog_okcancel", "values?...", scriptBox<None, OkCancel>},
      {"dialog_yesno", "values?...", scriptBox<None, YesNo>},
      {"dialog_retrycancel", "values?...", scriptBox<None, RetryCancel>},
      {"dialog_ask_ok", "values?...", scriptBox<Question, Ok>},
      {"dialog_ask_okcancel", "values?...", scriptBox<Question, OkCancel>},
      {"dialog_ask_yesno", "values?...", scriptBox<Question, YesNo>},
      // The same box as dialog_warning_retrycancel.
      {"dialog_ask_retrycancel", "values?...", scriptBox<Warning, RetryCancel>},
      {"dialog_warning_ok", "values?...", scriptBox<Warning, Ok>},
      {"dialog_warning_okcancel", "values?...", scriptBox<Warning, OkCancel>},
      {"dialog_warning_yesno", "values?...", scriptBox<Warning, YesNo>},
      {"dialog_warning_retrycancel", "values?...", scriptBox<Warning, RetryCancel>},
      {"dialog_error_ok", "values?...", errorBox<Ok>},
      {"dialog_error_okcancel", "values?...", errorBox<OkCancel>},
      {"dialog_error_yesno", "values?...", errorBox<YesNo>},
      {"dialog_error_retrycancel", "values?...", errorBox<RetryCancel>},
      {"debugout", "values?...",
       [](MachineBuiltins& b, BuiltinCall& call) {
         // The result is 0 in both modes, so a script runs the same whether or not anything was
         // logged.
         b.debugout(call);
         call.returnInt(0);
       }},
      {"debugout_dialog", "values?...",
       [](MachineBuiltins& b, BuiltinCall& call) {
         // Built once, so log, clipboard and box show the same trace. Only the log depends on
         // development mode here; the clipboard and the box are used in either mode.
         std::string text = b.debugoutText(call);
         if (b.services_.developmentMode) b.services_.debugLog->write(text);
         b.services_.clipboard->setText(text);
         call.returnInt(b.showScriptBox(BoxIcon::Error, BoxButtons::Ok, text));
       }},
      {"dialog_input$", "prompt$ [, initial$]",
       [](MachineBuiltins& b, BuiltinCall& call) { call.returnString(b.textInput(call)); }},
  };
  return kTable;
}

}  // namespace sorven::vm
