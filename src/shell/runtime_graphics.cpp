#include "shell/runtime_graphics.h"

#include "graphics/screen_capture.h"

namespace sorven::shell {

RuntimeGraphics::RuntimeGraphics(storage::FileAccess& files, platform::MessageBoxes& boxes, ScriptErrors& errors,
                                 ScriptRandom& random, GraphicsSetup setup)
    : setup_(std::move(setup)),
      errors_(errors),
      source_(files),
      cache_(setup_.cacheCapacity),
      loader_(source_, cache_, boxes, {setup_.caption, setup_.quit}),
      draw_{*this, *this, errors, random} {
  screen_.width = setup_.width;
  screen_.height = setup_.height;
  graphics::createFrontPage(pages_, screen_);
}

RuntimeGraphics::~RuntimeGraphics() = default;

void RuntimeGraphics::registerBuiltins(vm::BuiltinRegistry& registry) {
  graphics::PageServices services{pages_,   loader_, errors_, screen_, *this, sprites_,
                                  this,     setup_.distributionMode};
  graphics::registerPageBuiltins(registry, services);
  graphics::registerPictureBuiltins(registry, services);
  graphics::registerDrawBuiltins(registry, draw_);
}

void RuntimeGraphics::releaseAll() {
  pages_.releaseAll();
  screen_.front = 0;
}

bool RuntimeGraphics::dumpScreen(const std::filesystem::path& file) const {
  const graphics::Page* page = front();
  return page && graphics::writeCaptureFile(*page, file);
}

void RuntimeGraphics::invalidate(const graphics::Page& page, const graphics::Rect& area) {
  if (page.handle == screen_.front && area.width > 0 && area.height > 0) frontDamaged_ = true;
}

void RuntimeGraphics::frontPageChanged(graphics::PageHandle, graphics::Page& newFront) {
  frontDamaged_ = true;
  if (setup_.frontChanged) setup_.frontChanged(newFront);
}

}  // namespace sorven::shell
