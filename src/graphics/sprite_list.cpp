/*
 * Keeps sprites in reusable slots and their drawing order in a separate vector of pointers. create
 * and erase change both together, while priority moves touch only the order and the groups.
 * Sprites are allocated one by one, so references stay valid until erase, however the vectors
 * grow.
 */
#include "graphics/sprite_list.h"

#include <algorithm>

namespace sorven::graphics {

Sprite& SpriteList::create() {
  uint32_t index;
  if (!free_.empty()) {
    // The slot freed longest ago is reused first, which puts off the return of an old handle.
    index = free_.front();
    free_.erase(free_.begin());
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.sprite = std::make_unique<Sprite>();
  Sprite& sprite = *slot.sprite;
  // index + 1 keeps 0 free for no sprite: slot 0 in generation 1 gives 1048577.
  sprite.handle = (slot.generation << kIndexBits) | (index + 1);
  sprite.group = sprite.handle;
  order_.push_back(&sprite);
  return sprite;
}

Sprite* SpriteList::find(int32_t handle) const {
  auto word = static_cast<uint32_t>(handle);
  uint32_t index = (word & kIndexMask);
  if (index == 0 || index > slots_.size()) return nullptr;
  const Slot& slot = slots_[index - 1];
  if (!slot.sprite || slot.sprite->handle != word) return nullptr;
  return slot.sprite.get();
}

void SpriteList::erase(Sprite& sprite) {
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(positionOf(sprite)));
  uint32_t index = (sprite.handle & kIndexMask) - 1;
  Slot& slot = slots_[index];
  // Runs from 1 to 2047 and back to 1, so handles stay positive as int32_t.
  slot.generation = (slot.generation % kGenerationMask) + 1;
  free_.push_back(index);
  slot.sprite.reset();
}

size_t SpriteList::positionOf(const Sprite& sprite) const {
  // The sprite must be in the list, since callers erase at this position.
  return static_cast<size_t>(std::find(order_.begin(), order_.end(), &sprite) - order_.begin());
}

void SpriteList::place(Sprite& sprite, size_t position) {
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(positionOf(sprite)));
  // raise passes the size from before the erase; the min turns it into the new end.
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(std::min(position, order_.size())), &sprite);
}

void SpriteList::raise(Sprite& sprite) { place(sprite, order_.size()); }
void SpriteList::lower(Sprite& sprite) { place(sprite, 0); }

void SpriteList::raiseAbove(Sprite& sprite, const Sprite& anchor, bool single) {
  placeBeside(sprite, anchor, single, true);
}
void SpriteList::lowerBelow(Sprite& sprite, const Sprite& anchor, bool single) {
  placeBeside(sprite, anchor, single, false);
}

// The sprite joins the anchor's group; unless `single`, the group is walked from the anchor
// outwards while the neighbour belongs to it.
void SpriteList::placeBeside(Sprite& sprite, const Sprite& anchor, bool single, bool above) {
  if (&sprite == &anchor) return;
  SpriteHandle group = anchor.group;
  sprite.group = group;
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(positionOf(sprite)));
  // Looked up after the erase, which may have shifted the anchor. If A and B are a group in A, B,
  // C, raising X above A gives A, B, X, C, or A, X, B, C with `single`.
  size_t at = positionOf(anchor);
  if (above) {
    if (!single)
      while (at + 1 < order_.size() && order_[at + 1]->group == group) ++at;
    ++at;
  } else if (!single) {
    while (at > 0 && order_[at - 1]->group == group) --at;
  }
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), &sprite);
}

bool SpriteList::usesAsSource(PageHandle page) const {
  return std::any_of(order_.begin(), order_.end(), [page](const Sprite* s) { return s->source == page; });
}

std::optional<PageHandle> SpriteList::sourceOfSprite(int32_t handle) const {
  if (const Sprite* sprite = find(handle)) return sprite->source;
  return std::nullopt;
}

}  // namespace sorven::graphics
