#pragma once
// The text subsystem as the runtime owns it: the font library, the current glyph cache with its
// files, the renderer that draws into graphics' pages, the message console the text
// instructions lay their text out in, and the text built-ins. The glyph cache is flushed when
// the run ends. Voice records go to sound through `connectVoices`; until sound is connected
// each one is reported.

#include <cstdint>
#include <functional>
#include <memory>

#include "common/script_errors.h"
#include "shell/runtime_graphics.h"
#include "shell/runtime_input.h"
#include "shell/runtime_machine.h"
#include "shell/runtime_window.h"
#include "shell/script_clock.h"
#include "shell/subsystem.h"
#include "storage/file_access.h"
#include "text/console_builtins.h"
#include "text/font_builtins.h"
#include "text/font_face.h"
#include "text/glyph_cache_store.h"
#include "text/glyph_prebuild.h"
#include "text/message_console.h"
#include "text/text_renderer.h"

namespace sorven::shell {

struct TextSetup {
  text::TextSettings render;
  text::ConsoleSettings console;
  bool fontCacheSmart = false;   // FONTCACHESMART
  bool savingDisabled = false;   // LOADSAVEDISABLE
  bool vertical = false;         // TATEGAKI
  bool development = false;      // the title shows the script position of shown text
  int32_t antialias = 1;         // FontAnti, the player's choice
  std::function<bool()> skipping;  // skip mode, for antialias mode 2
  std::vector<text::PrebuildSpec> prebuild;  // FC_NAME ... and FC_NAME2 ...
};

// What links text to the rest of the run.
struct TextLinks {
  RuntimeWindow& window;
  RuntimeGraphics& graphics;
  RuntimeMachine& machine;
  RuntimeInput& input;  // the play modes: skip mode and the jump skip
  ScriptClock& scriptClock;
};

class RuntimeText final : public Subsystem {
 public:
  RuntimeText(storage::FileAccess& files, ScriptErrors& errors, TextLinks links, TextSetup setup);
  ~RuntimeText() override;

  text::TextRenderer& renderer() { return renderer_; }
  text::GlyphCacheStore& caches() { return caches_; }
  text::MessageConsole& console() { return *console_; }
  // Sound plays the voice records from here on.
  void connectVoices(text::VoiceOutput& voices);

  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  // Each reset leaves every thread's fontout stack empty and the console off without text; the
  // start-up reset first writes the glyph cache files the settings ask to prebuild.
  void reset(const ResetRequest& request) override;
  // A save point keeps the console state and the message log; a loaded save gives the log back
  // (the console state reaches the scripts through the start event).
  void save(SaveRecord& record) override;
  void load(const SaveRecord& record) override;
  // The current glyph cache goes to the save folder.
  void shutdown(bool) override { caches_.flush(); }

 private:
  class Host;

  storage::FileAccess& files_;
  ScriptErrors& errors_;
  TextLinks links_;
  TextSetup setup_;
  text::FontLibrary fonts_;
  text::FileAccessCacheFiles cacheFiles_;
  text::GlyphCacheStore caches_;
  text::TextRenderer renderer_;
  std::shared_ptr<text::FontoutStacks> stacks_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<text::MessageConsole> console_;
  std::unique_ptr<text::ConsoleBuiltins> consoleBuiltins_;
};

}  // namespace sorven::shell
