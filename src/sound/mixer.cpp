/*
 * Mixes ring buffers of 8-bit or 16-bit PCM into the device's 16-bit output, resampling and
 * applying volume and pan on the way. Mixer::mix lets each registered buffer add its frames to a
 * float scratch block, which is rounded and clamped once at the end. A buffer's position is a
 * 32.32 fixed-point frame number that advances only while mixing. The control calls on a buffer
 * take the mixer's buffer lock; mixInto and the functions below it take none and run under the
 * lock that mix holds.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/little_endian.h"
#include "sound/volume.h"

namespace sorven::sound {

namespace {
// One whole frame in the fixed-point position: the upper 32 bits are the frame, the lower 32 the
// fraction.
constexpr uint64_t kOne = uint64_t{1} << 32;
}

// The size is rounded down to whole frames, so 1003 bytes of 4-byte frames become 1000 bytes, or
// 250 frames. The ring starts out filled with silence.
SoundBuffer::SoundBuffer(Mixer& mixer, PcmFormat format, uint32_t bytes, Playback playback)
    : mixer_(mixer),
      format_(format),
      data_(bytes - bytes % format.blockAlign(), format.silenceByte()),
      frames_(static_cast<uint32_t>(data_.size() / format.blockAlign())),
      playback_(playback),
      frequency_(format.rate) {}

// Data that reaches the end of the ring continues at its start: 250 bytes written at 900 of 1000
// put 100 at the end and 150 at the beginning.
void SoundBuffer::write(uint32_t position, std::span<const uint8_t> bytes) {
  std::lock_guard lock(mixer_.bufferLock());
  size_t size = data_.size();
  position %= size;
  while (!bytes.empty()) {
    size_t piece = std::min(bytes.size(), size - position);
    std::memcpy(data_.data() + position, bytes.data(), piece);
    bytes = bytes.subspan(piece);
    position = static_cast<uint32_t>((position + piece) % size);
  }
}

uint32_t SoundBuffer::playPosition() const {
  std::lock_guard lock(mixer_.bufferLock());
  return static_cast<uint32_t>((position_ >> 32) * format_.blockAlign());
}

void SoundBuffer::play() {
  std::lock_guard lock(mixer_.bufferLock());
  playing_ = true;
}

// The position is kept, so a later play goes on from the same frame.
void SoundBuffer::stop() {
  std::lock_guard lock(mixer_.bufferLock());
  playing_ = false;
}

void SoundBuffer::setAttenuation(int32_t attenuation) {
  std::lock_guard lock(mixer_.bufferLock());
  attenuation = std::clamp(attenuation, kSilentAttenuation, 0);
  // The first value is applied as given; later ones pass through nextAppliedAttenuation together
  // with the value in force, so what is applied may differ from what was asked.
  attenuation_ = attenuationSet_ ? nextAppliedAttenuation(attenuation, attenuation_) : attenuation;
  attenuationSet_ = true;
}

int32_t SoundBuffer::appliedAttenuation() const {
  std::lock_guard lock(mixer_.bufferLock());
  return attenuation_;
}

void SoundBuffer::setPan(int32_t pan) {
  std::lock_guard lock(mixer_.bufferLock());
  pan_ = std::clamp(pan, -10'000, 10'000);
}

void SoundBuffer::setFrequency(uint32_t hz) {
  std::lock_guard lock(mixer_.bufferLock());
  // The range a sound card's secondary buffer accepts.
  frequency_ = std::clamp<uint32_t>(hz, 100, 200'000);
}

uint64_t SoundBuffer::framesPlayed() const {
  std::lock_guard lock(mixer_.bufferLock());
  return framesPlayed_;
}

void SoundBuffer::passFrame(uint32_t frame) {
  ++framesPlayed_;
  silencePlayed(frame, 1);
}

// A consumed ring silences what it has played once the filter's taps have left it behind.
void SoundBuffer::silencePlayed(uint32_t first, size_t count) {
  if (playback_ != Playback::Consumed) return;
  const uint32_t block = format_.blockAlign();
  // Starts kHistoryFrames behind the played frame; the inner remainder keeps the unsigned
  // subtraction from going below zero. If the history were 10 in a ring of 1000, first 4 with
  // count 20 would clear 994 to 999, then 0 to 13.
  size_t at = (first + frames_ - kHistoryFrames % frames_) % frames_;
  for (size_t done = 0; done < count;) {
    size_t run = std::min<size_t>(count - done, frames_ - at);
    std::fill_n(data_.begin() + static_cast<ptrdiff_t>(at * block), run * block, format_.silenceByte());
    done += run;
    at = (at + run) % frames_;
  }
}


// Picks the format once per call so that the sample loops are compiled for it. Any width but 8 is
// read as 16 bits, and more than one channel as stereo.
void SoundBuffer::mixInto(std::span<float> out, const DeviceFormat& device) {
  if (!playing_ || frames_ == 0) return;
  bool wide = format_.bits != 8, stereo = format_.channels > 1;
  if (wide && stereo) return mixFrames<16, 2>(out, device);
  if (wide) return mixFrames<16, 1>(out, device);
  if (stereo) return mixFrames<8, 2>(out, device);
  mixFrames<8, 1>(out, device);
}

namespace {

template <int Bits>
float sampleOf(const uint8_t* frame, int channel) {
  // 8-bit samples are unsigned around 128 and are brought to the 16-bit scale: 0 becomes -32768
  // and 255 becomes 32512.
  if constexpr (Bits == 8) return static_cast<float>((frame[channel] - 128) * 256);
  return static_cast<float>(static_cast<int16_t>(loadLe16(frame + channel * 2)));
}

}  // namespace

// A buffer at the device rate steps whole frames and is copied exactly; any other rate goes
// through the resampling filter around the play position.
template <int Bits, int Channels>
void SoundBuffer::mixFrames(std::span<float> out, const DeviceFormat& device) {
  constexpr uint32_t kBlock = Channels * Bits / 8;
  constexpr int kTaps = ResamplingKernel::kTaps, kBefore = ResamplingKernel::kBefore;
  const float gain = gainOf(attenuation_);
  const PanGains pan = panGainsOf(pan_);
  const float leftGain = gain * pan.left, rightGain = gain * pan.right;
  // Source frames per device frame: 22050 Hz into a 44100 Hz device gives exactly half of kOne.
  const uint64_t step = (static_cast<uint64_t>(frequency_) << 32) / device.rate;
  const uint64_t wrap = static_cast<uint64_t>(frames_) << 32;
  const uint8_t* data = data_.data();
  const size_t frames = out.size() / device.channels;
  // The fraction must be zero as well: a buffer brought back to the device rate between two frames
  // still needs the filter.
  if (step == kOne && (position_ & (kOne - 1)) == 0 && device.channels == 2)
    return copyFrames<Bits, Channels>(out, leftGain, rightGain);
  kernel_.prepare(step);
  for (size_t i = 0; i < frames; ++i) {
    auto frame = static_cast<uint32_t>(position_ >> 32);
    auto fraction = static_cast<uint32_t>(position_ & (kOne - 1));
    float left = 0, right = 0;
    if (step == kOne && fraction == 0) {
      const uint8_t* at = data + static_cast<size_t>(frame) * kBlock;
      left = sampleOf<Bits>(at, 0);
      right = Channels == 2 ? sampleOf<Bits>(at, 1) : left;
    } else {
      const float* taps = kernel_.taps(fraction);
      // The taps cover kTaps frames starting kBefore before the current one; when all of them lie
      // inside the ring they can be read in a straight run.
      if (frame >= static_cast<uint32_t>(kBefore) && frame + (kTaps - kBefore) <= frames_) {
        const uint8_t* first = data + static_cast<size_t>(frame - kBefore) * kBlock;
        for (int k = 0; k < kTaps; ++k) {
          left += taps[k] * sampleOf<Bits>(first + k * kBlock, 0);
          if (Channels == 2) right += taps[k] * sampleOf<Bits>(first + k * kBlock, 1);
        }
      } else {  // the taps wrap round the ring
        for (int k = 0; k < kTaps; ++k) {
          // The remainder of a negative number is negative, so the ring length is added and the
          // remainder taken again: -3 in a ring of 1000 becomes 997.
          int64_t tap = ((static_cast<int64_t>(frame) - kBefore + k) % frames_ + frames_) % frames_;
          const uint8_t* at = data + static_cast<size_t>(tap) * kBlock;
          left += taps[k] * sampleOf<Bits>(at, 0);
          if (Channels == 2) right += taps[k] * sampleOf<Bits>(at, 1);
        }
      }
      if (Channels == 1) right = left;
    }
    if (device.channels == 2) {
      out[i * 2] += left * leftGain;
      out[i * 2 + 1] += right * rightGain;
    } else {
      // A mono device gets the average of both sides after volume and pan.
      out[i] += (left * leftGain + right * rightGain) * 0.5f;
    }
    position_ += step;
    if (position_ >= wrap) position_ -= wrap;
    // Passes the source frames just left behind, which may be none or several, and only after they
    // were read. Going from 998 to 1 in a ring of 1000 passes 998, 999 and 0.
    for (auto now = static_cast<uint32_t>(position_ >> 32); frame != now; frame = frame + 1 == frames_ ? 0 : frame + 1)
      passFrame(frame);
  }
}

// At the device rate, frame for frame into a stereo device: runs up to the ring's end.
template <int Bits, int Channels>
void SoundBuffer::copyFrames(std::span<float> out, float leftGain, float rightGain) {
  constexpr uint32_t kBlock = Channels * Bits / 8;
  size_t done = 0, frames = out.size() / 2;
  while (done < frames) {
    auto frame = static_cast<uint32_t>(position_ >> 32);
    // In a ring of 1000 at frame 900, 256 device frames take runs of 100 and 156.
    size_t run = std::min<size_t>(frames - done, frames_ - frame);
    uint8_t* at = data_.data() + static_cast<size_t>(frame) * kBlock;
    float* to = out.data() + done * 2;
    for (size_t i = 0; i < run; ++i) {
      float left = sampleOf<Bits>(at + i * kBlock, 0);
      float right = Channels == 2 ? sampleOf<Bits>(at + i * kBlock, 1) : left;
      to[i * 2] += left * leftGain;
      to[i * 2 + 1] += right * rightGain;
    }
    silencePlayed(frame, run);
    framesPlayed_ += run;
    done += run;
    frame = static_cast<uint32_t>((frame + run) % frames_);
    // The fraction stays zero, so the next call can copy too.
    position_ = static_cast<uint64_t>(frame) << 32;
  }
}

void Mixer::setDeviceFormat(DeviceFormat device) {
  std::lock_guard lock(lock_);
  device_ = device;
}

// The mixer shares ownership, so the buffer stays in the mix until release, even if the caller
// drops its pointer.
std::shared_ptr<SoundBuffer> Mixer::createBuffer(const PcmFormat& format, uint32_t bytes, Playback playback) {
  auto buffer = std::make_shared<SoundBuffer>(*this, format, bytes, playback);
  std::lock_guard lock(lock_);
  buffers_.push_back(buffer);
  return buffer;
}

// Waits for a running mix, so once this returns the buffer is no longer mixed.
void Mixer::release(const std::shared_ptr<SoundBuffer>& buffer) {
  std::lock_guard lock(lock_);
  std::erase(buffers_, buffer);
}

void Mixer::mix(int16_t* out, size_t frames) {
  std::lock_guard lock(lock_);
  // out must have room for this many samples; with no buffers playing it is filled with zeros.
  scratch_.assign(frames * device_.channels, 0.0f);
  for (const auto& buffer : buffers_) buffer->mixInto(scratch_, device_);
  // Clamping only the finished sum lets loud buffers cancel out: 30000 and 10000 end at 32767, but
  // 40000 and -10000 at 30000.
  for (size_t i = 0; i < scratch_.size(); ++i)
    out[i] = static_cast<int16_t>(std::clamp(std::lrint(scratch_[i]), -32768L, 32767L));
}

}  // namespace sorven::sound
