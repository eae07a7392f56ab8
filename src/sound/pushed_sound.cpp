/*
 * Feeds a consumed ring in the mixer by counting frames written against frames played: both counts
 * only grow, their difference is what is queued, and the written count modulo the ring's length is
 * the next place to write.
 */
#include "sound/pushed_sound.h"

#include <algorithm>

#include "sound/volume.h"

namespace sorven::sound {

PushedSound::PushedSound(Mixer& mixer, const PcmFormat& format, uint32_t seconds)
    : mixer_(mixer),
      format_(format),
      buffer_(mixer.createBuffer(format, std::max(seconds, 1u) * format.bytesPerSecond(), Playback::Consumed)) {
  buffer_->play();
}

PushedSound::~PushedSound() {
  buffer_->stop();
  mixer_.release(buffer_);
}

uint64_t PushedSound::framesQueued() const {
  uint64_t played = buffer_->framesPlayed();
  return framesWritten_ > played ? framesWritten_ - played : 0;
}

size_t PushedSound::push(std::span<const uint8_t> pcm) {
  const uint32_t block = format_.blockAlign();
  const uint64_t capacity = buffer_->size() / block;
  // The played frames that the filter still reads stay untouched, so the ring is never filled
  // completely.
  const uint64_t room = capacity - SoundBuffer::kHistoryFrames;
  // Late: what should have played already is silence; go on from where the device is.
  framesWritten_ = std::max(framesWritten_, buffer_->framesPlayed());
  uint64_t frames = std::min<uint64_t>(pcm.size() / block, room - std::min(room, framesQueued()));
  if (frames == 0) return 0;
  size_t bytes = static_cast<size_t>(frames * block);
  // In a ring of 88,200 frames, frame 88,203 goes to frame 3, which is byte 12 in 16-bit stereo.
  buffer_->write(static_cast<uint32_t>(framesWritten_ % capacity * block), pcm.first(bytes));
  framesWritten_ += frames;
  return bytes;
}

void PushedSound::setVolume(int32_t volume) { buffer_->setAttenuation(attenuationOf(volume)); }

}  // namespace sorven::sound
