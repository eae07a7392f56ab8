/*
 * Works out which two names a game's settings and fallback data are filed under. settingsPlace()
 * takes them from the settings file, the game folder or the built-in defaults, and
 * readOnlyDataFolder() builds its path from the same pair, so both places agree for a game.
 */
#include "shell/config_places.h"

#include "common/safe_name.h"
#include "common/sjis.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "shell/config_file.h"
#include "shell/config_keys.h"

namespace sorven::shell {

SettingsPlace settingsPlace(const Environment& env, const std::filesystem::path& gameFolder) {
  std::string globalDefault = sjis::fromUtf8(env::REG_GLOBAL.utf8Default);
  std::string localDefault = sjis::fromUtf8(env::REG_LOCAL.utf8Default);
  // find() rather than getString(), because the next step must tell a missing key from one set to
  // its default.
  std::optional<std::string> global = env.find(env::REG_GLOBAL.name), local = env.find(env::REG_LOCAL.name);
  if (!global && !local) {
    // A path that ends in a slash has an empty filename: "/games/foo/" goes through its parent
    // "/games/foo" to give "foo".
    std::string folderName = gameFolder.filename().empty() ? gameFolder.parent_path().filename().string()
                                                           : gameFolder.filename().string();
    local = sjis::fromUtf8(folderName);
  }
  // When just one of the keys is set, the other takes its built-in default and not the folder
  // name.
  return {safePathComponent(global.value_or(globalDefault), globalDefault),
          safePathComponent(local.value_or(localDefault), localDefault)};
}

std::filesystem::path readOnlyDataFolder(const Environment& env, const std::filesystem::path& gameFolder) {
  SettingsPlace place = settingsPlace(env, gameFolder);
  return std::filesystem::path(platform::dataHome()) / platform::toFileSystemPath(place.global) /
         platform::toFileSystemPath(place.local);
}

}  // namespace sorven::shell
