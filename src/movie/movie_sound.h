#pragma once
// What movies need of the sound subsystem: the sound reset before a window movie, and one
// stream in the mixer for a movie's audio, so the player's volume settings apply to it and the
// picture can follow the sound actually heard.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace sorven::movie {

// One movie's audio in the mixer: PCM of kAudioRate and kAudioChannels (movie_decoder.h),
// heard from the moment it was opened.
class MovieAudio {
 public:
  virtual ~MovieAudio() = default;
  // Queues `interleaved`; what the mixer has no room for yet waits for the next call.
  virtual void write(std::span<const int16_t> interleaved) = 0;
  // Ms of the audio heard so far, while some is still queued; nothing once it has run dry.
  virtual std::optional<int64_t> heardMs() const = 0;
};

class MovieSound {
 public:
  virtual ~MovieSound() = default;
  // The sound state reset and the audio device released, so the movie has it to itself.
  virtual void resetSound() = 0;
  // A stream at `volume` (linear 0 ... 1000), or nothing when the mixer cannot take one.
  virtual std::unique_ptr<MovieAudio> openAudio(int32_t volume) = 0;
};

}  // namespace sorven::movie
