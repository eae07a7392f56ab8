#pragma once
// The store of the player's settings: one section of text values, standing for the registry
// key Software\<REG_GLOBAL>\<REG_LOCAL>. Names and values are Shift-JIS.

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sorven::platform {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::string> read(const std::string& name) = 0;
  // `flush` writes through to disk at once; failures are silent (the value is lost).
  virtual void write(const std::string& name, const std::string& value, bool flush) = 0;
  // Deletes every value of the section, and the global folder when it is left empty.
  virtual void removeAll() = 0;
};

// For tests: values live in memory only.
class MemorySettingsStore final : public SettingsStore {
 public:
  std::optional<std::string> read(const std::string& name) override;
  void write(const std::string& name, const std::string& value, bool flush) override;
  void removeAll() override { values_.clear(); }
  const std::map<std::string, std::string>& values() const { return values_; }
  int flushCount() const { return flushes_; }

 private:
  std::map<std::string, std::string> values_;
  int flushes_ = 0;
};

// INI file $XDG_CONFIG_HOME/<global>/<local>.ini (QSettings); `global` and `local` are Shift-JIS.
std::unique_ptr<SettingsStore> makeIniSettingsStore(const std::string& global, const std::string& local);

}  // namespace sorven::platform
