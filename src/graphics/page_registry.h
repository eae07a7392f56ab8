#pragma once
// Every page a script can name lives here. Handles are opaque nonzero words made of a slot
// index and the slot's generation, so a handle kept after its page was released is recognised
// as stale instead of naming whatever page reuses the slot.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "graphics/page.h"

namespace sorven::graphics {

using PageHandle = uint32_t;

enum class ReleaseResult { Released, Kept, NoPage };

class PageRegistry {
 public:
  PageRegistry() = default;
  PageRegistry(const PageRegistry&) = delete;
  PageRegistry& operator=(const PageRegistry&) = delete;

  // A new page (8-bit pages with the grey colour table). Width must be >= 1 and height nonzero;
  // a negative height gives that many rows.
  PageHandle create(int32_t width, int32_t height, int32_t bpp, int32_t keep = 0, bool cleared = true);
  // Registers a page made elsewhere (by a loader); 24-bit pages are turned into 32-bit ones.
  PageHandle adopt(std::unique_ptr<Page> page);

  Page* find(PageHandle handle) const;
  bool contains(PageHandle handle) const { return find(handle) != nullptr; }

  // An unforced release leaves system pages (`keep` != 0) alone. The alpha page is never
  // released with its page; pages that pointed at the released page lose that alpha page.
  ReleaseResult release(PageHandle handle, bool force = false);
  void releaseUnkept();   // the sweep of a game-state reset
  void markAllSystem();   // after the scripts' global initialisation
  void releaseAll();      // at exit

  size_t count() const { return live_; }
  // Pixel bytes of all pages together. The engine lived in a 32-bit address space: beyond this
  // budget a new page fails as out of memory (std::bad_alloc), so a script cannot make the
  // runtime commit all of the machine's memory.
  uint64_t pixelBytes() const { return pixelBytes_; }
  static constexpr uint64_t kPixelBudget = uint64_t{1} << 31;
  // Handles of every page, newest first.
  std::vector<PageHandle> handles() const;

 private:
  struct Slot {
    std::unique_ptr<Page> page;
    uint32_t generation = 1;
    uint64_t serial = 0;  // creation order, for newest-first listings
  };
  static constexpr uint32_t kIndexBits = 20;
  static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
  // Handles stay positive as script integers, as the engine's always were.
  static constexpr uint32_t kGenerationMask = (1u << (31 - kIndexBits)) - 1;

  Slot* slotOf(PageHandle handle) const;
  void reserve(uint64_t bytes) const;
  void drop(Slot& slot);

  mutable std::vector<Slot> slots_;
  std::deque<uint32_t> free_;  // oldest freed first, so a slot's generation advances slowly
  uint64_t nextSerial_ = 1;
  size_t live_ = 0;
  uint64_t pixelBytes_ = 0;
};

}  // namespace sorven::graphics
