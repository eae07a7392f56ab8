#pragma once
// The message log behind the backlog: exactly 40,000 bytes of records, the newest at the end.
// Appending moves everything towards the front by the record's length, so the oldest records
// fall off. Each record ends with its own total length (16-bit little-endian), so the log is
// walked backwards from its end; zero space at the front that no record has reached ends a walk.
//
//   text record     the text, NUL, length            length = text + 3
//   control record  '\', the control string, NUL, length   length = string + 4
//
// A position is the offset of a record's first byte; kEnd (40,000) is the end of the log.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sorven::text {

// Where pages start: at every clear ("w"), or also at an "n" directly after a "p" or an "n".
enum class PageRule { Clear, Paragraph };

class MessageLog {
 public:
  static constexpr int32_t kEnd = 40'000;

  void appendText(std::string_view text);
  void appendControl(std::string_view control);
  void clear() { bytes_.fill(0); }
  // The log as a save holds it, byte for byte (the rest zero when `bytes` is shorter).
  void assign(std::span<const uint8_t> bytes);

  struct Record {
    bool control = false;
    std::string_view body;  // the text, or the control string without its backslash
  };
  // The record at `pos`, or nothing at the end and where no sound record starts.
  std::optional<Record> at(int32_t pos) const;
  // The start of the record before `pos`, or nothing at the front.
  std::optional<int32_t> before(int32_t pos) const;
  // The position after the record at `pos` (kEnd when there is none).
  int32_t after(int32_t pos) const;

  // Does a page start with the record at `pos`?
  bool startsPage(int32_t pos, PageRule rule) const;
  // The start of the page before `from` (kEnd: the last page's start); `from` when there is none.
  int32_t previousPage(int32_t from, PageRule rule) const;
  // The start of the page after `from`; `from` when there is none.
  int32_t nextPage(int32_t from, PageRule rule) const;
  int32_t pageCount(PageRule rule) const;

  const std::array<uint8_t, kEnd>& bytes() const { return bytes_; }

 private:
  void append(std::string_view head, std::string_view body);
  bool isControl(int32_t pos, char letter) const;

  std::array<uint8_t, kEnd> bytes_{};
};

}  // namespace sorven::text
