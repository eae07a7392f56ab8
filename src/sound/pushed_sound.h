#pragma once
// Sound that a decoder produces as it goes, such as a movie's audio track: PCM pushed in is
// played in order through the mixer, at the device's pace. A push that comes too late starts
// at the play position, so the gap is heard as silence and the sound never runs ahead of the
// clock; framesPlayed() is that clock, for keeping pictures in step with it.

#include <cstdint>
#include <memory>
#include <span>

#include "sound/mixer.h"

namespace sorven::sound {

class PushedSound {
 public:
  // Room for `seconds` of `format` ahead of the play position. Plays from the start.
  PushedSound(Mixer& mixer, const PcmFormat& format, uint32_t seconds = 2);
  ~PushedSound();
  PushedSound(const PushedSound&) = delete;
  PushedSound& operator=(const PushedSound&) = delete;

  const PcmFormat& format() const { return format_; }
  // Takes the whole frames of `pcm` that fit; returns the bytes taken (the caller pushes the
  // rest later).
  size_t push(std::span<const uint8_t> pcm);
  // Frames pushed and not yet played.
  uint64_t framesQueued() const;
  uint64_t framesPlayed() const { return buffer_->framesPlayed(); }
  // Linear 0…1,000, as the channels' volumes.
  void setVolume(int32_t volume);
  void pause() { buffer_->stop(); }
  void resume() { buffer_->play(); }

 private:
  Mixer& mixer_;
  PcmFormat format_;
  std::shared_ptr<SoundBuffer> buffer_;
  uint64_t framesWritten_ = 0;
};

}  // namespace sorven::sound
