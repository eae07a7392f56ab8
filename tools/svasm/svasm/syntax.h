#pragma once
// Lexical pieces shared by the assembler and the disassembler, so that what one writes the other
// reads back: tokens of a source line, integer literals, string literals and the names of types,
// steps and unary operators in variable references.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorven::svasm {

struct Token {
  enum Kind { Word, String, Comma, Open, Close };
  Kind kind = Word;
  std::string text;  // a Word as written (UTF-8); a String already as Shift-JIS bytes, zero not added
};

// Splits one source line (without its line break) into tokens, dropping a ';' comment.
// String literals are UTF-8 stored as Shift-JIS; \xHH puts a raw byte. Returns false with a
// message on a malformed literal.
bool tokenizeLine(std::string_view line, std::vector<Token>& tokens, std::string& error);

// Decimal or 0x-hexadecimal, with an optional sign.
std::optional<int64_t> parseInteger(std::string_view text);

// A literal that tokenizes back to exactly these bytes (Shift-JIS shown as UTF-8 where it
// converts both ways, \xHH elsewhere).
std::string quoteBytes(std::span<const uint8_t> bytes);

// Float literal: the shortest decimal that reads back to the same bits, or 0x-hex bits when the
// value is not finite.
std::string formatFloatBits(uint32_t bits);
// Reads a float literal: a decimal number, or 0x-hexadecimal bits.
std::optional<uint32_t> parseFloatBits(std::string_view text);

// Names of value types 0-5 ("int" ... "stringarray"), of steps 1-4 and of unary operators 1-3.
std::string_view typeName(uint8_t type);  // empty beyond 5
std::optional<uint8_t> typeByName(std::string_view name);
std::string_view stepName(uint8_t step);  // empty for 0 and beyond 4
std::optional<uint8_t> stepByName(std::string_view name);
std::string_view unaryName(uint8_t unary);  // empty for 0
std::optional<uint8_t> unaryByName(std::string_view name);

std::string hex32(uint32_t value);  // "0x%08X"

}  // namespace sorven::svasm
