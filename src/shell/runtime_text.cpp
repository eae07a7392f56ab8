#include "shell/runtime_text.h"

#include "vm/thread.h"

namespace sorven::shell {

RuntimeText::RuntimeText(storage::FileAccess& files, ScriptErrors& errors, RuntimeGraphics& graphics,
                         RuntimeMachine& machine, TextSetup setup)
    : files_(files),
      errors_(errors),
      graphics_(graphics),
      machine_(machine),
      setup_(std::move(setup)),
      cacheFiles_(files),
      caches_(cacheFiles_, setup_.fontCacheSmart, setup_.savingDisabled),
      renderer_(fonts_, caches_.cache(), setup_.render, setup_.skipping) {
  renderer_.setAntialias(setup_.antialias);
}

void RuntimeText::registerBuiltins(vm::BuiltinRegistry& registry) {
  text::TextServices services{
      .pages = graphics_.pageLookup(),
      .damage = graphics_.damage(),
      .errors = errors_,
      .fonts = fonts_,
      .renderer = renderer_,
      .caches = caches_,
      .frontPage = [&graphics = graphics_] { return static_cast<int32_t>(graphics.front()->handle); },
      .currentThread =
          [&machine = machine_] {
            vm::Thread* thread = machine.vm().current();
            return thread ? thread->id : 0;
          },
      .gameFolder = files_.workingFolder(),
      .vertical = setup_.vertical,
      .charHeightMode = 0,  // the font dialog's height mode, once it exists
  };
  stacks_ = text::registerTextBuiltins(registry, services);
}

void RuntimeText::reset(const ResetRequest&) {
  if (stacks_) text::clearFontoutStacks(*stacks_);
}

}  // namespace sorven::shell
