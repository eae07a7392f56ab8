#pragma once
// The built-ins that read the player settings held in memory: speeds, the voice levels, the
// difficulty and the game speed.

#include "shell/config_settings.h"
#include "vm/builtin.h"

namespace sorven::shell {

vm::BuiltinSection settingBuiltinSection();
// `settings` must outlive the registry's use.
void registerSettingBuiltins(vm::BuiltinRegistry& registry, Settings& settings);

}  // namespace sorven::shell
