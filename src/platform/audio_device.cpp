/*
 * Plays sound by pulling 16-bit frames from a function the owner supplies. With the SDL device,
 * SDL's audio thread does the pulling from the moment the device is unpaused; with the pulled
 * device, the owner's thread does it inside advanceTo. A pull function given to SDL must therefore
 * cope with running beside the rest of the program.
 */
#include "platform/audio_device.h"

#include <SDL.h>

#include <vector>

namespace sorven::platform {
namespace {

class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice(SDL_AudioDeviceID id, AudioFormat format, std::unique_ptr<AudioPull> pull)
      : id_(id), format_(format), pull_(std::move(pull)) {}
  // Closing comes first because it ends the callbacks, which still use pull_; members are
  // destroyed only after this body. The quit balances the SDL_InitSubSystem of openSdlAudioDevice.
  ~SdlAudioDevice() override {
    SDL_CloseAudioDevice(id_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  AudioFormat format() const override { return format_; }

 private:
  SDL_AudioDeviceID id_;
  AudioFormat format_;
  std::unique_ptr<AudioPull> pull_;  // the callback's user data, alive until the device closes
};

void pullFrames(void* user, Uint8* stream, int bytes) {
  auto& pull = *static_cast<AudioPull*>(user);
  // SDL asks in bytes; the device's channel count is in the frame size it reports back.
  auto* samples = reinterpret_cast<int16_t*>(stream);
  pull(samples, static_cast<size_t>(bytes) / sizeof(int16_t));
}

}  // namespace

std::unique_ptr<AudioDevice> openSdlAudioDevice(std::span<const AudioFormat> formats, AudioPull pull,
                                                std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  for (const AudioFormat& format : formats) {
    // The callback gets samples; it turns them into frames with the channel count.
    auto callback = std::make_unique<AudioPull>([pull, channels = format.channels](int16_t* out, size_t samples) {
      pull(out, samples / channels);
    });
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.rate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = 1024;
    want.callback = pullFrames;
    want.userdata = callback.get();
    SDL_AudioSpec have{};
    // With no changes allowed (the last 0), SDL converts for the hardware itself, so `format`
    // stays true for the opened device.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
      error = SDL_GetError();
      continue;
    }
    SDL_PauseAudioDevice(id, 0);
    return std::make_unique<SdlAudioDevice>(id, format, std::move(callback));
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return nullptr;
}

void PulledAudioDevice::advanceTo(uint32_t nowMs) {
  // Counted from clock 0 and not from the last call, so rounding never adds up: at 44,100 Hz, 1 ms
  // gives 44 frames and 10 ms gives 441, not 440.
  uint64_t due = static_cast<uint64_t>(nowMs) * format_.rate / 1000;
  if (due <= pulled_) return;
  std::vector<int16_t> frames(static_cast<size_t>(due - pulled_) * format_.channels);
  pull_(frames.data(), static_cast<size_t>(due - pulled_));
  pulled_ = due;
}

}  // namespace sorven::platform
