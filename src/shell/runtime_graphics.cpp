#include "shell/runtime_graphics.h"

#include <cstdio>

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
      draw_{*this, *this, errors, random} {
  screen_.width = setup_.width;
  screen_.height = setup_.height;
  graphics::createFrontPage(pages_, screen_);
  window_.paintFrom([this]() -> std::optional<platform::PixelView> {
    graphics::Page* page = front();
    if (!page) return std::nullopt;
    return graphics::pageView(*page);
  });
}

RuntimeGraphics::~RuntimeGraphics() { window_.paintFrom(nullptr); }

void RuntimeGraphics::registerBuiltins(vm::BuiltinRegistry& registry) {
  graphics::PageServices services{pages_,   loader_, errors_, screen_, *this, sprites_,
                                  this,     setup_.distributionMode};
  graphics::registerPageBuiltins(registry, services);
  graphics::registerPictureBuiltins(registry, services);
  graphics::registerDrawBuiltins(registry, draw_);
}

void RuntimeGraphics::reset(const ResetRequest& request) {
  // Another start object may name other pictures under the cached names.
  if (request.kind == ResetKind::Restart) cache_.clear();
  pages_.releaseUnkept();
}

void RuntimeGraphics::presentFrame() {
  if (std::exchange(frontDamaged_, false)) window_.repaint();
}

void RuntimeGraphics::dumpScreenOnce() {
  if (setup_.dumpScreen.empty() || screenDumped_) return;
  screenDumped_ = true;
  const graphics::Page* page = front();
  screenDumpFailed_ = !page || !graphics::writeCaptureFile(*page, setup_.dumpScreen);
  if (screenDumpFailed_)
    std::fprintf(stderr, "sorven: cannot write the screen to %s\n", setup_.dumpScreen.c_str());
}

void RuntimeGraphics::shutdown(bool) {
  dumpScreenOnce();
  pages_.releaseAll();
  screen_.front = 0;
}

void RuntimeGraphics::invalidate(const graphics::Page& page, const graphics::Rect& area) {
  if (page.handle == screen_.front && area.width > 0 && area.height > 0) frontDamaged_ = true;
}

void RuntimeGraphics::frontPageChanged(graphics::PageHandle, graphics::Page& newFront) {
  frontDamaged_ = true;
  window_.resize(newFront.width, newFront.height);
}

}  // namespace sorven::shell
