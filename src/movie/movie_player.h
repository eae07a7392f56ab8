#pragma once
// The movies of a run: window playback over the game area (by the MCI or the DirectShow
// method, both decoding with FFmpeg), texture playback into a page the script copies from,
// the volumes, the crash guard and movie_wait. Time is the runtime's millisecond clock (the
// virtual one in headless tests), so a movie shows the frame of the time it has run.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/script_errors.h"
#include "graphics/page_registry.h"
#include "graphics/rect.h"
#include "movie/movie_decoder.h"
#include "movie/movie_method.h"
#include "movie/movie_sound.h"
#include "platform/clock.h"
#include "storage/file_access.h"

namespace sorven::movie {

inline constexpr int32_t kFullVolume = 1000;

// What movies read of the script machine and the player's input.
class MovieScriptState {
 public:
  virtual ~MovieScriptState() = default;
  // Skip mode is on and the calling frame has a skip target: the movie is skipped.
  virtual bool skipping() const = 0;
  // A click flag of the current thread is set.
  virtual bool clicked() const = 0;
  // The player holds the key that ends a movie wait (Escape; with Backspace in distribution mode).
  virtual bool escapeHeld() const = 0;
  // A wait ended: the PageUp and PageDown triggers are consumed, the click flags cleared.
  virtual void endWait() = 0;
};

struct MovieServices {
  const storage::FileAccess& files;
  graphics::PageRegistry& pages;
  platform::Clock& clock;
  ScriptErrors& errors;
  MovieSettings& settings;
  MovieSound& sound;
  MovieScriptState& script;
  bool mciFirst = true;  // MOVIEMETHOD
  int32_t screenWidth = 640, screenHeight = 480;
};

// A range of one movie running against the clock, once or over and over. While its sound is
// heard, the picture follows the sound: when the two drift apart by more than a little, the
// pass is re-timed to what was heard.
class Playback {
 public:
  // A new stream for the movie's sound, from the start of each pass (nothing: silent).
  using AudioOpener = std::function<std::unique_ptr<MovieAudio>()>;
  // `toMs` -1: to the movie's end.
  Playback(std::unique_ptr<MovieDecoder> decoder, int64_t fromMs, int64_t toMs, bool loop, uint32_t now,
           AudioOpener openAudio = {});
  // Decodes to the clock; false once a pass without loop has ended.
  bool advance(uint32_t now);
  bool ended() const { return ended_; }
  MovieDecoder& decoder() { return *decoder_; }

  // How far picture and sound may drift apart before the picture is put back in step.
  static constexpr int64_t kSyncSlackMs = 60;

 private:
  int64_t rangeEnd() const;
  void restart(uint32_t now);
  void startAudio();

  std::unique_ptr<MovieDecoder> decoder_;
  AudioOpener openAudio_;
  std::unique_ptr<MovieAudio> audio_;
  int64_t fromMs_, toMs_;
  bool loop_;
  uint32_t passStart_;
  bool ended_ = false;
};

enum class WindowPlay { Once, Repeat, Range };

struct WindowRequest {
  WindowPlay play = WindowPlay::Once;
  std::string file;
  int32_t fromMs = 0, toMs = -1;  // the range variant
  bool resetSound = true;
  std::optional<graphics::Rect> rect;  // game coordinates; the screen when not given
};

// The window movie's picture and where it goes, for the presentation.
struct MovieOverlay {
  const graphics::Page& frame;
  graphics::Rect rect;
};

// The window movie's picture laid over `shown` (a 32-bit copy of the front page), clipped.
void drawOverlay(const MovieOverlay& overlay, graphics::Page& shown);

class MoviePlayer {
 public:
  explicit MoviePlayer(MovieServices services);
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  graphics::Rect screenRect() const { return {0, 0, s_.screenWidth, s_.screenHeight}; }
  // The method set-up each movie built-in starts with; the method in use.
  int32_t setUp() { return method_.method(); }

  void playWindow(const WindowRequest& request);
  // movie_stop: window and texture playback end, the window goes.
  void stop();
  // movie_stat: a window movie has not reached its end, or a texture pass runs.
  bool playing();
  // movie_wait, called again each pass while it returns false.
  bool waitStep(bool skippable);
  void setVolume(int32_t volume) { mciVolume_ = directShowVolume_ = volume; }
  void setTextureVolume(int32_t volume) { directShowVolume_ = volume; }

  void playTexture(const std::string& file, bool loop, int32_t fromMs, int32_t toMs);
  // movie_texture: the page with the current frame, 0 when no texture movie plays.
  int32_t texture();
  void stopTexture();

  // Each frame loop pass: the window movie follows the clock.
  void service();
  // The picture to lay over the game area, while a window movie exists and is not hidden.
  std::optional<MovieOverlay> overlay() const;
  // Dialogs covering the game hide the window movie.
  void setHidden(bool hidden) { hidden_ = hidden; }
  // Set from the start of a window movie to movie_stop.
  bool moviePlaying() const { return moviePlaying_; }
  // A game-state reset: movies end, the texture page goes.
  void reset();

 private:
  struct WindowMovie;
  struct TextureMovie;

  std::unique_ptr<MovieDecoder> open(const std::string& builtin, const std::string& file);
  void startWindow(const WindowRequest& request, int32_t volume);
  void stopWindow();
  Playback::AudioOpener audioFor(const MovieDecoder& decoder, int32_t volume);

  MovieServices s_;
  MethodSetup method_;
  std::unique_ptr<WindowMovie> window_;
  std::unique_ptr<TextureMovie> texture_;
  int32_t mciVolume_ = kFullVolume;
  int32_t directShowVolume_ = kFullVolume;
  bool hidden_ = false;
  bool moviePlaying_ = false;
};

}  // namespace sorven::movie
