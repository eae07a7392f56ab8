/*
 * Binds script built-ins to the SettingBuiltins object: the readers fetch a setting at each call,
 * and the dialog entries go through its callbacks. One table gives both the declarations and the
 * handlers, so a new built-in is one entry in it.
 */
#include "shell/settings_builtins.h"

#include <algorithm>

namespace sorven::shell {
namespace {

using B = SettingBuiltins;

// The table's lambdas capture nothing; the settings reach them through `b` on every call.
void returnSetting(B& b, vm::BuiltinCall& c, const RegIntKey& key) { c.returnInt(b.settings.get(key)); }

constexpr vm::BuiltinDef<B> kSettingBuiltins[] = {
    {"get_autospeed", "", [](B& b, vm::BuiltinCall& c) { returnSetting(b, c, reg::AutoSpeed); }},
    {"get_effectspeed", "", [](B& b, vm::BuiltinCall& c) { returnSetting(b, c, reg::EffectSpeed); }},
    // The message console keeps no speed of its own yet: the setting.
    {"get_mojispeed", "", [](B& b, vm::BuiltinCall& c) { returnSetting(b, c, reg::MojiSpeed); }},
    {"get_voice_setup", "character",
     [](B& b, vm::BuiltinCall& c) {
       Settings& s = b.settings;
       // With TalkFemale at 0 the answer is 0 for every character. Otherwise the number is forced
       // into 0 to 29 before the lookup: -1 reads entry 0 and 40 reads entry 29.
       c.returnInt(s.get(reg::TalkFemale) != 0 ? s.voiceSetupLevel(std::clamp(c.intArg(0), 0, 29)) : 0);
     }},
    {"get_nanido", "", [](B& b, vm::BuiltinCall& c) { returnSetting(b, c, reg::NANIDO); }},
    {"get_game_speed", "", [](B& b, vm::BuiltinCall& c) { returnSetting(b, c, reg::GameSpeed); }},
    {"config_dialog", "", [](B& b, vm::BuiltinCall&) { b.configDialog(); }},
    {"font_dialog$", "face$, proportional",
     [](B& b, vm::BuiltinCall& c) { c.returnString(b.fontDialog(c.stringArg(0), c.intArg(1) != 0)); }},
    {"font_exclude", "name$", [](B& b, vm::BuiltinCall& c) { b.excludedFonts.push_back(c.stringArg(0)); }},
    {"get_font_name$", "", [](B& b, vm::BuiltinCall& c) { c.returnString(b.fontName); }},
};

}  // namespace

vm::BuiltinSection settingBuiltinSection() { return {"shell: settings", vm::declarationsOf<B>(kSettingBuiltins)}; }

void registerSettingBuiltins(vm::BuiltinRegistry& registry, SettingBuiltins& builtins) {
  // The handlers work on `builtins` itself, so a font name changed there later is what
  // get_font_name$ returns.
  registry.addTable<B>(kSettingBuiltins, builtins);
}

}  // namespace sorven::shell
