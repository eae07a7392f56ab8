#pragma once
// The per-frame step of one sprite, and the keyframe tables its built-ins define.

#include <cstdint>
#include <span>

#include "graphics/invalidation.h"
#include "graphics/page_registry.h"
#include "graphics/sprite.h"

namespace sorven::graphics {

struct Screen;

struct SpriteContext {
  PageRegistry& pages;
  Invalidation& damage;
  const Screen& screen;
};

// Invalidates what the sprite covers on its destination.
void invalidateArea(const Sprite& sprite, const SpriteContext& context);

// Clears `touched`, then movement, frame animation, transparency and, for a transformed
// sprite, rotation, both scales and the image rebuild.
void updateSprite(Sprite& sprite, int32_t now, const SpriteContext& context);
// The movement alone (sprite_paste runs it before drawing).
void updateMovement(Sprite& sprite, int32_t now, const SpriteContext& context);
// Rebuilds the transformed image when it is marked invalid and the sprite is visible.
void rebuildImage(Sprite& sprite, int32_t now, const SpriteContext& context);
// Releases the transformed image (and its alpha page).
void dropImage(Sprite& sprite, PageRegistry& pages);
// Turns the cross-fade on: a 32-bit page of the sprite's size, with an alpha page filled with
// 255 when the source has one. Once on it stays on.
void startSmoothAnimation(Sprite& sprite, PageRegistry& pages);
// Turns it off and releases its page.
void dropSmoothAnimation(Sprite& sprite, PageRegistry& pages);

// The offset along d after t of T ms with the easing of `slowStart` / `slowEnd`.
double eased(double d, double t, double T, bool slowStart, bool slowEnd);

}  // namespace sorven::graphics
