#pragma once
// The graphics subsystem as the runtime owns it: the page registry with the front page, the
// picture cache and loader reading through the file access layer, and the page, picture and
// drawing built-ins registered over them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "common/random.h"
#include "common/script_errors.h"
#include "graphics/draw_builtins.h"
#include "graphics/page_builtins.h"
#include "graphics/page_registry.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_loader.h"
#include "graphics/picture_source.h"
#include "platform/message_box.h"
#include "storage/file_access.h"
#include "vm/builtin.h"

namespace sorven::shell {

struct GraphicsSetup {
  int32_t width = 640;   // CLIENT_WIDTH
  int32_t height = 480;  // CLIENT_HEIGHT
  bool distributionMode = false;
  uint64_t cacheCapacity = 0;
  std::string caption;                                // the window title, for the loader's boxes
  std::function<void()> quit;                         // Cancel in the loader's retry box
  std::function<void(graphics::Page&)> frontChanged;  // set_frontbuffer: the window follows
};

class RuntimeGraphics final : private graphics::Invalidation,
                              private graphics::PageLookup,
                              private graphics::FrontPageListener {
 public:
  // Creates the front page of the screen size as a system page.
  RuntimeGraphics(storage::FileAccess& files, platform::MessageBoxes& boxes, ScriptErrors& errors,
                  ScriptRandom& random, GraphicsSetup setup);
  ~RuntimeGraphics() override;
  RuntimeGraphics(const RuntimeGraphics&) = delete;
  RuntimeGraphics& operator=(const RuntimeGraphics&) = delete;

  // The built-ins keep references into this object, which must outlive the registry's use.
  void registerBuiltins(vm::BuiltinRegistry& registry);

  void clearPictureCache() { cache_.clear(); }
  // What the scripts' global initialisation made survives every reset.
  void markAllSystem() { pages_.markAllSystem(); }
  // The page sweep of a game-state reset.
  void releaseUnkept() { pages_.releaseUnkept(); }
  void releaseAll();

  graphics::Page* front() const { return pages_.find(screen_.front); }
  // Whether the front page changed since the last call.
  bool takeFrontDamage() { return std::exchange(frontDamaged_, false); }
  // The front page in the screen capture layout; false when it cannot be written.
  bool dumpScreen(const std::filesystem::path& file) const;

  graphics::PageRegistry& pages() { return pages_; }
  graphics::PictureCache& cache() { return cache_; }

 private:
  class FilePictures final : public graphics::PictureSource {
   public:
    explicit FilePictures(storage::FileAccess& files) : files_(files) {}
    bool exists(std::string_view name) const override { return files_.resourceExists(name); }
    std::optional<graphics::Bytes> readAll(std::string_view name) const override { return files_.readResource(name); }

   private:
    storage::FileAccess& files_;
  };

  void invalidate(const graphics::Page& page, const graphics::Rect& area) override;
  graphics::Page* find(int32_t handle) override { return pages_.find(static_cast<graphics::PageHandle>(handle)); }
  void frontPageChanged(graphics::PageHandle oldFront, graphics::Page& newFront) override;

  GraphicsSetup setup_;
  ScriptErrors& errors_;
  FilePictures source_;
  graphics::PageRegistry pages_;
  graphics::PictureCache cache_;
  graphics::PictureLoader loader_;
  graphics::Screen screen_;
  graphics::NoSprites sprites_;  // sprites arrive with their own subsystem
  graphics::DrawServices draw_;
  bool frontDamaged_ = true;
};

}  // namespace sorven::shell
