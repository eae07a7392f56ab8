#pragma once
// The graphics subsystem as the runtime owns it: the page registry with the front page, the
// picture cache and loader reading through the file access layer, and the page, picture and
// drawing built-ins registered over them. Until composition exists, it is also the listener of
// every page change and presents the front page when that changed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "common/random.h"
#include "common/script_errors.h"
#include "graphics/draw_builtins.h"
#include "graphics/invalidation.h"
#include "graphics/page_builtins.h"
#include "graphics/page_registry.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_loader.h"
#include "graphics/picture_source.h"
#include "platform/message_box.h"
#include "shell/runtime_window.h"
#include "shell/subsystem.h"
#include "storage/file_access.h"

namespace sorven::shell {

struct GraphicsSetup {
  int32_t width = 640;   // CLIENT_WIDTH
  int32_t height = 480;  // CLIENT_HEIGHT
  bool distributionMode = false;
  uint64_t cacheCapacity = 0;
  std::string caption;              // the window title, for the loader's boxes
  std::function<void()> quit;       // Cancel in the loader's retry box
  std::filesystem::path dumpScreen;  // --dump-screen: where the front page goes at the end
};

class RuntimeGraphics final : public Subsystem,
                              private graphics::Invalidation,
                              private graphics::PageLookup,
                              private graphics::FrontPageListener {
 public:
  // Creates the front page of the screen size as a system page and has `window` paint it.
  RuntimeGraphics(storage::FileAccess& files, platform::MessageBoxes& boxes, ScriptErrors& errors,
                  ScriptRandom& random, RuntimeWindow& window, GraphicsSetup setup);
  ~RuntimeGraphics() override;
  RuntimeGraphics(const RuntimeGraphics&) = delete;
  RuntimeGraphics& operator=(const RuntimeGraphics&) = delete;

  void clearPictureCache() { cache_.clear(); }
  graphics::Page* front() const { return pages_.find(screen_.front); }
  // Writes the front page in the screen capture layout once, when --dump-screen asks for it.
  void dumpScreenOnce();
  bool screenDumpFailed() const { return screenDumpFailed_; }

  graphics::PageRegistry& pages() { return pages_; }
  graphics::PictureCache& cache() { return cache_; }
  // How other subsystems (text) reach pages and report what they changed.
  graphics::PageLookup& pageLookup() { return *this; }
  graphics::Invalidation& damage() { return *this; }

  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  // What the scripts' global initialisation made survives every reset.
  void afterGlobalInit() override { pages_.markAllSystem(); }
  // The page sweep that ends the sprite reset; a restart also empties the picture cache.
  void reset(const ResetRequest& request) override;
  // Until sprites compose the frame, the front page is shown as it is.
  void presentFrame() override;
  // The screen dump, then every page goes.
  void shutdown(bool normal) override;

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
  RuntimeWindow& window_;
  FilePictures source_;
  graphics::PageRegistry pages_;
  graphics::PictureCache cache_;
  graphics::PictureLoader loader_;
  graphics::Screen screen_;
  graphics::NoSprites sprites_;  // sprites arrive with their own subsystem
  graphics::DrawServices draw_;
  bool frontDamaged_ = true;
  bool screenDumped_ = false;
  bool screenDumpFailed_ = false;
};

}  // namespace sorven::shell
