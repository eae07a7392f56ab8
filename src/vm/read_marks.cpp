/*
 * Keeps the read-mark tables in a list, looks them up by folded name and converts them to and from
 * a flat file of records.
 */
#include "vm/read_marks.h"

#include <algorithm>
#include <cstring>

#include "common/little_endian.h"
#include "common/sjis.h"

namespace sorven::vm {
namespace {

constexpr size_t kNameSize = 128;
// 128 name bytes, two 32-bit words (bitmap size, count) and 12 reserved bytes.
constexpr size_t kRecordHeader = 148;

}  // namespace

ReadMarkTable* ReadMarks::find(const std::string& name) {
  for (auto& t : tables_)
    if (sjis::equalsFolded(t->name, name)) return t.get();
  return nullptr;
}

ReadMarkTable* ReadMarks::open(const std::string& name, uint32_t count) {
  auto it = std::find_if(tables_.begin(), tables_.end(),
                         [&](const auto& t) { return sjis::equalsFolded(t->name, name); });
  if (it != tables_.end()) {
    if (count != 0 && (*it)->count == count) return it->get();
    // Erasing frees the table, so pointers to it from earlier calls become invalid.
    tables_.erase(it);
  }
  if (count == 0) return nullptr;
  auto table = std::make_unique<ReadMarkTable>();
  table->name = name;
  table->count = count;
  // A count of 10 gives 17 / 8 = 2 bytes plus 16 spare ones, 18 in all.
  table->bitmap.assign((static_cast<size_t>(count) + 7) / 8 + 16, 0);
  tables_.push_front(std::move(table));
  return tables_.front().get();
}

void ReadMarks::readFile(std::span<const uint8_t> file) {
  size_t pos = 0;
  while (file.size() - pos >= kRecordHeader) {
    uint32_t size = loadLe32(file, pos + 128);
    // Subtracting on this side keeps a huge size from wrapping around the check; the loop
    // condition ensures that the header fits.
    if (size > file.size() - pos - kRecordHeader) break;
    auto table = std::make_unique<ReadMarkTable>();
    const char* name = reinterpret_cast<const char*>(file.data() + pos);
    table->name.assign(name, strnlen(name, kNameSize - 1));
    table->count = loadLe32(file, pos + 132);
    table->bitmap.assign(file.begin() + pos + kRecordHeader, file.begin() + pos + kRecordHeader + size);
    // A name that occurs twice stays twice; the later record ends up nearer the front and is the
    // one find() returns.
    tables_.push_front(std::move(table));
    pos += kRecordHeader + size;
  }
}

std::vector<uint8_t> ReadMarks::writeFile() const {
  std::vector<uint8_t> out;
  for (const auto& t : tables_) {
    size_t start = out.size();
    out.resize(start + kNameSize, 0);
    std::copy_n(t->name.begin(), std::min(t->name.size(), kNameSize - 1), out.begin() + start);
    appendLe32(out, static_cast<uint32_t>(t->bitmap.size()));
    appendLe32(out, t->count);
    out.resize(out.size() + 12, 0);
    out.insert(out.end(), t->bitmap.begin(), t->bitmap.end());
  }
  return out;
}

}  // namespace sorven::vm
