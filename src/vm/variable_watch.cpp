/*
 * Splits the watch list at blanks, completes and hashes each name, and appends the value found to
 * one line of text. It looks records up with find, so watching a name never creates a variable.
 */
#include "vm/variable_watch.h"

#include <cstdio>

#include "common/hash.h"
#include "vm/machine.h"

namespace sorven::vm {
namespace {

std::string shown(Machine& machine, const Value* record) {
  if (!record) return "??? ";
  char number[64];
  switch (record->type) {
    case ValueType::Int: std::snprintf(number, sizeof number, "%d ", record->asInt()); return number;
    case ValueType::Float:
      std::snprintf(number, sizeof number, "%e ", static_cast<double>(record->asFloat()));
      return number;
    case ValueType::String: return "\"" + std::string(machine.heap().text(record->word)) + "\" ";
    default: return "??? ";
  }
}

}  // namespace

std::string watchText(Machine& machine, std::string_view watchList) {
  std::string text;
  size_t at = 0;
  while (at < watchList.size()) {
    size_t end = watchList.find(' ', at);
    if (end == std::string_view::npos) end = watchList.size();
    std::string name(watchList.substr(at, end - at));
    // May step past the end of the list, which ends the loop. Two blanks in a row give an empty
    // name, skipped below.
    at = end + 1;
    if (name.empty() || (name[0] != '@' && name[0] != '#')) continue;
    if (name.find('@', 1) == std::string::npos) name += "@GLOBAL";
    uint32_t id = crc32(name);
    // The first character does not pick the table: persistent variables are searched first for
    // both kinds of name.
    const Value* record = machine.persistent().find(id);
    if (!record) record = machine.globals().find(id);
    text += shown(machine, record);
  }
  return text;
}

}  // namespace sorven::vm
