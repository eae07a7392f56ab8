/*
 * Gives typed access to the player's settings on top of a store that holds text. Reads turn a
 * missing value into the caller's default, and writes pass the flush wish on to the store; nothing
 * is cached here.
 */
#include "shell/config_registry.h"

#include "platform/settings_store.h"
#include "shell/config_file.h"

namespace sorven::shell {

// Integers are stored as decimal text; a present value reads as its leading integer.
int Registry::getInt(const std::string& name, int defaultValue) const {
  std::optional<std::string> text = store_.read(name);
  // Text without a leading number reads as 0; the default stands in for a missing value alone.
  return text ? parseLeadingInt(*text) : defaultValue;
}

std::string Registry::getString(const std::string& name, std::string_view defaultValue) const {
  return store_.read(name).value_or(std::string(defaultValue));
}

std::optional<std::string> Registry::find(const std::string& name) const { return store_.read(name); }

void Registry::setInt(const std::string& name, int value, bool flush) {
  store_.write(name, std::to_string(value), flush);
}

void Registry::setString(const std::string& name, const std::string& value, bool flush) {
  store_.write(name, value, flush);
}

void Registry::deleteRuntimeKey() { store_.removeAll(); }

}  // namespace sorven::shell
