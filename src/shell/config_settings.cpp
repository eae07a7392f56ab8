/*
 * Puts one cached, typed view over the settings file and the registry. Each get() looks in its map
 * first and otherwise reads the source with the right default and keeps the result. Maps are keyed
 * by the address of the key object, so callers must pass the constants from the reg and env
 * namespaces, not copies.
 */
#include "shell/config_settings.h"

#include <algorithm>

#include "common/sjis.h"

namespace sorven::shell {

int Settings::get(const EnvIntKey& key) {
  if (auto kept = ints_.find(&key); kept != ints_.end()) return kept->second;
  int fallback = key.defaultValue;
  if (&key == &env::DEFAULTISWIDE) {
    // The floor of 1 also keeps the division below defined for a zero or negative height. Both
    // sizes go through get(), so this read fixes them for the run too.
    int height = std::max(1, get(env::CLIENT_HEIGHT));  // a zero height cannot be wide
    fallback = int64_t(get(env::CLIENT_WIDTH)) * 100 / height <= 135 ? 1 : 0;
  }
  return ints_[&key] = environment_.getInt(key.name, fallback);
}

std::string Settings::get(const EnvTextKey& key) {
  if (auto kept = texts_.find(&key); kept != texts_.end()) return kept->second;
  return texts_[&key] = environment_.getString(key.name, sjis::fromUtf8(key.utf8Default));
}

int Settings::defaultOf(const RegIntKey& key) {
  if (key.envDefault) return get(*key.envDefault);
  // FITTOSCREEN 2 gives 1; 0, 1 and other values give 0.
  if (&key == &reg::FullScreenFit) return get(env::FITTOSCREEN) == 2 ? 1 : 0;
  return key.defaultValue;
}

int Settings::get(const RegIntKey& key) {
  if (auto kept = ints_.find(&key); kept != ints_.end()) return kept->second;
  // The clamp covers the default as well as the stored value. The result is kept but not written
  // back to the registry.
  return ints_[&key] = std::clamp(registry_.getInt(key.name, defaultOf(key)), key.min, key.max);
}

std::string Settings::get(const RegTextKey& key) {
  if (auto kept = texts_.find(&key); kept != texts_.end()) return kept->second;
  return texts_[&key] = registry_.getString(key.name, sjis::fromUtf8(key.utf8Default));
}

void Settings::set(const RegIntKey& key, int value, bool flush) {
  // Clamped before both writes, so the kept value and the stored one are equal.
  value = std::clamp(value, key.min, key.max);
  ints_[&key] = value;
  registry_.setInt(key.name, value, flush);
}

void Settings::set(const RegTextKey& key, const std::string& value, bool flush) {
  texts_[&key] = value;
  registry_.setString(key.name, value, flush);
}

static std::string voiceLevelName(int index) { return "VoiceSetupLvl" + std::to_string(index); }

int Settings::voiceSetupLevel(int index) {
  if (auto kept = voiceLevels_.find(index); kept != voiceLevels_.end()) return kept->second;
  // Kept by index, since the name is built on demand and there is no key object whose address
  // could serve.
  return voiceLevels_[index] = registry_.getInt(voiceLevelName(index), reg::kVoiceSetupDefault);
}

void Settings::setVoiceSetupLevel(int index, int value) {
  voiceLevels_[index] = value;
  registry_.setInt(voiceLevelName(index), value);
}

}  // namespace sorven::shell
