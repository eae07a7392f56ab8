#pragma once
// Movies as the runtime owns them: the movie player over the file access layer, the pages, the
// run's clock and the player's settings, its built-ins, the window movie laid over the screen
// and followed each pass, and movie sound pushed into the sound subsystem's mixer.

#include <memory>

#include "movie/movie_player.h"
#include "shell/runtime_graphics.h"
#include "shell/runtime_input.h"
#include "shell/runtime_machine.h"
#include "shell/runtime_services.h"
#include "shell/runtime_sound.h"
#include "shell/subsystem.h"

namespace sorven::shell {

class RuntimeMovie final : public Subsystem, private ScreenOverlay {
 public:
  RuntimeMovie(const RuntimeServices& services, RuntimeGraphics& graphics, RuntimeMachine& machine,
               RuntimeInput& input, RuntimeSound& sound);
  ~RuntimeMovie() override;
  RuntimeMovie(const RuntimeMovie&) = delete;
  RuntimeMovie& operator=(const RuntimeMovie&) = delete;

  movie::MoviePlayer& player() { return *player_; }
  // The method movies play with now (0 off, 1 MCI, 2 DirectShow), as the menu checks it.
  int32_t method() const;

  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  // Movies end with the game state; the texture page goes.
  void reset(const ResetRequest& request) override;
  // The window movie follows the clock.
  void serviceMedia() override { player_->service(); }
  void shutdown(bool) override { player_->stop(); }

 private:
  class Settings;
  class ScriptState;
  class Sound;

  bool active() override;
  void drawOver(graphics::Page& shown) override;

  RuntimeGraphics& graphics_;
  bool mciFirst_;  // MOVIEMETHOD non-zero: MCI is the default and the first fallback
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<ScriptState> script_;
  std::unique_ptr<Sound> sound_;
  std::unique_ptr<movie::MoviePlayer> player_;
};

}  // namespace sorven::shell
