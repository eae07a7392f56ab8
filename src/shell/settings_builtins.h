#pragma once
// The built-ins that read the player settings held in memory (speeds, the voice levels, the
// difficulty and the game speed), and config_dialog, which opens the tabbed dialog over them.

#include <functional>

#include "shell/config_settings.h"
#include "vm/builtin.h"

namespace sorven::shell {

struct SettingBuiltins {
  Settings& settings;
  std::function<void()> configDialog;
};

vm::BuiltinSection settingBuiltinSection();
// `builtins` must outlive the registry's use.
void registerSettingBuiltins(vm::BuiltinRegistry& registry, SettingBuiltins& builtins);

}  // namespace sorven::shell
