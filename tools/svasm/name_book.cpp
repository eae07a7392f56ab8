/*
 * Keeps tables that lead from a hash back to the name it came from: one for functions, one for
 * built-ins and one per variable scope. The constructor and addLines() both go through add(),
 * which accepts a name only if the tokenizer reads it back as one unchanged word, then picks the
 * table by its first character. Keys are computed from the Shift-JIS form, while the stored text
 * stays UTF-8.
 */
#include "svasm/name_book.h"

#include <cctype>

#include "common/hash.h"
#include "common/sjis.h"
#include "builtin_names.h"
#include "svasm/syntax.h"

namespace sorven::svasm {
namespace {

// One word token of the assembler, not a number.
bool isWord(std::string_view name) {
  std::vector<Token> tokens;
  std::string error;
  return tokenizeLine(name, tokens, error) && tokens.size() == 1 && tokens[0].kind == Token::Word &&
         tokens[0].text == name && !std::isdigit(static_cast<unsigned char>(name[0])) && name.back() != ':';
}

}  // namespace

NameBook::NameBook() {
  for (std::string_view name : catalogue::knownBuiltinNames()) add(name);
}

bool NameBook::add(std::string_view name) {
  if (name.empty() || !isWord(name) || !sjis::representable(name)) return false;
  std::string sjisName = sjis::fromUtf8(name);
  // The position in this string is the index into variables_: '#' is 0, '@' is 1 and '%' is 2.
  std::string_view sigils = "#@%";
  if (name[0] == '$') {
    if (name.find('@') == std::string_view::npos) return false;
    // The first name under a hash stays; adding it again changes nothing and still returns true.
    functions_.try_emplace(crc32(sjisName), name);
  } else if (size_t scope = sigils.find(name[0]); scope != std::string_view::npos) {
    // The search skips the first character, which may itself be '@': "@flag" is refused,
    // "@flag@GLOBAL" passes.
    if (name.find('@', 1) == std::string_view::npos) return false;  // not a full name
    variables_[scope].try_emplace(crc32(sjisName), name);
  } else if (name[0] == '_') {
    return false;  // locals are written by slot
  } else {
    builtins_.try_emplace(builtinKey(sjisName), name);
  }
  return true;
}

int NameBook::addLines(std::string_view text) {
  int rejected = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    line = line.substr(0, line.find(';'));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    if (!line.empty() && !add(line)) ++rejected;
  }
  return rejected;
}

const std::string* NameBook::variable(uint8_t scope, uint32_t id) const {
  return scope < 3 ? find(variables_[scope], id) : nullptr;
}

}  // namespace sorven::svasm
