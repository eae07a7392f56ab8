#include "shell/config_registry.h"

#include "platform/settings_store.h"
#include "shell/config_file.h"

namespace sorven::shell {

namespace {

// Decimal text as written by setInt; anything else is a value "of another type".
bool isDecimal(const std::string& text) {
  size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (start == text.size()) return false;
  for (size_t pos = start; pos < text.size(); ++pos)
    if (text[pos] < '0' || text[pos] > '9') return false;
  return true;
}

}  // namespace

int Registry::getInt(const std::string& name, int defaultValue) const {
  std::optional<std::string> text = store_.read(name);
  return text && isDecimal(*text) ? parseLeadingInt(*text) : defaultValue;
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
