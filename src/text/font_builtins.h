#pragma once
// The text built-ins: the fontout family, which draws free text onto any page outside the
// message console through a per-thread stack of style records, and load_font,
// font_antialias and font_cache.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "common/script_errors.h"
#include "graphics/draw_builtins.h"
#include "graphics/invalidation.h"
#include "text/font_face.h"
#include "text/glyph_cache_store.h"
#include "text/text_renderer.h"
#include "vm/builtin.h"

namespace sorven::text {

struct TextServices {
  graphics::PageLookup& pages;
  graphics::Invalidation& damage;
  ScriptErrors& errors;
  FontLibrary& fonts;
  TextRenderer& renderer;
  GlyphCacheStore& caches;
  std::function<int32_t()> frontPage;      // the front page's handle
  std::function<int32_t()> currentThread;  // the running script thread's id
  std::filesystem::path gameFolder;        // where load_font finds plain font files
  bool vertical = false;                   // TATEGAKI: faces get their '@' form
  int32_t charHeightMode = 0;              // the height mode of the player's chosen font
};

class FontoutStacks;

// `services` must outlive the registry's use of the built-ins. The returned stacks are the
// built-ins' own state; `clear` them at every reset of the machine.
std::shared_ptr<FontoutStacks> registerTextBuiltins(vm::BuiltinRegistry& registry, const TextServices& services);
void clearFontoutStacks(FontoutStacks& stacks);
vm::BuiltinSection textBuiltinSection();

}  // namespace sorven::text
