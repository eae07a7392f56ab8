#pragma once
// The start-up settings file (sorven.env): the game's fixed choices as key/value lines, read once.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorven::storage {
class FileAccess;
class ResourceStream;
}  // namespace sorven::storage

namespace sorven::shell {

inline constexpr const char* kDefaultSettingsFile = "sorven.env";

class Environment {
 public:
  // Opens a settings file or a chained one; never returns null (Ffopen asks until it opens or
  // ends the runtime).
  using Opener = std::function<std::unique_ptr<storage::ResourceStream>(const std::string& sjisName)>;

  static constexpr size_t kLineLimit = 511;
  static constexpr int kMaxLines = 400;  // across chained files, comments included
  static constexpr size_t kValueSearch = 100;
  // Macro expansion can multiply a value; it is cut here.
  static constexpr size_t kMaxValueBytes = 2047;

  Environment() = default;
  static Environment read(storage::FileAccess& files, std::string_view fileName);
  static Environment parse(std::string_view fileName, const Opener& open);

  // GetEnvInt: the value's leading integer as atoi reads it, or the default when absent.
  int getInt(std::string_view key, int defaultValue) const;
  // GetEnvString: the value, or the default.
  std::string getString(std::string_view key, std::string_view defaultValue) const;
  std::optional<std::string> find(std::string_view key) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  class Reader;
  void add(std::string key, std::string value);
  std::vector<std::pair<std::string, std::string>> entries_;
  std::unordered_map<std::string, size_t> firstOfKey_;
};

// atoi: blanks, a sign and digits; anything else ends the number. Clamped to the int range.
int parseLeadingInt(std::string_view text);

}  // namespace sorven::shell
