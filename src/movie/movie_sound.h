#pragma once
// What movies need of the sound subsystem: the sound reset before a window movie, and one
// stream in the mixer for a movie's audio, so the player's volume settings apply to it.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

namespace sorven::movie {

// One movie's audio in the mixer: PCM of kAudioRate and kAudioChannels (movie_decoder.h).
class MovieAudio {
 public:
  virtual ~MovieAudio() = default;
  virtual void write(std::span<const int16_t> interleaved) = 0;
};

class MovieSound {
 public:
  virtual ~MovieSound() = default;
  // The sound state reset and the audio device released, so the movie has it to itself.
  virtual void resetSound() = 0;
  // A stream at `volume` (linear 0 ... 1000), or nothing when the mixer cannot take one.
  virtual std::unique_ptr<MovieAudio> openAudio(int32_t volume) = 0;
};

// A run assembled without a sound subsystem: movies play without sound and standard error
// says so each time sound is asked for, so the gap cannot pass unnoticed.
class SoundNotConnected final : public MovieSound {
 public:
  void resetSound() override { say("the sound reset before the movie"); }
  std::unique_ptr<MovieAudio> openAudio(int32_t) override {
    say("the movie's sound");
    return nullptr;
  }

 private:
  static void say(const char* what) {
    std::fprintf(stderr, "sorven: %s is left out: no sound mixer is connected to the movies\n", what);
  }
};

}  // namespace sorven::movie
