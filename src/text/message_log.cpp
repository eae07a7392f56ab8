/*
 * Keeps records as raw bytes and works out every page question by walking them, with no index
 * beside the array. Appending writes at the end. Backward walks follow the trailing lengths
 * through `before`, while `at` and `after` parse forwards from a record's start. Positions and
 * views into the log hold only until the next append, assign or clear.
 */
#include "text/message_log.h"

#include <algorithm>
#include <cstring>

namespace sorven::text {

void MessageLog::assign(std::span<const uint8_t> bytes) {
  bytes_.fill(0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), bytes_.size()), bytes_.begin());
}

void MessageLog::appendText(std::string_view text) { append({}, text); }

void MessageLog::appendControl(std::string_view control) { append("\\", control); }

void MessageLog::append(std::string_view head, std::string_view body) {
  const size_t length = head.size() + body.size() + 3;
  if (length > static_cast<size_t>(kEnd)) return;  // never a record: pending text is far shorter
  // The move comes first, since the new record is written over the tail it frees. A "w" control
  // takes 1 + 1 + 3 = 5 bytes: backslash, w, 0, 5, 0.
  std::memmove(bytes_.data(), bytes_.data() + length, kEnd - length);
  uint8_t* record = bytes_.data() + kEnd - length;
  // An empty view may hold no pointer at all, which memcpy must not see.
  if (!head.empty()) std::memcpy(record, head.data(), head.size());
  if (!body.empty()) std::memcpy(record + head.size(), body.data(), body.size());
  record[length - 3] = 0;
  record[length - 2] = static_cast<uint8_t>(length & 0xFF);
  record[length - 1] = static_cast<uint8_t>(length >> 8);
}

std::optional<MessageLog::Record> MessageLog::at(int32_t pos) const {
  if (pos < 0 || pos >= kEnd) return std::nullopt;
  const auto* start = reinterpret_cast<const char*>(bytes_.data() + pos);
  const size_t text = strnlen(start, kEnd - pos);
  const size_t length = text + 3;
  // The bounds test must precede the reads of the two length bytes. Text with no NUL before the
  // end fails it, and zero space fails the comparison, as 0 is not 3.
  if (pos + length > static_cast<size_t>(kEnd) ||
      (bytes_[pos + text + 1] | bytes_[pos + text + 2] << 8) != static_cast<int>(length))
    return std::nullopt;
  if (text > 0 && start[0] == '\\') return Record{true, std::string_view(start + 1, text - 1)};
  return Record{false, std::string_view(start, text)};
}

std::optional<int32_t> MessageLog::before(int32_t pos) const {
  if (pos < 2 || pos > kEnd) return std::nullopt;
  const int32_t length = bytes_[pos - 2] | bytes_[pos - 1] << 8;
  // Zero space gives a length under 3. A length above `pos` belongs to a record whose beginning
  // has already been shifted out.
  if (length < 3 || length > pos) return std::nullopt;
  return pos - length;
}

int32_t MessageLog::after(int32_t pos) const {
  std::optional<Record> record = at(pos);
  if (!record) return kEnd;
  return pos + static_cast<int32_t>(record->body.size()) + (record->control ? 4 : 3);
}

bool MessageLog::isControl(int32_t pos, char letter) const {
  std::optional<Record> record = at(pos);
  return record && record->control && record->body.size() == 1 && record->body[0] == letter;
}

bool MessageLog::startsPage(int32_t pos, PageRule rule) const {
  if (isControl(pos, 'w')) return true;
  if (rule != PageRule::Paragraph || !isControl(pos, 'n')) return false;
  std::optional<int32_t> previous = before(pos);
  return previous && (isControl(*previous, 'p') || isControl(*previous, 'n'));
}

int32_t MessageLog::previousPage(int32_t from, PageRule rule) const {
  // From inside the log, page starts are passed over until a text or "p" record is seen, so a "w"
  // directly before an "n" at `from` is not taken for an earlier page.
  bool contentPassed = from == kEnd;
  for (std::optional<int32_t> pos = before(from); pos; pos = before(*pos)) {
    if (contentPassed && startsPage(*pos, rule)) return *pos;
    std::optional<Record> record = at(*pos);
    if (record && (!record->control || (record->body.size() == 1 && record->body[0] == 'p'))) contentPassed = true;
  }
  return from;
}

int32_t MessageLog::nextPage(int32_t from, PageRule rule) const {
  int32_t pos = after(from);
  while (pos < kEnd && !startsPage(pos, rule)) pos = after(pos);
  if (pos >= kEnd) return from;
  int32_t last = pos;
  for (; pos < kEnd; pos = after(pos)) {
    std::optional<Record> record = at(pos);
    // Moves on through the controls leading into the page: for "w", "n", text, the result is the
    // position of "n".
    if (!record || !record->control || isControl(pos, 'p')) break;
    last = pos;
  }
  return last;
}

int32_t MessageLog::pageCount(PageRule rule) const {
  int32_t count = 0;
  for (int32_t pos = kEnd, next; (next = previousPage(pos, rule)) != pos; pos = next) ++count;
  return count;
}

}  // namespace sorven::text
