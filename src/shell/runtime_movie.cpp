#include "shell/runtime_movie.h"

#include <cstdlib>

#include "movie/movie_builtins.h"
#include "shell/config_file.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"
#include "storage/file_access.h"
#include "vm/desktop/error_report.h"

namespace sorven::shell {
namespace {

constexpr int kEscape = 27, kBackspace = 8;

}  // namespace

// The method and the crash guard in the registry.
class RuntimeMovie::Settings final : public movie::MovieSettings {
 public:
  explicit Settings(Registry& registry) : registry_(registry) {}
  std::optional<int32_t> storedMethod() const override {
    std::optional<std::string> text = registry_.find(reg::MoviePlayMethod.name);
    if (!text) return std::nullopt;
    return static_cast<int32_t>(std::strtol(text->c_str(), nullptr, 10));
  }
  void storeMethod(int32_t method) override { registry_.setInt(reg::MoviePlayMethod.name, method); }
  bool guardSet() const override { return registry_.getInt(reg::AbnormalMovieTerminateFlg.name, 0) != 0; }
  void setGuard(bool set) override { registry_.setInt(reg::AbnormalMovieTerminateFlg.name, set ? 1 : 0, true); }

 private:
  Registry& registry_;
};

// Skip mode, click flags and keys as this pass's input step left them.
class RuntimeMovie::ScriptState final : public movie::MovieScriptState {
 public:
  ScriptState(RuntimeMachine& machine, RuntimeInput& input, bool distribution)
      : machine_(machine), input_(input), distribution_(distribution) {}
  bool skipping() const override {
    const vm::Thread* thread = machine_.vm().current();
    return input_.skipping() && thread && thread->frames[thread->depth].skipA != 0;
  }
  bool clicked() const override {
    const vm::Thread* thread = machine_.vm().current();
    return thread && (thread->clickA || thread->clickB || thread->clickC);
  }
  bool escapeHeld() const override {
    const input::InputState& keys = input_.state();
    return keys.held(kEscape) && (!distribution_ || keys.held(kBackspace));
  }
  void endWait() override {
    input_.state().consume(vm::PlayInput::kPageUp);
    input_.state().consume(vm::PlayInput::kPageDown);
    if (vm::Thread* thread = machine_.vm().current()) thread->clickA = thread->clickB = thread->clickC = 0;
  }

 private:
  RuntimeMachine& machine_;
  RuntimeInput& input_;
  bool distribution_;
};

RuntimeMovie::RuntimeMovie(const RuntimeServices& s, RuntimeGraphics& graphics, RuntimeMachine& machine,
                           RuntimeInput& input, movie::MovieSound* sound)
    : graphics_(graphics),
      settings_(std::make_unique<Settings>(s.registry)),
      script_(std::make_unique<ScriptState>(machine, input, !s.files.developmentMode())) {
  movie::MovieServices services{s.files,
                                graphics.pages(),
                                s.clock,
                                s.report,
                                *settings_,
                                sound ? *sound : noSound_,
                                *script_,
                                s.env.getInt(env::MOVIEMETHOD.name, env::MOVIEMETHOD.defaultValue) != 0,
                                s.env.getInt(env::CLIENT_WIDTH.name, env::CLIENT_WIDTH.defaultValue),
                                s.env.getInt(env::CLIENT_HEIGHT.name, env::CLIENT_HEIGHT.defaultValue)};
  player_ = std::make_unique<movie::MoviePlayer>(services);
  graphics_.setOverlay(this);
}

RuntimeMovie::~RuntimeMovie() { graphics_.setOverlay(nullptr); }

void RuntimeMovie::registerBuiltins(vm::BuiltinRegistry& registry) { movie::registerMovieBuiltins(registry, *player_); }

void RuntimeMovie::reset(const ResetRequest& request) {
  if (request.kind != ResetKind::Startup) player_->reset();
}

bool RuntimeMovie::active() { return player_->overlay().has_value(); }

void RuntimeMovie::drawOver(graphics::Page& shown) {
  player_->service();  // the frame of this moment, not of the last pass's end
  if (auto overlay = player_->overlay()) movie::drawOverlay(*overlay, shown);
}

}  // namespace sorven::shell
