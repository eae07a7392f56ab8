#pragma once
// The audio device: 16-bit signed frames pulled from the mixer, either by the sound card's own
// callback (SDL2: PipeWire, PulseAudio or ALSA) or by its owner on the run's clock, which
// makes a headless run on the virtual clock play the same frames every time.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace sorven::platform {

struct AudioFormat {
  uint32_t rate = 44'100;
  uint16_t channels = 2;
};

// Fills `frames` interleaved frames of the device's format.
using AudioPull = std::function<void(int16_t* out, size_t frames)>;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual AudioFormat format() const = 0;
  // Pulled devices render up to `nowMs` of their clock here; a card's device plays by itself.
  virtual void advanceTo(uint32_t nowMs) { (void)nowMs; }
};

// SDL's default output, trying `formats` in order until one opens exactly as asked; nullptr,
// with SDL's reason in `error`, when none does.
std::unique_ptr<AudioDevice> openSdlAudioDevice(std::span<const AudioFormat> formats, AudioPull pull,
                                                std::string& error);

// Renders frames only when told the time: frame n plays at n × 1,000 / rate ms after clock 0.
class PulledAudioDevice final : public AudioDevice {
 public:
  PulledAudioDevice(AudioFormat format, AudioPull pull) : format_(format), pull_(std::move(pull)) {}
  AudioFormat format() const override { return format_; }
  void advanceTo(uint32_t nowMs) override;
  uint64_t framesPulled() const { return pulled_; }

 private:
  AudioFormat format_;
  AudioPull pull_;
  uint64_t pulled_ = 0;
};

}  // namespace sorven::platform
