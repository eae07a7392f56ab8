#pragma once
// The mixer's resampling filter: a windowed sinc of 32 taps in 512 phases, its cut-off below
// the lower of the two Nyquist frequencies, so that a buffer played at another rate than the
// device's keeps its band and leaves no images or aliases above it.

#include <array>
#include <cstdint>
#include <vector>

namespace sorven::sound {

class ResamplingKernel {
 public:
  static constexpr int kTaps = 32;
  // The taps reach this many frames before the current one (and kTaps − kBefore − 1 after).
  static constexpr int kBefore = 15;
  static constexpr int kPhases = 512;

  // For `step` source frames per device frame, in 32.32 fixed point; a no-op when unchanged.
  void prepare(uint64_t step);
  // The taps for a position `fraction` (the low 32 bits) past a frame; they sum to 1.
  const float* taps(uint32_t fraction) const { return &taps_[(fraction >> 23) * kTaps]; }

 private:
  uint64_t step_ = 0;
  std::vector<float> taps_;
};

}  // namespace sorven::sound
