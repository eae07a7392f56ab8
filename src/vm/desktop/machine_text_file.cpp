/*
 * Reads Shift-JIS text held in memory as comma-separated fields or as whole lines. rawLine alone
 * moves the read position, and the three public reads filter what it returns. Fields of a line
 * already read wait in a queue; the two line reads empty it, so switching from fields to lines
 * drops the rest of that line.
 */
#include "vm/desktop/machine_text_file.h"

#include "common/sjis.h"

namespace sorven::vm {

std::string_view withoutComment(std::string_view line) {
  for (size_t pos = 0; pos < line.size(); pos += sjis::charLength(line, pos)) {
    if (line[pos] == ';' || line.substr(pos, 2) == "//") return line.substr(0, pos);
  }
  return line;
}

std::string_view trimBlanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string> splitFields(std::string_view text) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Goes on until pos reaches the end, so that the final field is stored too: "a,,b" gives three
  // fields, "a," gives two, and empty text gives one empty field.
  for (size_t pos = 0;; pos += sjis::charLength(text, pos)) {
    if (pos < text.size() && text[pos] != ',') continue;
    std::string_view field = trimBlanks(text.substr(start, pos - start));
    // Trimming came first, so blanks inside the quotes survive; the size test leaves a lone quote
    // as it is.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
    fields.emplace_back(field);
    if (pos >= text.size()) break;
    start = pos + 1;
  }
  return fields;
}

std::optional<std::string> TextFileReader::rawLine() {
  if (pos_ >= bytes_.size()) return std::nullopt;
  size_t limit = std::min(bytes_.size(), pos_ + kLineLimit);
  size_t end = bytes_.find('\n', pos_);
  // With no newline left, end is npos and fails the same test as a newline too far away: 3000 such
  // bytes come as 2047, then 953.
  size_t next = end < limit ? end + 1 : limit;
  std::string line = bytes_.substr(pos_, (end < limit ? end : limit) - pos_);
  pos_ = next;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> TextFileReader::nextField() {
  while (pendingFields_.empty()) {
    std::optional<std::string> line = rawLine();
    if (!line) return std::nullopt;
    std::string_view content = trimBlanks(withoutComment(*line));
    if (content.empty()) continue;
    for (std::string& field : splitFields(content)) pendingFields_.push_back(std::move(field));
  }
  std::string field = std::move(pendingFields_.front());
  pendingFields_.pop_front();
  return field;
}

std::string TextFileReader::nextContentLine() {
  pendingFields_.clear();
  while (std::optional<std::string> line = rawLine()) {
    std::string_view content = trimBlanks(withoutComment(*line));
    if (!content.empty()) return std::string(content);
  }
  return {};
}

std::string TextFileReader::nextUncommentedLine() {
  pendingFields_.clear();
  while (std::optional<std::string> line = rawLine()) {
    std::string_view kept = withoutComment(*line);
    // A blank line without a comment is returned, so "" alone does not mean the end.
    bool onlyComment = kept.size() < line->size() && trimBlanks(kept).empty();
    if (!onlyComment) return std::string(kept);
  }
  return {};
}

}  // namespace sorven::vm
