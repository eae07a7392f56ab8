/*
 * Ties the movie player to the rest of the runtime through three adapters: one over the registry,
 * one over the machine and the input, one over the sound subsystem. The constructor builds the
 * adapters, hands them to the player with the other services, and then registers the object with
 * the graphics as the screen overlay. After that the player is moved on by its service call, made
 * both for the media step and just before the overlay is drawn. The adapters are declared before
 * the player in the class, so they are destroyed after it.
 */
#include "shell/runtime_movie.h"

#include <cstdlib>
#include <span>
#include <vector>

#include "movie/movie_builtins.h"
#include "sound/pushed_sound.h"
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
  // An absent value stays distinct from a stored 0, which lets method() tell "nothing chosen yet"
  // from "off". Text that does not begin with a number reads as 0.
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
  // Skip mode alone is not enough: the frame the current thread is executing must have skipA set
  // as well. With no current thread the answer is false.
  bool skipping() const override {
    const vm::Thread* thread = machine_.vm().current();
    return input_.skipping() && thread && thread->frames[thread->depth].skipA != 0;
  }
  bool clicked() const override {
    const vm::Thread* thread = machine_.vm().current();
    return thread && (thread->clickA || thread->clickB || thread->clickC);
  }
  // Outside development mode Escape counts only while Backspace is held too; in development mode
  // Escape alone will do.
  bool escapeHeld() const override {
    const input::InputState& keys = input_.state();
    return keys.held(kEscape) && (!distribution_ || keys.held(kBackspace));
  }
  // Uses up the input a movie wait reacts to. The three flags cleared are the ones clicked()
  // reads, so one click cannot end a second wait.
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

// The sound reset and movie audio through the sound subsystem's mixer.
class RuntimeMovie::Sound final : public movie::MovieSound {
 public:
  explicit Sound(RuntimeSound& sound) : sound_(sound) {}
  void resetSound() override { sound_.soundReset(); }
  // The volume is set before the stream is handed over, so no sample is pushed at another level.
  std::unique_ptr<movie::MovieAudio> openAudio(int32_t volume) override {
    sound::PcmFormat format{movie::kAudioChannels, movie::kAudioRate, 16};
    std::unique_ptr<sound::PushedSound> pushed = sound_.openPushedSound(format);
    if (!pushed) return nullptr;  // no audio device: the movie plays silently
    pushed->setVolume(volume);
    return std::make_unique<Audio>(std::move(pushed));
  }

 private:
  class Audio final : public movie::MovieAudio {
   public:
    explicit Audio(std::unique_ptr<sound::PushedSound> pushed) : pushed_(std::move(pushed)) {}
    void write(std::span<const int16_t> interleaved) override {
      auto bytes = std::as_bytes(interleaved);
      waiting_.insert(waiting_.end(), reinterpret_cast<const uint8_t*>(bytes.data()),
                      reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
      // The mixer may take only part of the bytes. The rest stays at the front of waiting_ and
      // goes out before newer samples: with 4096 waiting and 3000 taken, 1096 remain for the next
      // write.
      size_t taken = waiting_.empty() ? 0 : pushed_->push(waiting_);
      waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    std::optional<int64_t> heardMs() const override {
      // With nothing queued there is no audible position to report, which differs from position 0.
      if (pushed_->framesQueued() == 0) return std::nullopt;
      // Multiplying first keeps the milliseconds: half of kAudioRate frames gives 500, where
      // dividing first would give 0.
      return static_cast<int64_t>(pushed_->framesPlayed() * 1000 / movie::kAudioRate);
    }

   private:
    std::unique_ptr<sound::PushedSound> pushed_;
    std::vector<uint8_t> waiting_;
  };

  RuntimeSound& sound_;
};

RuntimeMovie::RuntimeMovie(const RuntimeServices& s, RuntimeGraphics& graphics, RuntimeMachine& machine,
                           RuntimeInput& input, RuntimeSound& sound)
    : graphics_(graphics),
      mciFirst_(s.env.getInt(env::MOVIEMETHOD.name, env::MOVIEMETHOD.defaultValue) != 0),
      settings_(std::make_unique<Settings>(s.registry)),
      script_(std::make_unique<ScriptState>(machine, input, !s.files.developmentMode())),
      sound_(std::make_unique<Sound>(sound)) {
  movie::MovieServices services{s.files,
                                graphics.pages(),
                                s.clock,
                                s.report,
                                *settings_,
                                *sound_,
                                *script_,
                                mciFirst_,
                                s.env.getInt(env::CLIENT_WIDTH.name, env::CLIENT_WIDTH.defaultValue),
                                s.env.getInt(env::CLIENT_HEIGHT.name, env::CLIENT_HEIGHT.defaultValue)};
  player_ = std::make_unique<movie::MoviePlayer>(services);
  // Comes last, because active() and drawOver() dereference player_.
  graphics_.setOverlay(this);
}

// The graphics was given a pointer to this object, so it is withdrawn before the members go.
RuntimeMovie::~RuntimeMovie() { graphics_.setOverlay(nullptr); }

int32_t RuntimeMovie::method() const { return movie::methodInUse(settings_->storedMethod(), mciFirst_); }

void RuntimeMovie::registerBuiltins(vm::BuiltinRegistry& registry) { movie::registerMovieBuiltins(registry, *player_); }

void RuntimeMovie::reset(const ResetRequest& request) {
  if (request.kind != ResetKind::Startup) player_->reset();
}

bool RuntimeMovie::active() { return player_->overlay().has_value(); }

void RuntimeMovie::drawOver(graphics::Page& shown) {
  player_->service();  // the frame of this moment, not of the last pass's end
  // Asked for after the service call, which may have ended the movie; then nothing is drawn.
  if (auto overlay = player_->overlay()) movie::drawOverlay(*overlay, shown);
}

}  // namespace sorven::shell
