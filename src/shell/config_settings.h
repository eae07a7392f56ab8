#pragma once
// Every setting is read once and kept: the first read of a key fixes its value for the run;
// writes through set() keep the kept value and the registry in step.

#include <string>
#include <unordered_map>

#include "shell/config_file.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"

namespace sorven::shell {

class Settings {
 public:
  Settings(const Environment& environment, Registry& registry) : environment_(environment), registry_(registry) {}

  int get(const EnvIntKey& key);
  std::string get(const EnvTextKey& key);  // Shift-JIS
  int get(const RegIntKey& key);           // clamped
  std::string get(const RegTextKey& key);
  void set(const RegIntKey& key, int value, bool flush = false);
  void set(const RegTextKey& key, const std::string& value, bool flush = false);

  // VoiceSetupLvl0 ... VoiceSetupLvl29.
  int voiceSetupLevel(int index);
  void setVoiceSetupLevel(int index, int value);

  const Environment& environment() const { return environment_; }
  Registry& registry() { return registry_; }

 private:
  int defaultOf(const RegIntKey& key);

  const Environment& environment_;
  Registry& registry_;
  std::unordered_map<const void*, int> ints_;
  std::unordered_map<const void*, std::string> texts_;
  std::unordered_map<int, int> voiceLevels_;
};

}  // namespace sorven::shell
