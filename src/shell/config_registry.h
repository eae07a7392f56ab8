#pragma once
// The player's settings (the registry key Software\<REG_GLOBAL>\<REG_LOCAL>), all stored as
// text. Failures are silent: an unreadable value gives its default, an unwritable one is lost.

#include <optional>
#include <string>
#include <string_view>

namespace sorven::platform {
class SettingsStore;
}

namespace sorven::shell {

class Registry {
 public:
  explicit Registry(platform::SettingsStore& store) : store_(store) {}

  // GetRegInt / GetRegString.
  int getInt(const std::string& name, int defaultValue) const;
  std::string getString(const std::string& name, std::string_view defaultValue) const;
  // The stored text, or nothing when the value is missing.
  std::optional<std::string> find(const std::string& name) const;
  // SetRegInt / SetRegString; `flush` writes through to disk at once (crash-sensitive flags).
  void setInt(const std::string& name, int value, bool flush = false);
  void setString(const std::string& name, const std::string& value, bool flush = false);
  // DeleteRuntimeKey: every value, and the global folder when it is left empty.
  void deleteRuntimeKey();

 private:
  platform::SettingsStore& store_;
};

}  // namespace sorven::shell
