#pragma once
// Microsoft ADPCM: blocks of 4-bit codes with a per-channel header, predicted from the two
// previous samples by a coefficient pair chosen per block and per channel.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sorven::sound {

struct AdpcmFormat {
  uint16_t channels = 1;
  uint32_t rate = 22'050;
  uint16_t blockAlign = 0;
  std::vector<std::array<int16_t, 2>> coefficients;
};

// From a WAV "fmt " chunk of format tag 2; nullopt when it is not a usable one.
std::optional<AdpcmFormat> parseAdpcmFormat(std::span<const uint8_t> fmt);

// Appends the block's samples as 16-bit little-endian interleaved PCM. A block shorter than
// its full size gives the samples it holds; a predictor index beyond the coefficients gives a
// block of silence and false.
bool decodeAdpcmBlock(const AdpcmFormat& format, std::span<const uint8_t> block, std::vector<uint8_t>& out);

}  // namespace sorven::sound
