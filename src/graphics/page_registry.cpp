/*
 * Keeps pages in reusable slots and names them by handles that go stale on release. Creation and
 * adoption both end in adopt, which fills a slot; the release paths all end in drop, which empties
 * it. The byte total and live count change only in those two. Emptied slots stay in the vector, so
 * loops over it must skip slots without a page.
 */
#include "graphics/page_registry.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace sorven::graphics {

// Only checks; the bytes are added in adopt. The min keeps the unsigned subtraction from wrapping.
void PageRegistry::reserve(uint64_t bytes) const {
  if (bytes > kPixelBudget - std::min(pixelBytes_, kPixelBudget)) throw std::bad_alloc();
}

PageHandle PageRegistry::create(int32_t width, int32_t height, int32_t bpp, int32_t keep, bool cleared) {
  // Checked before the memory is taken and cleared (makePage refuses what cannot be a page).
  const uint64_t bytesPerPixel = bpp == 8 ? 1 : bpp == 24 ? 3 : 4;
  // A negative width would turn into a huge unsigned number, so it is left for makePage to refuse.
  // Widening first keeps abs defined for the lowest height.
  if (width > 0) reserve(static_cast<uint64_t>(width) * bytesPerPixel * static_cast<uint64_t>(std::abs(int64_t{height})));
  auto page = makePage(width, height, bpp, cleared);
  page->keep = keep;
  return adopt(std::move(page));
}

PageHandle PageRegistry::adopt(std::unique_ptr<Page> page) {
  page = convertTo32(std::move(page));
  // Checked again with the padded stride: an 8-bit row 5 wide takes 8 bytes, not 5. A throw here
  // leaves the slots untouched.
  reserve(page->byteSize());
  uint32_t index;
  if (!free_.empty()) {
    index = free_.front();
    free_.pop_front();
  } else {
    if (slots_.size() >= kIndexMask) throw std::bad_alloc();
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.page = std::move(page);
  slot.serial = nextSerial_++;
  // Index 0 with generation 0 would be the handle 0; generations start at 1 and skip 0.
  PageHandle handle = slot.generation << kIndexBits | index;
  slot.page->handle = handle;
  pixelBytes_ += slot.page->byteSize();
  ++live_;
  return handle;
}

// Handle 2097155 splits into index 3 and generation 2; once that page is released the slot has
// generation 3 and the handle no longer matches.
PageRegistry::Slot* PageRegistry::slotOf(PageHandle handle) const {
  uint32_t index = handle & kIndexMask;
  if (handle == 0 || index >= slots_.size()) return nullptr;
  Slot& slot = slots_[index];
  if (!slot.page || slot.generation != handle >> kIndexBits) return nullptr;
  return &slot;
}

Page* PageRegistry::find(PageHandle handle) const {
  Slot* slot = slotOf(handle);
  return slot ? slot->page.get() : nullptr;
}

// Alpha links to the page are cleared before it is freed, so none is left dangling.
void PageRegistry::drop(Slot& slot) {
  Page* gone = slot.page.get();
  for (Slot& other : slots_)
    if (other.page && other.page->alpha == gone) {
      other.page->alpha = nullptr;
      other.page->owns_alpha = 0;
    }
  uint32_t index = static_cast<uint32_t>(&slot - slots_.data());
  pixelBytes_ -= gone->byteSize();
  slot.page.reset();
  // Generation 2047 wraps to 0, which becomes 1.
  slot.generation = (slot.generation + 1) & kGenerationMask;
  if (slot.generation == 0) slot.generation = 1;
  free_.push_back(index);
  --live_;
}

ReleaseResult PageRegistry::release(PageHandle handle, bool force) {
  Slot* slot = slotOf(handle);
  if (!slot) return ReleaseResult::NoPage;
  if (slot->page->keep != 0 && !force) return ReleaseResult::Kept;
  drop(*slot);
  return ReleaseResult::Released;
}

void PageRegistry::releaseUnkept() {
  // drop never resizes the vector, so the loop stays valid.
  for (Slot& slot : slots_)
    if (slot.page && slot.page->keep == 0) drop(slot);
}

void PageRegistry::markAllSystem() {
  for (Slot& slot : slots_)
    if (slot.page) slot.page->keep = 1;
}

void PageRegistry::releaseAll() {
  for (Slot& slot : slots_)
    if (slot.page) drop(slot);
}

std::vector<PageHandle> PageRegistry::handles() const {
  std::vector<const Slot*> live;
  for (const Slot& slot : slots_)
    if (slot.page) live.push_back(&slot);
  // Slots are reused, so their order says nothing about age; the serial does.
  std::sort(live.begin(), live.end(), [](const Slot* a, const Slot* b) { return a->serial > b->serial; });
  std::vector<PageHandle> result;
  for (const Slot* slot : live) result.push_back(slot->page->handle);
  return result;
}

}  // namespace sorven::graphics
