#pragma once
// Where the player's settings of a game live: the two registry key names of its settings
// file, each reduced to one safe file-name component.

#include <filesystem>
#include <string>

namespace sorven::shell {

class Environment;

struct SettingsPlace {
  std::string global, local;  // Shift-JIS; the file is $XDG_CONFIG_HOME/<global>/<local>.ini
};

// REG_GLOBAL and REG_LOCAL of the settings file. A game that sets neither gets its own
// REG_LOCAL from its folder's name, so that games never share one settings file.
SettingsPlace settingsPlace(const Environment& env, const std::filesystem::path& gameFolder);

// $XDG_DATA_HOME/<REG_GLOBAL>/<REG_LOCAL>: the player's files of a game whose folder is
// read-only.
std::filesystem::path readOnlyDataFolder(const Environment& env, const std::filesystem::path& gameFolder);

}  // namespace sorven::shell
