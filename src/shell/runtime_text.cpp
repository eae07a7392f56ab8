/*
 * Puts the message console on top of the fonts, glyph cache and renderer, and gives it `Host` as
 * its way out to the rest of the run. The machine hands text to the console; the console calls
 * back into `Host` to fire events, measure and draw lines, set waits and play voices. `Host` keeps
 * a reference to the owning object and reads its links at each call, so the two share one state.
 * Registering the built-ins also yields the fontout stacks that later resets clear.
 */
#include "shell/runtime_text.h"

#include <stdexcept>

#include "common/format.h"
#include "persist/save_file.h"
#include "vm/events.h"
#include "vm/thread.h"

namespace sorven::shell {

namespace {

// Voice records while no sound subsystem is connected: each is reported, never dropped unseen.
class UnconnectedVoices final : public text::VoiceOutput {
 public:
  explicit UnconnectedVoices(ScriptErrors& errors) : errors_(errors) {}
  void play(const text::VoiceRequest& voice) override {
    errors_.reportAlways(message("voice: 音声を再生できません（サウンドが接続されていません）[%s]", voice.file.c_str()));
  }

 private:
  ScriptErrors& errors_;
};

}  // namespace

// The console's view of the run: events through the machine, glyphs through the renderer,
// pages through graphics, the title through the window.
class RuntimeText::Host final : public text::ConsoleHost {
 public:
  // `voices_` starts at this object's own `unconnected_`, so it is never null, and a copied or
  // moved `Host` would point into the old one.
  explicit Host(RuntimeText& text) : t_(text), unconnected_(text.errors_), voices_(&unconnected_) {}

  void connectVoices(text::VoiceOutput& voices) { voices_ = &voices; }

  void fire(uint32_t event, const std::vector<text::EventArgument>& arguments) override {
    vm::Machine& m = t_.links_.machine.vm();
    // With no current thread the event is dropped before anything is pushed, so no arguments are
    // left behind on a stack.
    if (!m.current()) return;
    // The first argument goes on top.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
      // For the arguments {7, "a"} the loop pushes "a" and then 7, and `sendEvent` is told there
      // are 2.
      if (const int32_t* number = std::get_if<int32_t>(&*it)) m.pushInt(*number);
      else m.pushString(std::get<std::string>(*it));
    }
    vm::sendEvent(m, event, static_cast<int>(arguments.size()), false);
  }

  int32_t advance(const text::FontRecord& record, uint16_t code) override {
    return t_.renderer_.breakingAdvance(record, code);
  }

  int32_t draw(const text::FontRecord& record, std::string_view line, graphics::Rect& out) override {
    // Set before the page lookup, so a missing page still gives the caller an empty rectangle at
    // the record's position along with the 0.
    out = {record.x, record.y, 0, 0};
    graphics::Page* page = t_.links_.graphics.pageLookup().find(record.page);
    if (!page) {
      t_.errors_.report(message("message : 出力先ページが存在しません"));
      return 0;
    }
    return t_.renderer_.renderText(record, *page, line, out, t_.links_.graphics.damage());
  }

  bool pageExists(int32_t page) override { return t_.links_.graphics.pageLookup().find(page) != nullptr; }
  int32_t frontPage() override { return static_cast<int32_t>(t_.links_.graphics.front()->handle); }
  bool jumpSkip() override { return t_.links_.input.state().modes().jumpSkip; }
  // A read mark of 0 means the line has not been read yet.
  bool lineUnread() override { return t_.links_.machine.vm().readMarkFlag() == 0; }

  // When no frame has a name, the title and the noted position both keep their last values, so the
  // two stay in step.
  void showScriptPosition() override {
    if (!t_.setup_.development || t_.links_.input.skipping()) return;
    auto [name, line] = position();
    if (name.empty()) return;
    t_.links_.window.setTitle(format("%s(%d)", name.c_str(), line));
    t_.links_.machine.noteShownPosition(name, line);  // what F11 opens
  }

  std::string scriptPosition() override {
    auto [name, line] = position();
    return name.empty() ? std::string() : format("%s.svs(%d)\n", name.c_str(), line);
  }

  void setWaitDeadline(int32_t ms) override {
    vm::Machine& m = t_.links_.machine.vm();
    // The deadline is an absolute time on the script clock: at 5000 with a wait of 300 the frame
    // gets 5300. Without a current thread there is no frame to hold it.
    if (m.current()) m.frame().waitDeadline = t_.links_.scriptClock.now() + ms;
  }

  text::VoiceOutput& voices() override { return *voices_; }
  ScriptErrors& errors() override { return t_.errors_; }

 private:
  // The base name of the innermost frame's object that has one, and that frame's line.
  std::pair<std::string, int32_t> position() {
    for (const vm::TraceFrame& frame : t_.links_.machine.callTrace()) {
      if (frame.objectName.empty()) continue;
      std::string name = frame.objectName;
      // Only the last extension goes, so "a.b.obj" becomes "a.b". A name that starts with its only
      // dot becomes empty, which both callers take as no position.
      if (size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
      return {name, frame.line};
    }
    return {};
  }

  RuntimeText& t_;
  UnconnectedVoices unconnected_;
  text::VoiceOutput* voices_;
};

// The order of the members in the class matters here: the renderer takes the fonts and the current
// cache, the console takes `*host_`, and the console built-ins take `*console_`, so each must
// exist before its user. `setup` is moved into `setup_`, which the later initialisers read
// instead.
RuntimeText::RuntimeText(storage::FileAccess& files, ScriptErrors& errors, TextLinks links, TextSetup setup)
    : files_(files),
      errors_(errors),
      links_(links),
      setup_(std::move(setup)),
      cacheFiles_(files),
      caches_(cacheFiles_, setup_.fontCacheSmart, setup_.savingDisabled),
      renderer_(fonts_, caches_.cache(), setup_.render, setup_.skipping),
      host_(std::make_unique<Host>(*this)),
      console_(std::make_unique<text::MessageConsole>(*host_, setup_.console)),
      consoleBuiltins_(std::make_unique<text::ConsoleBuiltins>(text::ConsoleBuiltins{*console_, setup_.vertical})) {
  renderer_.setAntialias(setup_.antialias);
  // Comes last, since the machine may only be given a console that is fully built.
  links_.machine.connectText(*console_);
}

// Defined here because `Host` is complete only in this file, and destroying its `unique_ptr` needs
// the whole type.
RuntimeText::~RuntimeText() = default;

void RuntimeText::connectVoices(text::VoiceOutput& voices) { host_->connectVoices(voices); }

void RuntimeText::registerBuiltins(vm::BuiltinRegistry& registry) {
  // `services` is a local, so its callbacks capture the graphics and the machine themselves and
  // stay valid after this method returns.
  text::TextServices services{
      .pages = links_.graphics.pageLookup(),
      .damage = links_.graphics.damage(),
      .errors = errors_,
      .fonts = fonts_,
      .renderer = renderer_,
      .caches = caches_,
      .frontPage = [&graphics = links_.graphics] { return static_cast<int32_t>(graphics.front()->handle); },
      .currentThread =
          [&machine = links_.machine] {
            vm::Thread* thread = machine.vm().current();
            // 0 stands for no running thread.
            return thread ? thread->id : 0;
          },
      .gameFolder = files_.workingFolder(),
      .vertical = setup_.vertical,
      .charHeightMode = 0,  // the font dialog's height mode, once it exists
  };
  stacks_ = text::registerTextBuiltins(registry, services);
  text::registerConsoleBuiltins(registry, *consoleBuiltins_);
}

void RuntimeText::save(SaveRecord& record) {
  record.consoleOn = console_->on() ? 1 : 0;
  const auto& log = console_->log().bytes();
  // The log is copied byte for byte, so later messages do not change a record already filled.
  record.messageLog.assign(log.begin(), log.end());
}

void RuntimeText::load(const SaveRecord& record) { console_->log().assign(record.messageLog); }

void RuntimeText::reset(const ResetRequest& request) {
  if (request.kind == ResetKind::Startup) {
    for (const text::PrebuildSpec& spec : setup_.prebuild) {
      // The `try` sits inside the loop, so one failed entry is reported and the next is still
      // built. The exception's text goes through "%s" so that a percent sign in it is not read as
      // a format.
      try {
        text::prebuildGlyphCache(fonts_, cacheFiles_, spec, setup_.fontCacheSmart, setup_.vertical);
      } catch (const std::runtime_error& e) {
        errors_.reportAlways(message("%s", e.what()));  // no font file at all
      }
    }
  }
  // `stacks_` is null until the built-ins are registered, and a reset may come before that.
  if (stacks_) text::clearFontoutStacks(*stacks_);
  console_->reset();
}

}  // namespace sorven::shell
