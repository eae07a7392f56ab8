/*
 * Reads the coefficient table of an ADPCM format chunk and turns one compressed block at a time
 * into 16-bit PCM. The decoder relies on the limits the parser enforces: one or two channels and
 * at least one coefficient pair. Each block sets up its predictors from its own header, so no
 * decoding state passes from one block to the next.
 */
#include "sound/adpcm.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "common/little_endian.h"

namespace sorven::sound {
namespace {

// Step factors in 1/256 units, indexed by the raw 4-bit code. Code 8 turns a step of 16 into 768 *
// 16 >> 8 = 48.
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kMinimumDelta = 16;
// A hostile file can grow the step without end; beyond this every sample is clamped anyway.
constexpr int64_t kMaximumDelta = INT32_MAX / 768;

struct ChannelState {
  int64_t coefficient1 = 0, coefficient2 = 0;
  int64_t delta = 0;
  int64_t sample1 = 0, sample2 = 0;

  // The sample comes from the old history and the old step; only then are both updated for the
  // next code. With coefficients 256 and 0, sample1 1000 and delta 16, code 15 counts as -1 and
  // gives 984.
  int16_t next(int code) {
    int64_t predicted = (sample1 * coefficient1 + sample2 * coefficient2) >> 8;
    int signedCode = code >= 8 ? code - 16 : code;
    int64_t sample = std::clamp<int64_t>(predicted + signedCode * delta, -32768, 32767);
    sample2 = sample1;
    sample1 = sample;
    delta = std::clamp<int64_t>(kAdaptation[code] * delta >> 8, kMinimumDelta, kMaximumDelta);
    return static_cast<int16_t>(sample);
  }
};

}  // namespace

std::optional<AdpcmFormat> parseAdpcmFormat(std::span<const uint8_t> fmt) {
  if (fmt.size() < 22) return std::nullopt;
  AdpcmFormat format;
  format.channels = loadLe16(fmt, 2);
  format.rate = loadLe32(fmt, 4);
  format.blockAlign = loadLe16(fmt, 12);
  // The stated count is capped by the pairs that fit: a 50-byte chunk holds at most 7.
  size_t count = std::min<size_t>(loadLe16(fmt, 20), (fmt.size() - 22) / 4);
  for (size_t i = 0; i < count; ++i)
    format.coefficients.push_back({static_cast<int16_t>(loadLe16(fmt, 22 + i * 4)),
                                   static_cast<int16_t>(loadLe16(fmt, 24 + i * 4))});
  if (format.channels < 1 || format.channels > 2 || format.blockAlign <= 7 * format.channels ||
      format.coefficients.empty())
    return std::nullopt;
  return format;
}

bool decodeAdpcmBlock(const AdpcmFormat& format, std::span<const uint8_t> block, std::vector<uint8_t>& out) {
  const size_t channels = format.channels;
  if (block.size() < 7 * channels) return true;
  size_t codes = (block.size() - 7 * channels) * 2;
  // The header itself carries two samples per channel, so a mono block of 256 bytes gives 2 + 498
  // = 500 frames.
  size_t frames = 2 + codes / channels;
  ChannelState state[2];
  for (size_t c = 0; c < channels; ++c) {
    uint8_t predictor = block[c];
    if (predictor >= format.coefficients.size()) {
      out.insert(out.end(), frames * channels * 2, 0);
      return false;
    }
    state[c].coefficient1 = format.coefficients[predictor][0];
    state[c].coefficient2 = format.coefficients[predictor][1];
    state[c].delta = static_cast<int16_t>(loadLe16(block.data() + channels + 2 * c));
    state[c].sample1 = static_cast<int16_t>(loadLe16(block.data() + 3 * channels + 2 * c));
    state[c].sample2 = static_cast<int16_t>(loadLe16(block.data() + 5 * channels + 2 * c));
  }
  size_t start = out.size();
  out.resize(start + frames * channels * 2);
  uint8_t* at = out.data() + start;
  auto put = [&at](int64_t sample) {
    storeLe16(at, static_cast<uint16_t>(sample));
    at += 2;
  };
  // sample2 is the older of the two header samples, so it goes out first.
  for (size_t c = 0; c < channels; ++c) put(state[c].sample2);
  for (size_t c = 0; c < channels; ++c) put(state[c].sample1);
  // Codes run high nibble first and alternate between the channels of a stereo block.
  const uint8_t* code = block.data() + 7 * channels;
  size_t used = codes - codes % channels;
  if (channels == 2) {
    for (size_t i = 0; i < used / 2; ++i) {
      put(state[0].next(code[i] >> 4));
      put(state[1].next(code[i] & 0x0F));
    }
    return true;
  }
  for (size_t i = 0; i < used; ++i) put(state[0].next(i % 2 == 0 ? code[i / 2] >> 4 : code[i / 2] & 0x0F));
  return true;
}

}  // namespace sorven::sound
