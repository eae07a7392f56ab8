/*
 * Splits source lines into tokens and converts literals, hashes and the names of types, steps and
 * unary operators to and from text. tokenizeLine() walks a line once and hands each opening quote
 * to readString(), which converts plain text to Shift-JIS run by run and lets \x bytes past the
 * conversion. In the other direction quoteBytes() and formatFloatBits() write text that
 * readString() and parseFloatBits() turn back into the same bytes or bits. Nothing is remembered
 * between calls.
 */
#include "svasm/syntax.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/sjis.h"

namespace sorven::svasm {
namespace {

// In this table and the two below, an entry's position is the number that the lookup functions
// exchange for the name, so reordering entries changes what existing numbers mean.
constexpr std::array<std::string_view, 6> kTypeNames = {"int",      "float",      "string",
                                                        "intarray", "floatarray", "stringarray"};
constexpr std::array<std::string_view, 5> kStepNames = {"", "pre++", "pre--", "post++", "post--"};
constexpr std::array<std::string_view, 4> kUnaryNames = {"", "neg", "not", "bnot"};

template <size_t N>
std::optional<uint8_t> indexOf(const std::array<std::string_view, N>& names, std::string_view name) {
  // Empty entries are skipped, so an empty name gives no match instead of number 0.
  for (size_t i = 0; i < N; ++i)
    if (!names[i].empty() && names[i] == name) return static_cast<uint8_t>(i);
  return std::nullopt;
}

// Must exclude each character that tokenizeLine() treats specially. Its last branch relies on this
// to consume at least one character; otherwise its loop would stand still.
bool isWordChar(char c) {
  return !(c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '"' || c == '[' || c == ']' || c == ';');
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Converts a run of UTF-8 text of a literal into Shift-JIS.
bool appendConverted(std::string_view utf8, std::string& out, std::string& error) {
  if (utf8.empty()) return true;
  if (!sjis::representable(utf8)) {
    error = "string literal holds a character that has no Shift-JIS form";
    return false;
  }
  out += sjis::fromUtf8(utf8);
  return true;
}

// Reads the literal starting at the quote `line[pos]`; leaves pos after the closing quote.
bool readString(std::string_view line, size_t& pos, std::string& out, std::string& error) {
  std::string run;
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return appendConverted(run, out, error);
    }
    if (c != '\\') {
      run += c;
      continue;
    }
    // A backslash at the very end of the line leaves the loop and is reported as an unterminated
    // literal.
    if (++pos >= line.size()) break;
    char escaped = line[pos];
    switch (escaped) {
      case '\\':
        run += '\\';
        continue;
      case '"':
        run += '"';
        continue;
      case 'n':
        run += '\n';
        continue;
      case 'r':
        run += '\r';
        continue;
      case 't':
        run += '\t';
        continue;
      case 'x': {
        int high = pos + 1 < line.size() ? hexDigit(line[pos + 1]) : -1;
        int low = pos + 2 < line.size() ? hexDigit(line[pos + 2]) : -1;
        if (high < 0 || low < 0) {
          error = "\\x needs two hexadecimal digits";
          return false;
        }
        // The text gathered so far is converted before the raw byte is appended, which keeps the
        // order. In "ab\x81c", "ab" is converted, byte 0x81 is added as it is, and "c" starts a
        // new run.
        if (!appendConverted(run, out, error)) return false;
        run.clear();
        out += static_cast<char>(high << 4 | low);
        pos += 2;
        continue;
      }
      default:
        error = std::string("unknown escape \\") + escaped;
        return false;
    }
  }
  error = "unterminated string literal";
  return false;
}

void appendHexEscape(std::string& out, uint8_t byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
  out += buffer;
}

// The UTF-8 form of one Shift-JIS character if it converts back to the same bytes.
std::optional<std::string> convertsBothWays(std::string_view sjisChar) {
  std::string utf8 = sjis::toUtf8(sjisChar);
  // Comparing the bytes after the round trip rejects characters that decode but would be encoded
  // differently.
  if (!sjis::representable(utf8) || sjis::fromUtf8(utf8) != sjisChar) return std::nullopt;
  return utf8;
}

}  // namespace

// Appends to `tokens` without clearing it. After a malformed literal, the tokens read before it
// are still there.
bool tokenizeLine(std::string_view line, std::vector<Token>& tokens, std::string& error) {
  for (size_t pos = 0; pos < line.size();) {
    char c = line[pos];
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++pos;
    } else if (c == ',' || c == '[' || c == ']') {
      tokens.push_back({c == ',' ? Token::Comma : c == '[' ? Token::Open : Token::Close, std::string(1, c)});
      ++pos;
    } else if (c == '"') {
      Token token{Token::String, {}};
      if (!readString(line, pos, token.text, error)) return false;
      tokens.push_back(std::move(token));
    } else {
      size_t start = pos;
      while (pos < line.size() && isWordChar(line[pos])) ++pos;
      tokens.push_back({Token::Word, std::string(line.substr(start, pos - start))});
    }
  }
  return true;
}

std::optional<int64_t> parseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" is too short for this branch, is read as decimal and fails at the 'x'. "-0x10"
  // loses its sign and prefix and gives -16.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be used up, and the magnitude may not exceed 2^40, so the negation below
  // cannot overflow. A second sign fails too, since from_chars takes none for an unsigned value.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > (1ull << 40))
    return std::nullopt;
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

std::string quoteBytes(std::span<const uint8_t> bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t byte = bytes[i];
    // Pairs are tried before single bytes because the second byte of a Shift-JIS character can be
    // 0x5C, the backslash, which would otherwise be escaped by itself. If the pair does not
    // convert both ways, only the first byte is written now and the next one is examined
    // separately.
    if (sjis::isLeadByte(byte) && i + 1 < bytes.size()) {
      char pair[2] = {static_cast<char>(byte), static_cast<char>(bytes[i + 1])};
      if (auto utf8 = convertsBothWays(std::string_view(pair, 2))) {
        out += *utf8;
        ++i;
        continue;
      }
    }
    switch (byte) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    char single = static_cast<char>(byte);
    std::optional<std::string> utf8;
    // Only printable ASCII and the half-width katakana range are tried as single characters. Other
    // bytes are escaped: 0x07 becomes \x07.
    if ((byte >= 0x20 && byte < 0x7F) || (byte >= 0xA1 && byte <= 0xDF))
      utf8 = convertsBothWays(std::string_view(&single, 1));
    if (utf8) {
      out += *utf8;
    } else {
      appendHexEscape(out, byte);
    }
  }
  return out + "\"";
}

std::string formatFloatBits(uint32_t bits) {
  float value = std::bit_cast<float>(bits);
  // Many bit patterns are NaN, and writing the bits keeps the exact one. Infinity comes out as
  // 0x7F800000.
  if (!std::isfinite(value)) return hex32(bits);
  char buffer[48];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, end);
  // Bits 0x3F800000 give "1" from to_chars and become "1.0"; "1e+20" already has an exponent and
  // stays.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::optional<uint32_t> parseFloatBits(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) {
    auto bits = parseInteger(text);
    // parseInteger() accepts values up to 2^40, so the 32-bit limit is checked here. The prefix
    // test above leaves no room for a sign, so the value is not negative.
    if (!bits || *bits > 0xFFFFFFFFll) return std::nullopt;
    return static_cast<uint32_t>(*bits);
  }
  // from_chars does not accept a leading '+'.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  float value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return std::bit_cast<uint32_t>(value);
}

std::string_view typeName(uint8_t type) { return type < kTypeNames.size() ? kTypeNames[type] : ""; }
std::optional<uint8_t> typeByName(std::string_view name) { return indexOf(kTypeNames, name); }
std::string_view stepName(uint8_t step) { return step < kStepNames.size() ? kStepNames[step] : ""; }
std::optional<uint8_t> stepByName(std::string_view name) { return indexOf(kStepNames, name); }
std::string_view unaryName(uint8_t unary) { return unary < kUnaryNames.size() ? kUnaryNames[unary] : ""; }
std::optional<uint8_t> unaryByName(std::string_view name) { return indexOf(kUnaryNames, name); }

std::string hex32(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", value);
  return buffer;
}

}  // namespace sorven::svasm
