/*
 * Caches decoded pictures by file name in a list ordered from most to least recently used. A hit
 * moves its entry to the front, and trimming drops entries from the back until the estimated total
 * fits the capacity.
 */
#include "graphics/picture_cache.h"

#include <fstream>
#include <sstream>

#include "common/sjis.h"

namespace sorven::graphics {

uint64_t sizeEstimate(const Page& page) {
  return uint64_t{page.byteSize()} + 632 + (page.is8bit() ? 1024 : 0);
}

// Half of the free memory, held between 16 MiB and 256 MiB: 100 MiB free gives 50 MiB.
uint64_t capacityForFreeMemory(uint64_t freeBytes) {
  if (freeBytes <= 33554431) return 16777216;
  if (freeBytes > 536870913) return 268435456;
  return freeBytes / 2;
}

std::optional<uint64_t> freePhysicalMemory(const char* meminfoPath) {
  std::ifstream in(meminfoPath);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key, unit;
    uint64_t value = 0;
    if (fields >> key >> value && key == "MemAvailable:") {
      fields >> unit;
      return unit == "kB" ? value * 1024 : value;
    }
  }
  return std::nullopt;
}

uint64_t defaultCacheCapacity() {
  // With no reading, 1 GiB is assumed, which gives the 256 MiB ceiling.
  return capacityForFreeMemory(freePhysicalMemory().value_or(uint64_t{1} << 30));
}

std::list<PictureCache::Entry>::iterator PictureCache::locate(std::string_view fileName) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (sjis::equalsFolded(it->fileName, fileName)) return it;
  return entries_.end();
}

// Unlike lookup, this leaves the order and the counters alone.
const PictureCache::Entry* PictureCache::peek(std::string_view fileName) const {
  for (const Entry& entry : entries_)
    if (sjis::equalsFolded(entry.fileName, fileName)) return &entry;
  return nullptr;
}

std::shared_ptr<const Page> PictureCache::lookup(std::string_view fileName) {
  ++lookups_;
  auto it = locate(fileName);
  if (it == entries_.end()) return nullptr;
  ++hits_;
  // splice relinks the node without copying the entry. The returned shared pointer keeps the page
  // alive even if it is evicted later.
  entries_.splice(entries_.begin(), entries_, it);
  return entries_.front().page;
}

void PictureCache::insert(std::string_view fileName, std::string_view extension, const Page& page) {
  if (capacity_ == 0) return;
  // An older entry of the same name goes first, so its size is not counted twice.
  auto old = locate(fileName);
  if (old != entries_.end()) {
    total_ -= old->size;
    entries_.erase(old);
  }
  std::shared_ptr<Page> copy = copyPage(page);
  copy->keep = 1;
  uint64_t size = sizeEstimate(*copy);
  entries_.push_front(Entry{std::string(fileName), std::string(extension), std::move(copy), size});
  total_ += size;
  // A picture larger than the whole capacity pushes out the others and then itself.
  trim();
}

void PictureCache::trim() {
  while (total_ > capacity_ && !entries_.empty()) {
    total_ -= entries_.back().size;
    entries_.pop_back();
  }
}

void PictureCache::clear() {
  entries_.clear();
  total_ = 0;
}

void PictureCache::setCapacity(uint64_t capacity) {
  capacity_ = capacity;
  trim();
}

}  // namespace sorven::graphics
