#pragma once
// Comma-separated text files as scripts read them, and the field rules shared with the string
// built-ins. Everything is Shift-JIS bytes.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorven::vm {

// Cuts the line at the first ";" or "//" (walking by characters).
std::string_view withoutComment(std::string_view line);
// Drops blanks (space, tab, line-break bytes) at both ends.
std::string_view trimBlanks(std::string_view text);
// The fields between commas, each trimmed and with one pair of enclosing double quotes removed.
std::vector<std::string> splitFields(std::string_view text);

class TextFileReader {
 public:
  // Longer lines are read in pieces of this many bytes, as a fixed line buffer would.
  static constexpr size_t kLineLimit = 2047;

  explicit TextFileReader(std::string bytes) : bytes_(std::move(bytes)) {}

  // The next field of the current line, going on to the next line with content; none at the end.
  std::optional<std::string> nextField();
  // The next line with content once comments and blanks are gone; "" at the end.
  std::string nextContentLine();
  // The next line that is not only a comment, its comment cut off; "" at the end.
  std::string nextUncommentedLine();

 private:
  std::optional<std::string> rawLine();

  std::string bytes_;
  size_t pos_ = 0;
  std::deque<std::string> pendingFields_;
};

}  // namespace sorven::vm
