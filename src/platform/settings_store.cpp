/*
 * Keeps the values in a map: writing replaces the name's earlier value, an unknown name reads as
 * nothing, and flushes are merely counted.
 */
#include "platform/settings_store.h"

namespace sorven::platform {

std::optional<std::string> MemorySettingsStore::read(const std::string& name) {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemorySettingsStore::write(const std::string& name, const std::string& value, bool flush) {
  values_[name] = value;
  if (flush) ++flushes_;
}

}  // namespace sorven::platform
