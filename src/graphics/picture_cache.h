#pragma once
// Recently loaded pictures, least recently used first out, up to a capacity in bytes sized from
// free memory. Entries are shared so that a page handed out stays valid after its entry leaves.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/page.h"

namespace sorven::graphics {

// Bytes an entry counts for: the pixels, the header and, for 8-bit pages, the colour table.
uint64_t sizeEstimate(const Page& page);
// Capacity for the free physical memory: at most 32 MiB free gives 16 MiB, more than 512 MiB
// gives 256 MiB, otherwise half of it.
uint64_t capacityForFreeMemory(uint64_t freeBytes);
// "MemAvailable" of /proc/meminfo (or of the given file), in bytes.
std::optional<uint64_t> freePhysicalMemory(const char* meminfoPath = "/proc/meminfo");
// The start-up capacity; 1 GiB is assumed when free memory cannot be read.
uint64_t defaultCacheCapacity();

class PictureCache {
 public:
  explicit PictureCache(uint64_t capacity) : capacity_(capacity) {}

  struct Entry {
    std::string fileName;   // without folder and extension
    std::string extension;  // with its dot
    std::shared_ptr<const Page> page;
    uint64_t size = 0;
  };

  // Counts a lookup (and a hit) and makes a found entry the most recently used.
  std::shared_ptr<const Page> lookup(std::string_view fileName);
  // Finds an entry without counting or reordering.
  const Entry* peek(std::string_view fileName) const;
  // Stores a copy of the page; entries leave from the least recently used end while the total
  // exceeds the capacity, so a page larger than the capacity does not stay.
  void insert(std::string_view fileName, std::string_view extension, const Page& page);
  void clear();

  void setCapacity(uint64_t capacity);
  uint64_t capacity() const { return capacity_; }
  uint64_t totalSize() const { return total_; }
  size_t entryCount() const { return entries_.size(); }
  int hitRate() const { return lookups_ == 0 ? 0 : static_cast<int>(hits_ * 100 / lookups_); }

 private:
  void trim();
  std::list<Entry>::iterator locate(std::string_view fileName);

  std::list<Entry> entries_;  // most recently used first
  uint64_t capacity_;
  uint64_t total_ = 0;
  uint64_t lookups_ = 0, hits_ = 0;
};

}  // namespace sorven::graphics
