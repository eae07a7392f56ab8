#include "shell/runtime_graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/page_view.h"
#include "graphics/screen_capture.h"

namespace sorven::shell {

RuntimeGraphics::RuntimeGraphics(storage::FileAccess& files, platform::MessageBoxes& boxes, ScriptErrors& errors,
                                 ScriptRandom& random, RuntimeWindow& window, GraphicsSetup setup)
    : setup_(std::move(setup)),
      errors_(errors),
      window_(window),
      source_(files),
      cache_(setup_.cacheCapacity),
      loader_(source_, cache_, boxes, {setup_.caption, setup_.quit}),
      compositor_(pages_, sprites_, screen_),
      draw_{*this, *this, errors, random},
      spriteServices_{sprites_, compositor_, pages_, loader_, errors, screen_,
                      setup_.scriptNow, setup_.onMainThread, setup_.distributionMode} {
  screen_.width = setup_.width;
  screen_.height = setup_.height;
  graphics::createFrontPage(pages_, screen_);
  compositor_.frontPageChanged(0);
  compositor_.setMaxFps(setup_.maxFps);
  std::stable_sort(setup_.dumpScreenAt.begin(), setup_.dumpScreenAt.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  window_.paintFrom([this]() -> std::optional<platform::PixelView> {
    graphics::Page* page = shownPicture();
    if (!page) return std::nullopt;
    return graphics::pageView(*page);
  });
}

RuntimeGraphics::~RuntimeGraphics() { window_.paintFrom(nullptr); }

void RuntimeGraphics::registerBuiltins(vm::BuiltinRegistry& registry) {
  graphics::PageServices services{pages_, loader_, errors_, screen_, *this, sprites_,
                                  this,     setup_.distributionMode};
  graphics::registerPageBuiltins(registry, services);
  graphics::registerPictureBuiltins(registry, services);
  graphics::registerDrawBuiltins(registry, draw_);
  graphics::registerSpriteBuiltins(registry, spriteServices_);
}

void RuntimeGraphics::afterGlobalInit() {
  pages_.markAllSystem();
  graphics::markSpritesSystem(sprites_);
  compositor_.markAllSystem();
}

void RuntimeGraphics::reset(const ResetRequest& request) {
  // Another start object may name other pictures under the cached names.
  if (request.kind == ResetKind::Restart) cache_.clear();
  graphics::resetSprites(spriteServices_);
  pages_.releaseUnkept();
}

void RuntimeGraphics::composeFrame() { compositor_.frame(setup_.scriptNow()); }

void RuntimeGraphics::presentFrame() {
  graphics::ScreenGrid& damage = compositor_.screen();
  // An overlay changes with every frame, and where it was must be painted again when it goes.
  bool overlay = overlay_ && overlay_->active();
  if (damage.any() || overlay || overlayShown_) window_.repaint();
  overlayShown_ = overlay;
  damage.clear();
  dumpTimedScreens();
}

graphics::Page* RuntimeGraphics::shownPicture() {
  graphics::Page* page = front();
  if (!page || page->bpp != 32 || !overlay_ || !overlay_->active()) return page;
  if (!shown_ || shown_->width != page->width || shown_->height != page->height)
    shown_ = graphics::makePage(page->width, page->height, 32, false);
  std::memcpy(shown_->bits.get(), page->bits.get(), page->byteSize());
  overlay_->drawOver(*shown_);
  return shown_.get();
}

void RuntimeGraphics::dumpTimedScreens() {
  const auto& dumps = setup_.dumpScreenAt;
  int64_t now = setup_.frameClock();
  for (; timedDumpsDone_ < dumps.size() && dumps[timedDumpsDone_].first <= now; ++timedDumpsDone_) {
    const graphics::Page* page = shownPicture();
    const auto& file = dumps[timedDumpsDone_].second;
    if (!page || !graphics::writeCaptureFile(*page, file)) {
      screenDumpFailed_ = true;
      std::fprintf(stderr, "sorven: cannot write the screen to %s\n", file.c_str());
    }
  }
}

void RuntimeGraphics::dumpScreenOnce() {
  if (setup_.dumpScreen.empty() || screenDumped_) return;
  screenDumped_ = true;
  const graphics::Page* page = shownPicture();
  bool failed = !page || !graphics::writeCaptureFile(*page, setup_.dumpScreen);
  screenDumpFailed_ |= failed;
  if (failed)
    std::fprintf(stderr, "sorven: cannot write the screen to %s\n", setup_.dumpScreen.c_str());
}

void RuntimeGraphics::shutdown(bool) {
  dumpScreenOnce();
  pages_.releaseAll();
  screen_.front = 0;
}

void RuntimeGraphics::invalidate(const graphics::Page& page, const graphics::Rect& area) {
  compositor_.invalidate(page, area);
}

void RuntimeGraphics::frontPageChanged(graphics::PageHandle oldFront, graphics::Page& newFront) {
  compositor_.frontPageChanged(oldFront);
  window_.resize(newFront.width, newFront.height);
}

}  // namespace sorven::shell
