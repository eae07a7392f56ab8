#pragma once
// The text subsystem as the runtime owns it: the font library, the current glyph cache with its
// files, the renderer that draws into graphics' pages, and the text built-ins. The glyph cache
// is flushed when the run ends.

#include <cstdint>
#include <functional>
#include <memory>

#include "common/script_errors.h"
#include "shell/runtime_graphics.h"
#include "shell/runtime_machine.h"
#include "shell/subsystem.h"
#include "storage/file_access.h"
#include "text/font_builtins.h"
#include "text/font_face.h"
#include "text/glyph_cache_store.h"
#include "text/text_renderer.h"

namespace sorven::shell {

struct TextSetup {
  text::TextSettings render;
  bool fontCacheSmart = false;   // FONTCACHESMART
  bool savingDisabled = false;   // LOADSAVEDISABLE
  bool vertical = false;         // TATEGAKI
  int32_t antialias = 1;         // FontAnti, the player's choice
  std::function<bool()> skipping;  // skip mode, for antialias mode 2
};

class RuntimeText final : public Subsystem {
 public:
  RuntimeText(storage::FileAccess& files, ScriptErrors& errors, RuntimeGraphics& graphics, RuntimeMachine& machine,
              TextSetup setup);

  text::TextRenderer& renderer() { return renderer_; }
  text::GlyphCacheStore& caches() { return caches_; }

  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  // Each reset leaves every thread's fontout stack empty.
  void reset(const ResetRequest& request) override;
  // The current glyph cache goes to the save folder.
  void shutdown(bool) override { caches_.flush(); }

 private:
  storage::FileAccess& files_;
  ScriptErrors& errors_;
  RuntimeGraphics& graphics_;
  RuntimeMachine& machine_;
  TextSetup setup_;
  text::FontLibrary fonts_;
  text::FileAccessCacheFiles cacheFiles_;
  text::GlyphCacheStore caches_;
  text::TextRenderer renderer_;
  std::shared_ptr<text::FontoutStacks> stacks_;
};

}  // namespace sorven::shell
