/*
 * Builds the table of filter taps for one step, a row of 32 weights per phase, and keeps it until
 * the step changes.
 */
#include "sound/resampling_kernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorven::sound {
namespace {

// Of the lower Nyquist frequency: what is kept, the rest is the transition band.
constexpr double kPassband = 0.85;

double sinc(double x) { return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }

// Blackman over [-1, 1].
double window(double u) {
  if (u <= -1 || u >= 1) return 0;
  return 0.42 + 0.5 * std::cos(std::numbers::pi * u) + 0.08 * std::cos(2 * std::numbers::pi * u);
}

}  // namespace

void ResamplingKernel::prepare(uint64_t step) {
  if (step == step_ && !taps_.empty()) return;
  step_ = step;
  // Only a step above one frame lowers the cut-off: two frames give ratio 2 and 0.2125 cycles per
  // source frame, while slower steps keep 0.425.
  double ratio = std::max(1.0, static_cast<double>(step) / 4294967296.0);
  double cutoff = 0.5 * kPassband / ratio;  // cycles per source frame
  double half = kTaps / 2.0;
  taps_.assign(static_cast<size_t>(kPhases) * kTaps, 0.0f);
  for (int p = 0; p < kPhases; ++p) {
    double t = static_cast<double>(p) / kPhases;
    double weights[kTaps], sum = 0;
    for (int k = 0; k < kTaps; ++k) {
      double x = (k - kBefore) - t;
      weights[k] = 2 * cutoff * sinc(2 * cutoff * x) * window(x / half);
      sum += weights[k];
    }
    // Dividing by the row's sum keeps the level equal from phase to phase.
    for (int k = 0; k < kTaps; ++k) taps_[static_cast<size_t>(p) * kTaps + k] = static_cast<float>(weights[k] / sum);
  }
}

}  // namespace sorven::sound
