#include "shell/settings_builtins.h"

#include <algorithm>

namespace sorven::shell {
namespace {

void returnSetting(Settings& s, vm::BuiltinCall& c, const RegIntKey& key) { c.returnInt(s.get(key)); }

constexpr vm::BuiltinDef<Settings> kSettingBuiltins[] = {
    {"get_autospeed", "", [](Settings& s, vm::BuiltinCall& c) { returnSetting(s, c, reg::AutoSpeed); }},
    {"get_effectspeed", "", [](Settings& s, vm::BuiltinCall& c) { returnSetting(s, c, reg::EffectSpeed); }},
    // The message console keeps no speed of its own yet: the setting.
    {"get_mojispeed", "", [](Settings& s, vm::BuiltinCall& c) { returnSetting(s, c, reg::MojiSpeed); }},
    {"get_voice_setup", "character",
     [](Settings& s, vm::BuiltinCall& c) {
       c.returnInt(s.get(reg::TalkFemale) != 0 ? s.voiceSetupLevel(std::clamp(c.intArg(0), 0, 29)) : 0);
     }},
    {"get_nanido", "", [](Settings& s, vm::BuiltinCall& c) { returnSetting(s, c, reg::NANIDO); }},
    {"get_game_speed", "", [](Settings& s, vm::BuiltinCall& c) { returnSetting(s, c, reg::GameSpeed); }},
};

}  // namespace

vm::BuiltinSection settingBuiltinSection() { return {"shell: settings", vm::declarationsOf<Settings>(kSettingBuiltins)}; }

void registerSettingBuiltins(vm::BuiltinRegistry& registry, Settings& settings) {
  registry.addTable<Settings>(kSettingBuiltins, settings);
}

}  // namespace sorven::shell
