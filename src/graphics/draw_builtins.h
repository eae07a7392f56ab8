#pragma once
// The drawing built-ins (grp_*, make_alfa_table, fuchidori_copy, make_mosaic): thin wrappers
// that resolve page handles, check depths, report the engine's messages and invalidate what
// they changed.

#include <cstdint>

#include "common/random.h"
#include "common/script_errors.h"
#include "graphics/draw_clip.h"
#include "graphics/invalidation.h"
#include "graphics/page.h"
#include "vm/builtin.h"

namespace sorven::graphics {

// Handle -> page; null for 0 and for handles that name no page (stale ones included).
class PageLookup {
 public:
  virtual ~PageLookup() = default;
  virtual Page* find(int32_t handle) = 0;
};

struct DrawServices {
  PageLookup& pages;
  Invalidation& damage;  // where changed areas go, so that sprites showing them are composited again
  ScriptErrors& errors;
  ScriptRandom& random;  // the machine's one generator
};

// `services` must outlive the registry's use of the built-ins.
void registerDrawBuiltins(vm::BuiltinRegistry& registry, DrawServices& services);
vm::BuiltinSection drawBuiltinSection();

}  // namespace sorven::graphics
