/*
 * Runs movies against the millisecond clock. A Playback owns one decoder and its sound and turns
 * elapsed time into the frame to show; MoviePlayer holds at most one window movie and one texture
 * movie, each with its own Playback. The window movie moves on in service(), which copies its
 * frame for overlay() and drawOverlay, while the texture movie moves on only when texture() is
 * called. Starting a window movie is bracketed by the crash guard in the settings.
 */
#include "movie/movie_player.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/format.h"
#include "movie/movie_files.h"

namespace sorven::movie {

// A negative start counts as 0, where a new decoder already stands, so only a later start needs
// the seek. The first advance() brings in the first frame.
Playback::Playback(std::unique_ptr<MovieDecoder> decoder, int64_t fromMs, int64_t toMs, bool loop, uint32_t now,
                   AudioOpener openAudio)
    : decoder_(std::move(decoder)),
      openAudio_(std::move(openAudio)),
      fromMs_(std::max<int64_t>(0, fromMs)),
      toMs_(toMs),
      loop_(loop),
      passStart_(now) {
  if (fromMs_ > 0) decoder_->seek(fromMs_);
  startAudio();
}

// Each pass gets a stream of its own, so what was queued for the last one is not heard.
void Playback::startAudio() {
  audio_ = openAudio_ ? openAudio_() : nullptr;
  // The sink captures the stream itself and not this Playback, which is moved into its owner after
  // construction. The pointer lives only as long as audio_, so the sink has to be replaced
  // together with it before the decoder runs again.
  MovieAudio* out = audio_.get();
  decoder_->setAudioSink(out ? AudioSink([out](std::span<const int16_t> pcm) { out->write(pcm); }) : AudioSink());
}

// Counted from the start of the movie, not of the range; negative while unknown. A range to 5000
// in a movie of 3200 ms ends at 3200.
int64_t Playback::rangeEnd() const {
  int64_t stream = decoder_->endMs();
  if (toMs_ < 0) return stream;
  return stream >= 0 ? std::min<int64_t>(toMs_, stream) : toMs_;
}

void Playback::restart(uint32_t now) {
  decoder_->seek(fromMs_);
  passStart_ = now;
  // The new sink goes in before decoding, otherwise the first sound of the pass would be written
  // to the old stream.
  startAudio();
  decoder_->advanceTo(fromMs_);
}

bool Playback::advance(uint32_t now) {
  if (ended_) return false;
  // With passStart_ 4294967290 and now 10, the unsigned difference is 16.
  int64_t elapsed = static_cast<uint32_t>(now - passStart_);  // the clock wraps like the timer
  if (audio_) {
    audio_->write({});  // what the mixer had no room for before
    std::optional<int64_t> heard = audio_->heardMs();
    // At 1000 ms elapsed and 900 heard, the drift of 100 passes the slack, so the pass is re-timed
    // to 900. A drift of exactly 60 is left alone, and without a heard time the clock alone
    // counts.
    if (heard && std::abs(*heard - elapsed) > kSyncSlackMs) {
      passStart_ = now - static_cast<uint32_t>(*heard);
      elapsed = *heard;
    }
  }
  decoder_->advanceTo(fromMs_ + elapsed);
  // Read after decoding, since advanceTo may reach the end of the video and so change endMs().
  int64_t end = rangeEnd();
  // A range from 2000 to 5000 ends once elapsed exceeds 3000. An unknown end never finishes the
  // pass.
  if (end >= 0 && elapsed > end - fromMs_) {
    if (!loop_) {
      ended_ = true;
      return false;
    }
    restart(now);
  }
  return true;
}

// Keeps the request because overlay() needs its rectangle again. It owns the page, so a
// MovieOverlay is valid only until this movie is stopped or replaced.
struct MoviePlayer::WindowMovie {
  WindowRequest request;
  Playback playback;
  std::unique_ptr<graphics::Page> frame;
};

// Holds the page by handle only, as the script can release it while the movie runs.
struct MoviePlayer::TextureMovie {
  Playback playback;
  graphics::PageHandle page;
};

// The services are references, so what they refer to must outlive the player.
MoviePlayer::MoviePlayer(MovieServices services) : s_(services), method_(services.settings, services.mciFirst) {}
// Defined here because the two movie structs are complete only in this file.
MoviePlayer::~MoviePlayer() = default;

std::unique_ptr<MovieDecoder> MoviePlayer::open(const std::string& builtin, const std::string& file) {
  // A file FFmpeg cannot read is reported as a missing one: either way nothing plays.
  std::string why;
  std::unique_ptr<MovieDecoder> decoder;
  if (auto stream = openMovie(s_.files, file)) decoder = MovieDecoder::open(std::move(stream), why);
  if (!decoder) s_.errors.report(message("%s : ムービーファイル[%s]が存在しません", builtin.c_str(), file.c_str()));
  return decoder;
}

// The volume is fixed in the opener: a later setVolume does not reach a running movie, and each
// repeat opens at the same volume. Call this before the decoder is moved away.
Playback::AudioOpener MoviePlayer::audioFor(const MovieDecoder& decoder, int32_t volume) {
  if (!decoder.hasAudio()) return {};
  return [&sound = s_.sound, volume] { return sound.openAudio(volume); };
}

void MoviePlayer::playWindow(const WindowRequest& request) {
  // Must precede the guard test: the first call in a run clears a guard left by a crash, which
  // would otherwise block the movie.
  int32_t method = setUp();
  if (s_.settings.guardSet()) return;  // an earlier start of this run never came back
  // Guards the start only, not the playing. An early return before it is cleared would block later
  // window movies and cost a method step in the next run.
  s_.settings.setGuard(true);
  if (!s_.script.skipping()) {
    if (method == kMethodMci) {
      startWindow(request, mciVolume_);
      // A set volume serves one start, even if the file did not open. Skipped movies leave it for
      // the next.
      mciVolume_ = kFullVolume;
    } else if (method == kMethodDirectShow) {
      // This method plays no repeat and no range.
      if (request.play == WindowPlay::Once) startWindow(request, directShowVolume_);
      directShowVolume_ = kFullVolume;
    }
  }
  s_.settings.setGuard(false);
}

void MoviePlayer::startWindow(const WindowRequest& request, int32_t volume) {
  // Opened before anything is stopped, so a missing file leaves the running movie and the sound as
  // they were.
  std::unique_ptr<MovieDecoder> decoder = open("movie_play", request.file);
  if (!decoder) return;
  if (request.resetSound) s_.sound.resetSound();
  stopWindow();
  bool repeat = request.play == WindowPlay::Repeat;
  int32_t from = request.play == WindowPlay::Range ? request.fromMs : 0;
  int32_t to = request.play == WindowPlay::Range ? request.toMs : -1;
  graphics::Rect rect = request.rect.value_or(screenRect());
  // The picture is scaled to the rectangle; a script's absurd size is not taken literally.
  constexpr int32_t kLargest = 8192;
  // A width of 0 becomes 1 and one of 20000 becomes 8192.
  auto frame = graphics::makePage(std::clamp(rect.width, 1, kLargest), std::clamp(rect.height, 1, kLargest), 32);
  Playback::AudioOpener audio = audioFor(*decoder, volume);
  window_ = std::make_unique<WindowMovie>(WindowMovie{
      request, Playback(std::move(decoder), from, to, repeat, s_.clock.nowMs(), std::move(audio)), std::move(frame)});
  moviePlaying_ = true;
  // Puts the first frame into the page at once, still under the crash guard, so overlay() has a
  // picture before the next loop pass.
  service();
}

void MoviePlayer::stopWindow() { window_.reset(); }

void MoviePlayer::stop() {
  stopWindow();
  stopTexture();
  moviePlaying_ = false;
}

bool MoviePlayer::playing() {
  // The window movie's end is noticed only by advancing it. The texture movie is not advanced
  // here; it counts as playing until texture() meets its end or it is stopped.
  service();
  bool windowPlays = window_ && !window_->playback.ended();
  bool texturePlays = texture_ && !texture_->playback.ended();
  return windowPlays || texturePlays;
}

bool MoviePlayer::waitStep(bool skippable) {
  // Escape ends the wait even when it is not skippable, a click only when it is. The movie itself
  // is not stopped.
  bool done = !playing() || (skippable && s_.script.clicked()) || s_.script.escapeHeld();
  if (done) s_.script.endWait();
  return done;
}

void MoviePlayer::playTexture(const std::string& file, bool loop, int32_t fromMs, int32_t toMs) {
  if (s_.script.skipping()) return;
  // Unlike a window movie, the old texture movie goes even if the new file then fails to open.
  stopTexture();
  std::unique_ptr<MovieDecoder> decoder = open("movie_texture_play", file);
  if (!decoder) return;
  graphics::PageHandle page = s_.pages.create(decoder->width(), decoder->height(), 32);
  Playback::AudioOpener audio = audioFor(*decoder, directShowVolume_);
  directShowVolume_ = kFullVolume;
  texture_ = std::make_unique<TextureMovie>(
      TextureMovie{Playback(std::move(decoder), fromMs, toMs, loop, s_.clock.nowMs(), std::move(audio)), page});
}

int32_t MoviePlayer::texture() {
  if (!texture_) return 0;
  // Looked up on each call, since the page behind the handle may be gone.
  graphics::Page* page = s_.pages.find(texture_->page);
  if (!page || !texture_->playback.advance(s_.clock.nowMs())) {
    stopTexture();  // the script released the page, or the pass without loop has ended
    return 0;
  }
  texture_->playback.decoder().copyFrameTo(*page);
  return static_cast<int32_t>(texture_->page);
}

void MoviePlayer::stopTexture() {
  if (!texture_) return;
  s_.pages.release(texture_->page, true);
  texture_.reset();
}

void MoviePlayer::service() {
  if (!window_) return;
  // An ended window movie keeps its last frame until movie_stop or the next movie.
  if (window_->playback.advance(s_.clock.nowMs())) window_->playback.decoder().copyFrameTo(*window_->frame);
}

std::optional<MovieOverlay> MoviePlayer::overlay() const {
  if (!window_ || hidden_) return std::nullopt;
  graphics::Rect rect = window_->request.rect.value_or(screenRect());
  // Takes the size from the page and not from the request, whose size may have been clamped.
  return MovieOverlay{*window_->frame, {rect.x, rect.y, window_->frame->width, window_->frame->height}};
}

void drawOverlay(const MovieOverlay& overlay, graphics::Page& shown) {
  if (shown.bpp != 32) return;
  const graphics::Page& frame = overlay.frame;
  // Clips to both pages: a frame 100 wide at x -10 fills columns 0 to 89 from its own column 10.
  // The right and bottom sums are 64-bit so that a huge coordinate cannot overflow.
  int32_t left = std::max(0, overlay.rect.x), top = std::max(0, overlay.rect.y);
  int32_t right = std::min<int64_t>(shown.width, int64_t{overlay.rect.x} + frame.width);
  int32_t bottom = std::min<int64_t>(shown.height, int64_t{overlay.rect.y} + frame.height);
  if (left >= right || top >= bottom) return;
  size_t bytes = static_cast<size_t>(right - left) * 4;
  for (int32_t y = top; y < bottom; ++y)
    std::memcpy(shown.row(y) + static_cast<size_t>(left) * 4,
                frame.row(y - overlay.rect.y) + static_cast<size_t>(left - overlay.rect.x) * 4, bytes);
}

void MoviePlayer::reset() { stop(); }

}  // namespace sorven::movie
