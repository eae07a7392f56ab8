#pragma once
// The sprite built-ins (sprite_*) and the screen built-ins of composition (invalidate_rect,
// grp_update_lock, grp_update_unlock), over the sprite list and the compositor.

#include <cstdint>
#include <functional>

#include "common/script_errors.h"
#include "graphics/composition.h"
#include "graphics/picture_loader.h"
#include "graphics/sprite_list.h"
#include "vm/builtin.h"

namespace sorven::graphics {

struct SpriteServices {
  SpriteList& sprites;
  Compositor& compositor;
  PageRegistry& pages;
  PictureLoader& pictures;
  ScriptErrors& errors;
  const Screen& screen;
  std::function<int32_t()> now;           // the scripts' millisecond clock
  std::function<bool()> onMainThread;     // the calling thread is the main script thread
  bool distributionMode = false;
};

// Handlers keep references to what `services` names; those must outlive the registry's use.
void registerSpriteBuiltins(vm::BuiltinRegistry& registry, const SpriteServices& services);
vm::BuiltinSection spriteBuiltinSection();

// Frees every sprite that is not a system sprite and stops the rest, off the page.
void resetSprites(const SpriteServices& services);
void markSpritesSystem(SpriteList& sprites);

}  // namespace sorven::graphics
