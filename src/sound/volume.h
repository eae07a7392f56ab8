#pragma once
// The engine's volumes: linear 0…1,000 for scripts and settings, hundredths of a decibel for
// buffers (0 full, −10,000 silent), and the gain the mixer applies for an attenuation.

#include <cstdint>

namespace sorven::sound {

inline constexpr int32_t kSilentAttenuation = -10'000;

// 2,000 × log10(v / 1,000), truncated; 0 and below is silence, nothing is louder than 0.
int32_t attenuationOf(int32_t linearVolume);

// Buffers never take the same attenuation twice in a row: a repeat moves one hundredth down
// (or up, at the floor). Scripts that set the same volume again hear the difference.
int32_t nextAppliedAttenuation(int32_t requested, int32_t lastApplied);

// Amplitude factor of an attenuation; exactly 0 for silence and exactly 1 for none.
float gainOf(int32_t attenuation);

// Left and right factors of a pan (−10,000 left … 10,000 right): the far side is attenuated.
struct PanGains {
  float left = 1;
  float right = 1;
};
PanGains panGainsOf(int32_t pan);

}  // namespace sorven::sound
