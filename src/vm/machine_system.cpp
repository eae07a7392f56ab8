// Built-ins that reach the desktop: clipboard, registry, clock text, mode, locale, links.

#include "common/format.h"
#include "common/sjis.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "vm/machine_builtins.h"
#include "vm/machine_strings.h"

namespace sorven::vm {
namespace {

// In bytes, not characters; `cutToBytes` may stop one byte short to keep a double-byte character
// whole.
constexpr size_t kClipboardLimit = 2032;

// The one registry name whose writes also take effect at once, in both write built-ins; letter
// case does not matter.
bool isFullScreenFit(const std::string& name) { return sjis::equalsFolded(name, "FullScreenFit"); }

}  // namespace

// The locale id is read once, here, while the other two members are functions that run when
// called. Members not set here, such as the clipboard, keep the defaults of `MachineServices`.
MachineServices desktopMachineServices() {
  MachineServices services;
  services.openUrl = platform::openWebAddress;
  services.desktopFolder = platform::desktopFolder;
  services.systemLocaleId = platform::systemLocaleId();
  return services;
}

// The handlers capture `this` and look up `services_` when they run, so this object must outlive
// their use through the registry.
void MachineBuiltins::addSystem(BuiltinRegistry& registry) {
  registry.addPlain("clipboard_set", [this](BuiltinCall& call) {
    services_.clipboard->setText(call.stringArgOr(0, ""));
    call.returnInt(0);
  });
  registry.addPlain("clipboard_get$", [this](BuiltinCall& call) {
    call.returnString(cutToBytes(services_.clipboard->text(), kClipboardLimit));
  });

  // The default in argument 1 counts only when the value is absent. A stored text without a
  // leading number, such as "abc", gives 0 instead.
  registry.addPlain("reg_read", [this](BuiltinCall& call) {
    std::optional<std::string> value = services_.readRegistry(call.stringArgOr(0, ""));
    call.returnInt(value ? leadingInt(*value) : call.intArgOr(1, 0));
  });
  registry.addPlain("reg_read$", [this](BuiltinCall& call) {
    std::optional<std::string> value = services_.readRegistry(call.stringArgOr(0, ""));
    call.returnString(value ? *value : call.stringArgOr(1, ""));
  });
  // Numbers are stored as decimal text, which is what `reg_read` parses back, so both write forms
  // share one representation: writing 1 here or "1" through `reg_write$` reads the same.
  registry.addPlain("reg_write", [this](BuiltinCall& call) {
    std::string name = call.stringArgOr(0, "");
    int32_t value = call.intArgOr(1, 0);
    services_.writeRegistry(name, format("%d", value));
    if (isFullScreenFit(name)) services_.applyFullScreenFit(value);
    call.returnInt(0);
  });
  registry.addPlain("reg_write$", [this](BuiltinCall& call) {
    std::string name = call.stringArgOr(0, ""), value = call.stringArgOr(1, "");
    services_.writeRegistry(name, value);
    if (isFullScreenFit(name)) services_.applyFullScreenFit(leadingInt(value));
    call.returnInt(0);
  });

  // `tm_year` counts from 1900 and `tm_mon` from 0: 5 March 2007 arrives as 107, 2, 5 and gives
  // "07/03/05".
  registry.addPlain("strdate$", [this](BuiltinCall& call) {
    std::tm now = services_.localTime();
    call.returnString(format("%02d/%02d/%02d", now.tm_year % 100, now.tm_mon + 1, now.tm_mday));
  });
  registry.addPlain("strtime$", [this](BuiltinCall& call) {
    std::tm now = services_.localTime();
    call.returnString(format("%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec));
  });

  registry.addPlain("is_development", [this](BuiltinCall& call) { call.returnInt(services_.developmentMode ? 1 : 0); });
  registry.addPlain("get_system_lcid", [this](BuiltinCall& call) { call.returnInt(services_.systemLocaleId); });
  // Full screen is left before the address is opened. The script's text is Shift-JIS and is
  // converted to UTF-8 first; the result is 0 whatever opening does.
  registry.addPlain("open_url", [this](BuiltinCall& call) {
    services_.leaveFullScreen();
    // The scheme is fixed here, so a script's text can only name a web address.
    services_.openUrl("http://" + sjis::toUtf8(call.stringArgOr(0, "")));
    call.returnInt(0);
  });
}

}  // namespace sorven::vm
