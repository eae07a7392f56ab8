#pragma once
// Every sprite of a run, in drawing order: the oldest (lowest) first, the newest on top. Handles
// are a slot index and the slot's generation, so a handle kept after its sprite was freed names
// no sprite instead of whichever sprite reuses the slot.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "graphics/page_builtins.h"
#include "graphics/sprite.h"

namespace sorven::graphics {

class SpriteList final : public SpriteQueries {
 public:
  // A new sprite on top of all others, its own group.
  Sprite& create();
  // nullptr for a handle that names no sprite.
  Sprite* find(int32_t handle) const;
  void erase(Sprite& sprite);

  // Drawing order, lowest first.
  const std::vector<Sprite*>& inOrder() const { return order_; }
  size_t count() const { return order_.size(); }

  // Priority moves: to the very top or bottom, or next to the outermost member of `anchor`'s
  // group (`single`: next to `anchor` itself) and into that group.
  void raise(Sprite& sprite);
  void lower(Sprite& sprite);
  void raiseAbove(Sprite& sprite, const Sprite& anchor, bool single);
  void lowerBelow(Sprite& sprite, const Sprite& anchor, bool single);

  bool usesAsSource(PageHandle page) const override;
  std::optional<PageHandle> sourceOfSprite(int32_t handle) const override;

 private:
  struct Slot {
    std::unique_ptr<Sprite> sprite;
    uint32_t generation = 1;
  };
  static constexpr uint32_t kIndexBits = 20;
  static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
  static constexpr uint32_t kGenerationMask = (1u << (31 - kIndexBits)) - 1;

  size_t positionOf(const Sprite& sprite) const;
  void place(Sprite& sprite, size_t position);
  void placeBeside(Sprite& sprite, const Sprite& anchor, bool single, bool above);

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<Sprite*> order_;
};

}  // namespace sorven::graphics
