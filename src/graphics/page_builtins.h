#pragma once
// The page and picture built-ins (page_*, get_alfapage, get/set_frontbuffer, rgb, rgba, pic_*)
// and the seams to the layers that arrive later: sprites answer whether a page is in use, the
// presentation follows the front page.

#include <cstdint>
#include <optional>

#include "common/script_errors.h"
#include "graphics/invalidation.h"
#include "graphics/page_registry.h"
#include "graphics/picture_loader.h"
#include "vm/builtin.h"

namespace sorven::graphics {

class SpriteQueries {
 public:
  virtual ~SpriteQueries() = default;
  virtual bool usesAsSource(PageHandle page) const = 0;
  // The source page of the sprite `handle` names; nullopt when it names no sprite.
  virtual std::optional<PageHandle> sourceOfSprite(int32_t handle) const = 0;
};

class NoSprites final : public SpriteQueries {
 public:
  bool usesAsSource(PageHandle) const override { return false; }
  std::optional<PageHandle> sourceOfSprite(int32_t) const override { return std::nullopt; }
};

// Told when scripts make another page the screen: sprites drawing onto the old front move to
// the new one, the presentation switches and the window takes the new size.
class FrontPageListener {
 public:
  virtual ~FrontPageListener() = default;
  virtual void frontPageChanged(PageHandle oldFront, Page& newFront) = 0;
};

struct Screen {
  PageHandle front = 0;
  int32_t width = 640;  // CLIENT_WIDTH
  int32_t height = 480; // CLIENT_HEIGHT
};

// The cleared 32-bit system page of the screen's size, made the front page.
PageHandle createFrontPage(PageRegistry& pages, Screen& screen);

struct PageServices {
  PageRegistry& pages;
  PictureLoader& pictures;
  ScriptErrors& errors;
  Screen& screen;
  Invalidation& invalidation;
  const SpriteQueries& sprites;
  FrontPageListener* frontListener = nullptr;
  bool distributionMode = false;
};

// Handlers keep references to what `services` names; those must outlive the registry's use.
void registerPageBuiltins(vm::BuiltinRegistry& registry, const PageServices& services);
void registerPictureBuiltins(vm::BuiltinRegistry& registry, const PageServices& services);
vm::BuiltinSection pageBuiltinSection();
vm::BuiltinSection pictureBuiltinSection();

int32_t rgbValue(int32_t r, int32_t g, int32_t b);
int32_t rgbaValue(int32_t r, int32_t g, int32_t b, int32_t a);

}  // namespace sorven::graphics
