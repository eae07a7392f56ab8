// Built-ins that reach the desktop: clipboard, registry, clock text, mode, locale, links.

#include "common/format.h"
#include "common/sjis.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "vm/desktop/machine_builtins.h"
#include "vm/desktop/machine_strings.h"

namespace sorven::vm {
namespace {

// Applied when a script reads the clipboard; `clipboard_set` hands its text over whole.
constexpr size_t kClipboardLimit = 2032;

// Ignoring case means a script that writes "fullscreenfit" changes the display setting too.
bool isFullScreenFit(const std::string& name) { return sjis::equalsFolded(name, "FullScreenFit"); }

}  // namespace

// The five service pointers are still null in this record, and the MachineBuiltins constructor
// asserts on them, so they must be set before it is used. The locale is read once, here, while the
// other two are called whenever needed.
MachineServices desktopMachineServices() {
  MachineServices services;
  services.openUrl = platform::openWebAddress;
  services.desktopFolder = platform::desktopFolder;
  services.systemLocaleId = platform::systemLocaleId();
  return services;
}

BuiltinTable<MachineBuiltins> MachineBuiltins::systemTable() {
  static constexpr BuiltinDef<MachineBuiltins> kTable[] = {
      {"clipboard_set", "text$",
       [](MachineBuiltins& b, BuiltinCall& call) {
         b.services_.clipboard->setText(call.stringArgOr(0, ""));
         call.returnInt(0);
       }},
      {"clipboard_get$", "",
       [](MachineBuiltins& b, BuiltinCall& call) {
         call.returnString(cutToBytes(b.services_.clipboard->text(), kClipboardLimit));
       }},

      {"reg_read", "name$ [, default]",
       [](MachineBuiltins& b, BuiltinCall& call) {
         // The default stands in for an absent value only. A stored text goes through leadingInt
         // even if it holds no number.
         std::optional<std::string> value = b.services_.readRegistry(call.stringArgOr(0, ""));
         call.returnInt(value ? leadingInt(*value) : call.intArgOr(1, 0));
       }},
      {"reg_read$", "name$ [, default$]",
       [](MachineBuiltins& b, BuiltinCall& call) {
         // A stored empty text counts as a value and wins over the default.
         std::optional<std::string> value = b.services_.readRegistry(call.stringArgOr(0, ""));
         call.returnString(value ? *value : call.stringArgOr(1, ""));
       }},
      {"reg_write", "name$, value",
       [](MachineBuiltins& b, BuiltinCall& call) {
         std::string name = call.stringArgOr(0, "");
         int32_t value = call.intArgOr(1, 0);
         // Numbers are stored as decimal text, so 5 written here reads back as "5" through
         // `reg_read$`. The write comes before the callback below, which is promised a value
         // already stored.
         b.services_.writeRegistry(name, format("%d", value));
         if (isFullScreenFit(name)) b.services_.applyFullScreenFit(value);
         call.returnInt(0);
       }},
      {"reg_write$", "name$, value$",
       [](MachineBuiltins& b, BuiltinCall& call) {
         std::string name = call.stringArgOr(0, ""), value = call.stringArgOr(1, "");
         b.services_.writeRegistry(name, value);
         // Takes the number from the text, so writing "1" here has the same effect as `reg_write`
         // with 1.
         if (isFullScreenFit(name)) b.services_.applyFullScreenFit(leadingInt(value));
         call.returnInt(0);
       }},

      {"strdate$", "",
       [](MachineBuiltins& b, BuiltinCall& call) {
         std::tm now = b.services_.localTime();
         // tm_year counts from 1900 and tm_mon from 0: a tm_year of 105 prints as 05, and a tm_mon
         // of 0 as 01.
         call.returnString(format("%02d/%02d/%02d", now.tm_year % 100, now.tm_mon + 1, now.tm_mday));
       }},
      {"strtime$", "",
       [](MachineBuiltins& b, BuiltinCall& call) {
         // One reading supplies all three fields, so they cannot straddle a change of minute or
         // hour.
         std::tm now = b.services_.localTime();
         call.returnString(format("%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec));
       }},

      {"is_development", "",
       [](MachineBuiltins& b, BuiltinCall& call) { call.returnInt(b.services_.developmentMode ? 1 : 0); }},
      {"get_system_lcid", "",
       [](MachineBuiltins& b, BuiltinCall& call) { call.returnInt(b.services_.systemLocaleId); }},
      {"open_url", "address$",
       [](MachineBuiltins& b, BuiltinCall& call) {
         // Full-screen mode is left before the address opens, and nothing here enters it again.
         b.services_.leaveFullScreen();
         // The scheme is fixed here, so a script's text can only name a web address.
         b.services_.openUrl("http://" + sjis::toUtf8(call.stringArgOr(0, "")));
         // The result is 0 whether or not the address could be opened.
         call.returnInt(0);
       }},
  };
  return kTable;
}

}  // namespace sorven::vm
