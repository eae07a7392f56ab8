/*
 * Parses the textual argument list of a builtin into parameter kinds and checks each argument read
 * against its declared kind. The signature constructor cuts the list at commas and brackets, takes
 * the kind from a name's suffix and counts the required parameters. Malformed lists and mismatched
 * reads both throw `std::logic_error`.
 */
#include "vm/builtin.h"

#include <cctype>
#include <cstring>

namespace sorven::vm {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Strips one suffix from the caller's view, so `isPlainName` then sees the bare name. A doubled
// suffix such as "a$#" leaves "a$", which that check rejects.
ParameterKind kindOfName(std::string_view& name) {
  auto strip = [&name](std::string_view suffix) {
    if (!name.ends_with(suffix)) return false;
    name.remove_suffix(suffix.size());
    return true;
  };
  if (strip("#")) return ParameterKind::IntArray;
  if (strip("$")) return ParameterKind::String;
  if (strip("%")) return ParameterKind::Float;
  if (strip("?")) return ParameterKind::Any;
  return ParameterKind::Int;
}

bool isPlainName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

const char* kindName(ParameterKind kind) {
  switch (kind) {
    case ParameterKind::Int: return "an int";
    case ParameterKind::Float: return "a float";
    case ParameterKind::String: return "a string";
    case ParameterKind::IntArray: return "an int array";
    case ParameterKind::Any: return "any value";
  }
  return "?";
}

}  // namespace

BuiltinSignature::BuiltinSignature(std::string_view arguments) {
  auto malformed = [arguments](const char* why) {
    return std::logic_error("argument list \"" + std::string(arguments) + "\": " + why);
  };
  bool optional = false;
  std::string_view rest = arguments;
  while (!rest.empty()) {
    // For "x[,name$]" the pieces are "x", an empty one that is skipped, and "name$": two kinds,
    // one required. A "]" only separates, so everything after the first "[" stays optional.
    size_t end = rest.find_first_of(",[]");
    std::string_view name = trimmed(rest.substr(0, end));
    char separator = end == std::string_view::npos ? ',' : rest[end];
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!name.empty()) {
      if (repeats_) throw malformed("\"...\" must end the list");
      // The dots come off before the kind suffix, so "v$..." repeats strings. A repeating
      // parameter is not counted as required.
      repeats_ = name.ends_with("...");
      if (repeats_) name.remove_suffix(3);
      ParameterKind kind = kindOfName(name);
      if (!isPlainName(name)) throw malformed("a parameter needs a name of letters, digits and '_'");
      kinds_.push_back(kind);
      if (!optional && !repeats_) ++required_;
    }
    if (separator == '[') optional = true;
  }
}

ParameterKind BuiltinSignature::kindAt(int index) const {
  if (index < static_cast<int>(kinds_.size())) return kinds_[index];
  // `repeats_` is set only along with a pushed kind, so `back()` has an element.
  return repeats_ ? kinds_.back() : ParameterKind::Any;
}

std::string_view resultOf(const BuiltinDeclaration& declaration) {
  if (!declaration.result.empty()) return declaration.result;
  if (declaration.name.ends_with('$')) return "string";
  if (declaration.name.ends_with('%')) return "float";
  return "int";
}

void BuiltinCall::returnFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  result_ = {ValueType::Float, bits, {}, true};
}

// An omitted argument yields a shared default object and skips the kind check. `Any` on either
// side matches everything.
const BuiltinArgument& BuiltinCall::read(int index, ParameterKind asKind) const {
  static const BuiltinArgument kMissing;
  const BuiltinArgument& argument = has(index) ? args_[index] : kMissing;
  if (has(index) && argument.kind != asKind && argument.kind != ParameterKind::Any && asKind != ParameterKind::Any)
    throw std::logic_error(std::string(name_) + ": argument " + std::to_string(index + 1) + " is declared as " +
                           kindName(argument.kind) + " but read as " + kindName(asKind));
  return argument;
}

}  // namespace sorven::vm
