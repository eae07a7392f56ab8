/*
 * Turns linear volumes into attenuations and attenuations into amplitude factors, with pure
 * functions that share one silent floor.
 */
#include "sound/volume.h"

#include <algorithm>
#include <cmath>

namespace sorven::sound {

int32_t attenuationOf(int32_t linearVolume) {
  if (linearVolume <= 0) return kSilentAttenuation;
  // Cut toward zero: 500 gives −602.06 and so −602; 2,000 gives 602, which the clamp lowers to 0.
  auto a = static_cast<int32_t>(2000.0 * std::log10(linearVolume / 1000.0));
  return std::clamp(a, kSilentAttenuation, 0);
}

int32_t nextAppliedAttenuation(int32_t requested, int32_t lastApplied) {
  if (requested != lastApplied) return requested;
  // Repeating −600 gives −601; repeating −10,000 clamps back onto itself, so −9,999 is returned.
  int32_t lower = std::max(requested - 1, kSilentAttenuation);
  return lower != lastApplied ? lower : requested + 1;
}

float gainOf(int32_t attenuation) {
  if (attenuation <= kSilentAttenuation) return 0;
  if (attenuation >= 0) return 1;
  return static_cast<float>(std::pow(10.0, attenuation / 2000.0));
}

PanGains panGainsOf(int32_t pan) {
  pan = std::clamp(pan, -10'000, 10'000);
  PanGains gains;
  if (pan > 0) gains.left = gainOf(-pan);
  if (pan < 0) gains.right = gainOf(pan);
  return gains;
}

}  // namespace sorven::sound
