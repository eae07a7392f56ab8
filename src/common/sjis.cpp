/*
 * Folds, compares and converts CP932 text. The folding and comparing code walks by characters, so
 * a trail byte that happens to equal an ASCII letter is not mistaken for one. The conversions look
 * each character up in one shared set of tables, which is filled through iconv on first use and
 * only read after that. If iconv cannot open its converter, that first use throws out of the
 * conversion that caused it.
 */
#include <algorithm>
#include "common/sjis.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace sorven::sjis {
namespace {

// Lead byte of the full-width Latin letters. Their capitals have trail bytes 0x60-0x79 and their
// small letters 0x81-0x9A, so the two cases lie 0x21 apart.
constexpr uint8_t kFullWidthLead = 0x82;

// The full-width capital/small trail byte of the letter at `pos`, or 0 when none is there.
uint8_t fullWidthTrail(std::string_view text, size_t pos) {
  // Whatever follows 0x82 is returned, digits and kana included, so callers test the range
  // themselves.
  if (pos + 1 >= text.size() || static_cast<uint8_t>(text[pos]) != kFullWidthLead) return 0;
  return static_cast<uint8_t>(text[pos + 1]);
}

// The length is measured before `fold` runs and the walk goes on by it, so `fold` may change bytes
// in place but must not add or remove any.
template <typename Fold>
std::string mapByChar(std::string_view text, Fold fold) {
  std::string out(text);
  for (size_t pos = 0; pos < out.size();) {
    size_t length = charLength(out, pos);
    fold(out, pos, length);
    pos += length;
  }
  return out;
}

// Folded unsigned value of the byte at `pos` inside a character walk (see compareFolded).
struct FoldedCursor {
  std::string_view text;
  size_t pos = 0;
  // Set when `pos` stands on the trail byte of the character whose lead byte was just returned.
  bool secondHalf = false;

  int next() {
    // A zero byte ends the text just as its real end does. -1 is below every byte value, so a text
    // sorts before its own extensions.
    if (pos >= text.size() || text[pos] == '\0') return -1;
    uint8_t byte = static_cast<uint8_t>(text[pos]);
    if (secondHalf) {
      secondHalf = false;
      uint8_t lead = static_cast<uint8_t>(text[pos - 1]);
      ++pos;
      if (lead == kFullWidthLead && byte >= 0x60 && byte <= 0x79) return byte + 0x21;
      return byte;
    }
    ++pos;
    // A lead byte with nothing after it falls through and counts as a plain byte.
    if (isLeadByte(byte) && pos < text.size()) {
      secondHalf = true;
      return byte;
    }
    if (byte >= 'A' && byte <= 'Z') return byte + 0x20;
    return byte;
  }
};

// Tables: CP932 double-byte code (lead << 8 | trail) or single byte -> Unicode, and back.
struct Tables {
  std::array<char32_t, 256> single{};
  std::unordered_map<uint16_t, char32_t> doubleToUnicode;
  std::unordered_map<char32_t, uint16_t> unicodeToSjis;  // value < 0x100: single byte
};

// Decodes one character by itself. 0xFFFFFFFF, which is no code point, reports bytes that fail,
// are left over or do not give exactly one four-byte unit.
char32_t decodeWithIconv(iconv_t cd, const char* bytes, size_t length) {
  char in[2] = {bytes[0], length > 1 ? bytes[1] : '\0'};
  char out[8];
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = length, outLeft = sizeof out;
  // Returns the converter to its initial state, so that each character is decoded independently of
  // the one before.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
      outLeft != 4)
    return 0xFFFFFFFF;
  char32_t cp;
  std::memcpy(&cp, out, 4);
  return cp;
}

Tables buildTables() {
  // The byte order is named because plain UTF-32 output would begin with a byte order mark, and
  // the check for exactly four bytes would then fail.
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932 converter");
  Tables tables;
  for (int byte = 0; byte < 256; ++byte) {
    char c = static_cast<char>(byte);
    char32_t cp = isLeadByte(static_cast<uint8_t>(byte)) ? 0xFFFFFFFF : decodeWithIconv(cd, &c, 1);
    tables.single[byte] = cp == 0xFFFFFFFF ? U'\uFFFD' : cp;
    // Single bytes are entered before any pair, and try_emplace keeps the first entry, so they win
    // over a double-byte code for the same code point.
    if (cp != 0xFFFFFFFF) tables.unicodeToSjis.try_emplace(cp, static_cast<uint16_t>(byte));
  }
  // The NEC-selected IBM rows 0xED-0xEE come last, so that their code points encode as the
  // IBM extension rows 0xFA-0xFC, as Windows does.
  std::vector<int> leads;
  for (int lead = 0x81; lead <= 0xFC; ++lead)
    if (isLeadByte(static_cast<uint8_t>(lead)) && lead != 0xED && lead != 0xEE) leads.push_back(lead);
  leads.push_back(0xED);
  leads.push_back(0xEE);
  for (int lead : leads) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char32_t cp = decodeWithIconv(cd, pair, 2);
      // The loop tries trail bytes that form no character, such as 0x7F; those are skipped here.
      if (cp == 0xFFFFFFFF) continue;
      uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
      tables.doubleToUnicode.emplace(code, cp);
      // Several codes map to one code point (NEC and IBM duplicates): the first one wins.
      tables.unicodeToSjis.try_emplace(cp, code);
    }
  }
  iconv_close(cd);
  return tables;
}

const Tables& tables() {
  // Initialised once even when several threads arrive together. If building throws, the next call
  // tries again.
  static const Tables instance = buildTables();
  return instance;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+3042, for example, becomes E3 81 82.
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at `pos`; malformed input yields U+FFFD and advances one byte.
char32_t nextUtf8(std::string_view text, size_t& pos) {
  uint8_t byte = static_cast<uint8_t>(text[pos]);
  // The leading bits give the number of continuation bytes; -1 marks a stray continuation byte or
  // a value from 0xF8 up.
  int extra = byte < 0x80 ? 0 : (byte >> 5) == 6 ? 1 : (byte >> 4) == 14 ? 2 : (byte >> 3) == 30 ? 3 : -1;
  if (extra < 0 || pos + extra >= text.size()) {
    ++pos;
    return U'\uFFFD';
  }
  // Keeps the payload bits of the first byte: the mask is 0x1F, 0x0F or 0x07 for one, two or three
  // continuation bytes.
  char32_t cp = extra == 0 ? byte : byte & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    uint8_t cont = static_cast<uint8_t>(text[pos + i]);
    // Only the first byte is given up, so characters behind a broken sequence survive: E3 41 42
    // reads as U+FFFD, "A", "B".
    if ((cont & 0xC0) != 0x80) {
      ++pos;
      return U'\uFFFD';
    }
    cp = cp << 6 | (cont & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

}  // namespace

size_t charCount(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); pos += charLength(text, pos)) ++count;
  return count;
}

std::string toLower(std::string_view text) {
  return mapByChar(text, [](std::string& s, size_t pos, size_t length) {
    if (length == 1) {
      if (s[pos] >= 'A' && s[pos] <= 'Z') s[pos] = static_cast<char>(s[pos] + 0x20);
    } else if (uint8_t trail = fullWidthTrail(s, pos); trail >= 0x60 && trail <= 0x79) {
      // Full-width capital A, 82 60, becomes 82 81; the lead byte stays.
      s[pos + 1] = static_cast<char>(trail + 0x21);
    }
  });
}

std::string toUpper(std::string_view text) {
  return mapByChar(text, [](std::string& s, size_t pos, size_t length) {
    if (length == 1) {
      if (s[pos] >= 'a' && s[pos] <= 'z') s[pos] = static_cast<char>(s[pos] - 0x20);
    } else if (uint8_t trail = fullWidthTrail(s, pos); trail >= 0x81 && trail <= 0x9A) {
      s[pos + 1] = static_cast<char>(trail - 0x21);
    }
  });
}

int compareFolded(std::string_view a, std::string_view b, size_t limit) {
  // The cut may split a two-byte character; its lead byte then stands last and is compared alone.
  a = a.substr(0, limit), b = b.substr(0, limit);
  // An equal prefix of ASCII bytes other than zero folds equal and leaves no character open.
  size_t common = std::min(a.size(), b.size()), same = 0;
  while (same < common && a[same] == b[same] && static_cast<uint8_t>(a[same]) - 1u < 0x7Fu) ++same;
  FoldedCursor left{a, same}, right{b, same};
  for (;;) {
    // Capitals compare as small letters, so "_" (0x5F) sorts before "A" (folded to 0x61), although
    // the raw byte 0x41 is lower.
    int x = left.next(), y = right.next();
    if (x != y) return x < y ? -1 : 1;
    if (x < 0) return 0;
  }
}

std::string toUtf8(std::string_view sjisText) {
  const Tables& t = tables();
  std::string out;
  // Fits pairs that become three bytes. Half-width katakana grow from one byte to three, so the
  // string may still have to grow.
  out.reserve(sjisText.size() * 3 / 2);
  for (size_t pos = 0; pos < sjisText.size();) {
    uint8_t byte = static_cast<uint8_t>(sjisText[pos]);
    if (isLeadByte(byte) && pos + 1 < sjisText.size()) {
      uint16_t code = static_cast<uint16_t>(byte << 8 | static_cast<uint8_t>(sjisText[pos + 1]));
      auto it = t.doubleToUnicode.find(code);
      appendUtf8(out, it == t.doubleToUnicode.end() ? U'\uFFFD' : it->second);
      pos += 2;
    } else {
      appendUtf8(out, isLeadByte(byte) ? U'\uFFFD' : t.single[byte]);
      ++pos;
    }
  }
  return out;
}

std::string fromUtf8(std::string_view utf8Text) {
  const Tables& t = tables();
  std::string out;
  out.reserve(utf8Text.size());
  for (size_t pos = 0; pos < utf8Text.size();) {
    char32_t cp = nextUtf8(utf8Text, pos);
    auto it = t.unicodeToSjis.find(cp);
    if (it == t.unicodeToSjis.end()) {
      out += '?';
    } else if (it->second < 0x100) {
      out += static_cast<char>(it->second);
    } else {
      out += static_cast<char>(it->second >> 8);
      out += static_cast<char>(it->second & 0xFF);
    }
  }
  return out;
}

bool representable(std::string_view utf8Text) {
  // Malformed UTF-8 is read as U+FFFD, which has no CP932 form, so it makes the answer false;
  // empty text gives true.
  const Tables& t = tables();
  for (size_t pos = 0; pos < utf8Text.size();)
    if (!t.unicodeToSjis.contains(nextUtf8(utf8Text, pos))) return false;
  return true;
}

}  // namespace sorven::sjis
