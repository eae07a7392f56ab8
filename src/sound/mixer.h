#pragma once
// The mixer: our stand-in for the sound card's secondary buffers. Each buffer is a ring of
// bytes in its own PCM format with a play position that the mixer advances as the device
// pulls frames, resampling to the device rate; streams write ahead of that position, exactly as
// they would into a looping hardware buffer.
//
// Every buffer call and the mix itself take the mixer's buffer lock, the last of the three
// sound locks (docs/threads-and-locks.md).

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "sound/resampling_kernel.h"

namespace sorven::sound {

// A PCM layout: 8-bit unsigned or 16-bit signed little-endian samples, interleaved.
struct PcmFormat {
  uint16_t channels = 2;
  uint32_t rate = 44'100;
  uint16_t bits = 16;
  uint32_t blockAlign() const { return channels * (bits / 8u); }
  uint32_t bytesPerSecond() const { return rate * blockAlign(); }
  uint8_t silenceByte() const { return bits == 8 ? 0x80 : 0; }
  bool operator==(const PcmFormat&) const = default;
};

// What the device plays: 16-bit signed, `channels` (1 or 2) at `rate`.
struct DeviceFormat {
  uint32_t rate = 44'100;
  uint16_t channels = 2;
};

class Mixer;

// How a buffer treats what it has played: a stream's ring plays round and round; a consumed
// ring turns each frame into silence once played, so a writer that falls behind is heard as a
// gap, never as old data (pushed sound, below).
enum class Playback { Looping, Consumed };

class SoundBuffer {
 public:
  SoundBuffer(Mixer& mixer, PcmFormat format, uint32_t bytes, Playback playback = Playback::Looping);
  const PcmFormat& format() const { return format_; }
  uint32_t size() const { return static_cast<uint32_t>(data_.size()); }

  // Copies `bytes` in at `position`, wrapping at the end of the ring.
  void write(uint32_t position, std::span<const uint8_t> bytes);
  // The byte offset of the frame the device plays next.
  uint32_t playPosition() const;
  void play();  // always looping, as streams use their buffers
  void stop();
  // Linear volumes reach here as attenuations; the repeat rule is applied here, per buffer.
  void setAttenuation(int32_t attenuation);
  int32_t appliedAttenuation() const;
  void setPan(int32_t pan);
  // Hz of the buffer's data; the buffer's own rate when never set.
  void setFrequency(uint32_t hz);
  // Frames the play position has passed since the buffer was made.
  uint64_t framesPlayed() const;
  // Played frames that a consumed ring keeps for the resampling filter before silencing them;
  // a writer leaves them alone.
  static constexpr uint32_t kHistoryFrames = ResamplingKernel::kBefore + 1;

 private:
  friend class Mixer;
  // Adds this buffer's next `frames` frames into `out` (device channels), under the lock.
  void mixInto(std::span<float> out, const DeviceFormat& device);
  template <int Bits, int Channels>
  void mixFrames(std::span<float> out, const DeviceFormat& device);
  template <int Bits, int Channels>
  void copyFrames(std::span<float> out, float leftGain, float rightGain);
  void passFrame(uint32_t frame);
  void silencePlayed(uint32_t first, size_t count);

  Mixer& mixer_;
  PcmFormat format_;
  std::vector<uint8_t> data_;
  uint32_t frames_;
  Playback playback_;
  uint64_t position_ = 0;  // 32.32 fixed point, in frames
  uint64_t framesPlayed_ = 0;
  bool playing_ = false;
  int32_t attenuation_ = 0;
  bool attenuationSet_ = false;
  int32_t pan_ = 0;
  uint32_t frequency_;
  ResamplingKernel kernel_;
};

class Mixer {
 public:
  explicit Mixer(DeviceFormat device = {}) : device_(device) {}
  const DeviceFormat& deviceFormat() const { return device_; }
  void setDeviceFormat(DeviceFormat device);

  // A silent buffer, kept in the mix until released.
  std::shared_ptr<SoundBuffer> createBuffer(const PcmFormat& format, uint32_t bytes,
                                            Playback playback = Playback::Looping);
  void release(const std::shared_ptr<SoundBuffer>& buffer);

  // The next `frames` device frames, every playing buffer summed, clamped to 16 bits.
  void mix(int16_t* out, size_t frames);

 private:
  friend class SoundBuffer;
  std::mutex& bufferLock() { return lock_; }

  mutable std::mutex lock_;
  DeviceFormat device_;
  std::vector<std::shared_ptr<SoundBuffer>> buffers_;
  std::vector<float> scratch_;
};

}  // namespace sorven::sound
