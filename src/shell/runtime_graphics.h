#pragma once
// The graphics subsystem as the runtime owns it: the page registry with the front page, the
// picture cache and loader reading through the file access layer, and the page, picture and
// drawing built-ins registered over them, the sprites and the compositor that every page change
// reaches. Each frame composites the dirty cells and presents the front page when it changed.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/random.h"
#include "common/script_errors.h"
#include "graphics/composition.h"
#include "graphics/draw_builtins.h"
#include "graphics/invalidation.h"
#include "graphics/page_builtins.h"
#include "graphics/page_registry.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_loader.h"
#include "graphics/picture_source.h"
#include "graphics/presentation.h"
#include "graphics/presentation_builtins.h"
#include "graphics/sprite_builtins.h"
#include "graphics/sprite_list.h"
#include "platform/message_box.h"
#include "shell/runtime_window.h"
#include "graphics/screen_capture.h"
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
  // --dump-screen-at: the first frame at or after each time (ms of the run's clock) goes there.
  std::vector<std::pair<int64_t, std::filesystem::path>> dumpScreenAt;
  int32_t maxFps = 1000;                 // MAX_FPS
  std::function<int32_t()> scriptNow;    // the scripts' clock, which sprites move by
  std::function<int32_t()> frameClock;   // the run's millisecond clock, which frames are timed by
  std::function<bool()> onMainThread;    // the running script thread is the main one
  std::function<bool()> skipMode;        // the player skips: AGGSKIP thins the sprite updates

  graphics::WindowSizing sizing = graphics::WindowSizing::Fixed;  // FREEFIXCLIENTAREA
  bool accelerated = false;        // USEDIRECT3D: the picture always fits, smoothly stretched
  int fullScreenFit = 0;           // FullScreenFit: the full-screen placement
  int aggSkip = 0;                 // AGGSKIP, 0 ... 3
  bool detectWideMonitor = true;   // DETECTWIDEMONITOR
  graphics::Size fixedFullScreen;  // RegWidth3 x RegHeight3
  int reducedFullScreen = 0;       // RegSyukusyou
  std::optional<int> widePreference;  // FullScWide5, when stored
};

// Something laid over the front page where it is shown and dumped, leaving the page itself
// alone: a window movie.
class ScreenOverlay {
 public:
  virtual ~ScreenOverlay() = default;
  virtual bool active() = 0;
  // `shown` is a 32-bit copy of the front page.
  virtual void drawOver(graphics::Page& shown) = 0;
};

class RuntimeGraphics final : public Subsystem,
                              private graphics::Invalidation,
                              private graphics::PageLookup,
                              private graphics::FrontPageListener,
                              private graphics::ScreenControl {
 public:
  // Creates the front page of the screen size as a system page and has `window` paint it.
  RuntimeGraphics(storage::FileAccess& files, platform::MessageBoxes& boxes, ScriptErrors& errors,
                  ScriptRandom& random, RuntimeWindow& window, GraphicsSetup setup);
  ~RuntimeGraphics() override;
  RuntimeGraphics(const RuntimeGraphics&) = delete;
  RuntimeGraphics& operator=(const RuntimeGraphics&) = delete;

  void clearPictureCache() { cache_.clear(); }
  graphics::Page* front() const { return pages_.find(screen_.front); }
  // The capture command: the screen (with the game's copyright picture over it) as a BMP file.
  bool captureScreen(const std::filesystem::path& file) { return graphics::captureScreen(front(), loader_, file); }
  // Writes the front page in the screen capture layout once, when --dump-screen asks for it.
  void dumpScreenOnce();
  void dumpTimedScreens();
  // Is a frame due now? `force`: draw_wait asked for one, whatever the frame-rate limit.
  bool frameDue(bool force) { return compositor_.frameDue(setup_.frameClock(), force); }
  int32_t updateLock() { return compositor_.updateLock(); }
  graphics::SpriteList& sprites() { return sprites_; }
  graphics::Compositor& compositor() { return compositor_; }
  bool screenDumpFailed() const { return screenDumpFailed_; }

  graphics::PageRegistry& pages() { return pages_; }
  // Where other subsystems that draw into pages report the changed areas.
  graphics::Invalidation& invalidation() { return *this; }
  graphics::PictureCache& cache() { return cache_; }
  // How other subsystems (text) reach pages and report what they changed.
  graphics::PageLookup& pageLookup() { return *this; }
  graphics::Invalidation& damage() { return *this; }
  // The screen options chose another full-screen placement or resolution.
  void setFullScreenChoice(int fit, graphics::Size fixed, int preference);
  // None: the front page is shown as it is.
  void setOverlay(ScreenOverlay* overlay) { overlay_ = overlay; }

  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  // What the scripts' global initialisation made survives every reset.
  void afterGlobalInit() override;
  // The sprite reset and the page sweep; a restart also empties the picture cache.
  void reset(const ResetRequest& request) override;
  // Sprite updates and the dirty cells of every destination.
  void composeFrame() override;
  // The scaled page follows what composition changed on the front page and the window
  // repaints it; timed screen dumps.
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

  // The front page, or a copy of it with the overlay on it.
  graphics::Page* shownPicture();
  void invalidate(const graphics::Page& page, const graphics::Rect& area) override;
  graphics::Page* find(int32_t handle) override { return pages_.find(static_cast<graphics::PageHandle>(handle)); }
  void frontPageChanged(graphics::PageHandle oldFront, graphics::Page& newFront) override;

  // The picture's place for the window's client area, in a window or full screen.
  void updateGeometry();
  std::optional<platform::ScreenFrame> paintedFrame();
  // Counts a change of every marked screen cell, then clears the marks.
  void takeChangedCells(graphics::ScreenGrid& grid);
  graphics::DisplayModes displayModes() const;
  void clearFront();

  void setScriptOffset(int32_t x, int32_t y) override;
  graphics::Size clientSize() const override { return window_.clientSize(); }
  graphics::Size fullScreenSize(graphics::Size required) const override;
  void zoom(double z) override;
  void viewRect(const graphics::Rect& area) override;
  void viewZoom(graphics::Size client, int32_t zx, int32_t zy) override;

  GraphicsSetup setup_;
  ScriptErrors& errors_;
  RuntimeWindow& window_;
  FilePictures source_;
  graphics::PageRegistry pages_;
  graphics::PictureCache cache_;
  graphics::PictureLoader loader_;
  graphics::Screen screen_;
  graphics::SpriteList sprites_;
  graphics::Compositor compositor_;
  graphics::DrawServices draw_;
  graphics::SpriteServices spriteServices_;
  graphics::Presentation presentation_;
  double zoom_ = 1;                                 // grp_zoom
  std::optional<graphics::OutputGeometry> view_;    // screen_view_rect, screen_view_zoom
  graphics::Rect viewArea_;
  int dueFrames_ = 0;
  // Changes of each screen cell, row by row, for painters that keep a copy of the front page.
  std::array<uint64_t, graphics::ScreenGrid::kCols * graphics::ScreenGrid::kRows> cellChanges_{};
  bool screenDumped_ = false;
  bool screenDumpFailed_ = false;
  size_t timedDumpsDone_ = 0;  // dumpScreenAt is kept in time order
  ScreenOverlay* overlay_ = nullptr;
  std::unique_ptr<graphics::Page> shown_;  // the front page with the overlay
  bool overlayShown_ = false;               // at the last presentation
};

}  // namespace sorven::shell
