#pragma once
// Japanese line breaking (kinsoku) for the message console: takes one line off the pending text
// so that no line starts with a character of the line-start list (。, 」, small kana ...) or ends
// with one of the line-end list (「, （ ...), and keeps the hanging indent after an opening
// bracket. Characters are Shift-JIS; a list holds a character when it contains it as a substring.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sorven::text {

struct KinsokuRules {
  std::string lineStart;  // GYOUTOUKINSOKU: may not begin a line
  std::string lineEnd;    // GYOUMATUKINSOKU: may not end a line
  int32_t type = 0;       // KINSOKU_TYPE
  bool spaceIndent = true;     // SPACEINDENT
  int32_t indentOffset = 0;    // INDENTOFFSET
};
// The engine's lists, in Shift-JIS.
std::string defaultLineStartList();
std::string defaultLineEndList();

// Markers found on the text being laid out: a speech opens (1), closes (2), and its inner
// brackets （ ） 『 』 also set and end the hanging indent (4).
enum BreakFlag : int { kSpeechOpens = 1, kSpeechCloses = 2, kInnerBrackets = 4 };

struct LineRoom {
  int32_t room = 0;            // what is left on the line from the pen
  int32_t width = 0;           // the record's half-width character width
  bool atIndentedStart = false;  // the pen stands exactly at the indented line start
  bool atLineStart = false;      // the pen stands at the start of a line
};

// Moves one line from the front of `pending` to the result, measuring each character with
// `advance` (its 16-bit code). `indent` is the record's indent, changed by brackets. A line
// that starts a row takes its first character even when it is wider than the row, so that
// text always moves on.
std::string breakLine(std::string& pending, const LineRoom& line, const KinsokuRules& rules, int flags,
                      int32_t& indent, const std::function<int32_t(uint16_t)>& advance);

// "|" becomes a space and "‰" a full-width space, character by character.
std::string replaceLayoutMarks(std::string_view line);

}  // namespace sorven::text
