#pragma once
// The built-ins that read the player settings held in memory (speeds, the voice levels, the
// difficulty and the game speed), config_dialog, which opens the tabbed dialog over them, and the
// font dialog's built-ins.

#include <functional>
#include <string>
#include <vector>

#include "shell/config_settings.h"
#include "vm/builtin.h"

namespace sorven::shell {

struct SettingBuiltins {
  Settings& settings;
  std::function<void()> configDialog;
  // The font dialog over a face (Shift-JIS), proportional or fixed-pitch faces: the face chosen.
  std::function<std::string(const std::string& face, bool proportional)> fontDialog;
  std::string fontName;                    // the face chosen in the font dialog
  std::vector<std::string> excludedFonts;  // font_exclude: faces the font dialog leaves out
};

vm::BuiltinSection settingBuiltinSection();
// `builtins` must outlive the registry's use.
void registerSettingBuiltins(vm::BuiltinRegistry& registry, SettingBuiltins& builtins);

}  // namespace sorven::shell
