#pragma once
// Read marks: one bit per text line of an object, kept per object name across runs in
// savedata\sorven_readmark.svd.

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sorven::vm {

struct ReadMarkTable {
  std::string name;  // normalised object name
  uint32_t count = 0;
  std::vector<uint8_t> bitmap;  // (count + 7) / 8 + 16 bytes

  // Sets bit `line` and tells whether it was set before. Lines beyond the bitmap are never read.
  bool mark(uint32_t line) {
    size_t byte = line / 8;
    if (byte >= bitmap.size()) return false;
    uint8_t bit = static_cast<uint8_t>(1u << (line % 8));
    bool was = bitmap[byte] & bit;
    bitmap[byte] |= bit;
    return was;
  }
};

class ReadMarks {
 public:
  // The table for an object, kept when the count still matches, replaced when not, dropped for
  // a count of 0 (Part of loading every object).
  ReadMarkTable* open(const std::string& name, uint32_t count);
  ReadMarkTable* find(const std::string& name);

  // The file: records of a 128-byte name, size, count, 12 reserved bytes and the bitmap. Complete
  // records are added newest first; the first short record ends the reading.
  void readFile(std::span<const uint8_t> file);
  std::vector<uint8_t> writeFile() const;

  bool empty() const { return tables_.empty(); }
  void clear() { tables_.clear(); }
  size_t size() const { return tables_.size(); }

 private:
  std::list<std::unique_ptr<ReadMarkTable>> tables_;  // newest first; tables never move
};

}  // namespace sorven::vm
