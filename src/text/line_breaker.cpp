/*
 * Cuts one display line off the front of Shift-JIS text. Characters are placed while their
 * advances fit; then the last one or two may be pushed back to the next line to satisfy the two
 * lists. Brackets passed on the way set or end the hanging indent. The caller keeps the pending
 * text and the indent between calls and passes both in again for the next line.
 */
#include "text/line_breaker.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "common/sjis.h"
#include "text/font_record.h"

namespace sorven::text {

namespace {

constexpr std::string_view kIdeographicSpace = "\x81\x40";  // "　"
constexpr std::string_view kOpenSpeech = "\x81\x75";        // 「
constexpr std::string_view kCloseSpeech = "\x81\x76";       // 」
constexpr std::string_view kOpenParen = "\x81\x69";         // （
constexpr std::string_view kCloseParen = "\x81\x6a";        // ）
constexpr std::string_view kOpenQuote = "\x81\x77";         // 『
constexpr std::string_view kCloseQuote = "\x81\x78";        // 』

// An empty string is found in every list, hence the first test.
bool inList(const std::string& list, std::string_view ch) { return !ch.empty() && list.find(ch) != std::string::npos; }

void stripLeading(std::string& text, std::string_view what) {
  while (text.compare(0, what.size(), what) == 0) text.erase(0, what.size());
}

// The sum already includes the bracket, so later lines start behind it: a 「 of advance 24 that
// comes first, with offset 0, gives indent 24.
void hangIndent(std::string_view ch, int flags, const KinsokuRules& rules, int64_t sum, int32_t& indent) {
  const bool inner = flags & kInnerBrackets;
  if (ch == kOpenSpeech || (inner && (ch == kOpenParen || ch == kOpenQuote)))
    indent = rules.spaceIndent ? static_cast<int32_t>(std::clamp<int64_t>(rules.indentOffset + sum, INT32_MIN, INT32_MAX))
                               : 0;
  else if (ch == kCloseSpeech || (inner && (ch == kCloseParen || ch == kCloseQuote)))
    indent = 0;
}

}  // namespace

std::string defaultLineStartList() {
  return sjis::fromUtf8(
      "ー、。，．」』）？！ぁぃぅぇぉっゃゅょゎァィゥェォャュョヮヵヶ゛゜ゝゞヽヾ〟・…：；‐】〕］｝〉》");
}

std::string defaultLineEndList() { return sjis::fromUtf8("「『（【‘“〔［｛〈《"); }

std::string breakLine(std::string& pending, const LineRoom& line, const KinsokuRules& rules, int flags,
                      int32_t& indent, const std::function<int32_t(uint16_t)>& advance) {
  // The indent already makes the gap, so spaces typed there for the same purpose would double it.
  if (rules.spaceIndent && indent != 0 && line.atIndentedStart) {
    stripLeading(pending, kIdeographicSpace);
    stripLeading(pending, " ");
    stripLeading(pending, kIdeographicSpace);
  }
  std::vector<size_t> starts;  // where each placed character starts in `pending`
  std::vector<int64_t> sums;   // the advance up to and with each placed character
  const int32_t indentBefore = indent;
  size_t pos = 0;
  int64_t sum = 0;
  bool fits = true;
  // Type 2 with width 12 and room 480 gives 480 - 48 = 432; past that, the line ends at the first
  // place both lists allow.
  const int64_t earlyRoom = line.room - int64_t{rules.type} * 2 * line.width;
  auto placed = [&](size_t i) {
    size_t end = i + 1 < starts.size() ? starts[i + 1] : pos;
    return std::string_view(pending).substr(starts[i], end - starts[i]);
  };
  while (pos < pending.size()) {
    const size_t length = sjis::charLength(pending, pos);
    const std::string_view ch = std::string_view(pending).substr(pos, length);
    const int64_t next = sum + advance(characterCode(pending, pos));
    if (rules.type >= 2 && !starts.empty() && next > earlyRoom && !inList(rules.lineEnd, placed(starts.size() - 1)) &&
        !inList(rules.lineStart, ch))
      break;
    // An early break above leaves `fits` true, so the pushing back below applies to real overflow
    // alone.
    if (next > line.room && !(starts.empty() && line.atLineStart)) {
      fits = false;
      break;
    }
    starts.push_back(pos);
    sums.push_back(next);
    pos += length;
    sum = next;
    hangIndent(ch, flags, rules, sum, indent);
  }
  if (!fits && starts.size() >= 2) {
    const std::string_view current = std::string_view(pending).substr(pos, sjis::charLength(pending, pos));
    const std::string_view p = placed(starts.size() - 1), q = placed(starts.size() - 2);
    size_t keep = starts.size();
    // Type 0 gives up one character at most: when 。 does not fit, the character before it moves
    // down too and starts the next line in its place.
    if (rules.type == 0) {
      if ((inList(rules.lineEnd, p) || inList(rules.lineStart, current)) && !inList(rules.lineEnd, q)) keep -= 1;
    } else {
      // Two go when the last but one may not end a line, since dropping one would leave it at the
      // end.
      if (sum + 2 * int64_t{line.width} > line.room && !inList(rules.lineStart, p))
        keep -= inList(rules.lineEnd, q) && starts.size() >= 3 ? 2 : 1;
    }
    if (keep < starts.size()) {
      // The indent is what the characters that stay set.
      indent = indentBefore;
      for (size_t i = 0; i < keep; ++i) hangIndent(placed(i), flags, rules, sums[i], indent);
      pos = starts[keep];
    }
  }
  std::string taken = pending.substr(0, pos);
  pending.erase(0, pos);
  return taken;
}

std::string replaceLayoutMarks(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  // Stepping by bytes would also hit 0x7C as a trail byte, as in 0x81 0x7C, and split that
  // character.
  for (size_t pos = 0; pos < line.size();) {
    const size_t length = sjis::charLength(line, pos);
    const std::string_view ch = line.substr(pos, length);
    if (ch == "|") out += ' ';
    else if (ch == "\x81\xf1") out += kIdeographicSpace;  // ‰
    else out += ch;
    pos += length;
  }
  return out;
}

}  // namespace sorven::text
