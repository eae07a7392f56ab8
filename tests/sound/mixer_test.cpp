// The mixer pulled directly: buffers in their own formats, resampled, attenuated and summed.

#include "sound/mixer.h"
#include "sound/pushed_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/little_endian.h"

namespace {

using namespace sorven::sound;

std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) sorven::appendLe16(bytes, static_cast<uint16_t>(s));
  return bytes;
}

std::vector<int16_t> pull(Mixer& mixer, size_t frames) {
  std::vector<int16_t> out(frames * mixer.deviceFormat().channels);
  mixer.mix(out.data(), frames);
  return out;
}

TEST(Mixer, ABufferAtTheDeviceRateIsCopiedExactly) {
  Mixer mixer;
  auto buffer = mixer.createBuffer({2, 44100, 16}, 16);
  buffer->write(0, pcm16({1, -1, 32767, -32768, 5, 6, 7, 8}));
  buffer->play();
  // Four frames, then the ring wraps to its start.
  EXPECT_EQ(pull(mixer, 5), (std::vector<int16_t>{1, -1, 32767, -32768, 5, 6, 7, 8, 1, -1}));
  EXPECT_EQ(buffer->playPosition(), 4u);
}

TEST(Mixer, AStoppedBufferIsSilentAndKeepsItsPosition) {
  Mixer mixer;
  auto buffer = mixer.createBuffer({2, 44100, 16}, 16);
  buffer->write(0, pcm16({1, 1, 2, 2, 3, 3, 4, 4}));
  buffer->play();
  pull(mixer, 1);
  buffer->stop();
  EXPECT_EQ(pull(mixer, 2), (std::vector<int16_t>{0, 0, 0, 0}));
  buffer->play();
  EXPECT_EQ(pull(mixer, 1), (std::vector<int16_t>{2, 2}));
}

// A 16-bit mono buffer at `rate` holding `seconds` of a sine of `hz` with amplitude 10,000.
std::shared_ptr<SoundBuffer> sineBuffer(Mixer& mixer, uint32_t rate, double hz, int seconds = 1) {
  std::vector<int16_t> samples;
  for (uint32_t i = 0; i < rate * seconds; ++i)
    samples.push_back(static_cast<int16_t>(std::lround(10000 * std::sin(2 * M_PI * hz * i / rate))));
  auto buffer = mixer.createBuffer({1, rate, 16}, static_cast<uint32_t>(samples.size() * 2));
  buffer->write(0, pcm16(samples));
  return buffer;
}

// The amplitude of the tone of `hz` in the left channel of `stereo` at 44,100 Hz, over whole
// seconds.
double amplitudeAt(const std::vector<int16_t>& stereo, double hz) {
  double re = 0, im = 0;
  size_t n = stereo.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    re += stereo[i * 2] * std::cos(2 * M_PI * hz * i / 44100);
    im += stereo[i * 2] * std::sin(2 * M_PI * hz * i / 44100);
  }
  return 2 * std::hypot(re, im) / static_cast<double>(n);
}

TEST(Mixer, ResamplingUpKeepsTheToneAndLeavesNoImage) {
  // 5 kHz at 22,050 Hz: played at 44,100 Hz its image would lie at 17,050 Hz. Linear
  // interpolation leaves it at 7 % of the tone; the filter below 0.1 %.
  Mixer mixer;
  auto buffer = sineBuffer(mixer, 22050, 5000);
  buffer->play();
  std::vector<int16_t> out = pull(mixer, 44100);
  EXPECT_NEAR(amplitudeAt(out, 5000), 10000, 100);
  EXPECT_LT(amplitudeAt(out, 17050), 10);
  // In time as well: the filter is centred on the play position.
  for (size_t i = 100; i < 200; ++i)
    EXPECT_NEAR(out[i * 2], 10000 * std::sin(2 * M_PI * 5000 * i / 44100), 150) << i;
}

TEST(Mixer, ResamplingDownLeavesNoAlias) {
  // 15 kHz played twice as fast lies at 30 kHz, above what the device plays: its alias at
  // 14.1 kHz must not be heard.
  Mixer mixer;
  auto buffer = sineBuffer(mixer, 44100, 15000, 2);
  buffer->setFrequency(88200);
  buffer->play();
  std::vector<int16_t> out = pull(mixer, 44100);
  EXPECT_LT(amplitudeAt(out, 14100), 10);
}

TEST(Mixer, EightBitSamplesAreCentredOn0x80) {
  Mixer mixer;
  auto buffer = mixer.createBuffer({1, 44100, 8}, 3);
  buffer->write(0, std::vector<uint8_t>{0x80, 0xFF, 0x00});
  buffer->play();
  EXPECT_EQ(pull(mixer, 3), (std::vector<int16_t>{0, 0, 32512, 32512, -32768, -32768}));
}

TEST(Mixer, VolumePanAndTheSumClampedTo16Bits) {
  Mixer mixer;
  auto quiet = mixer.createBuffer({2, 44100, 16}, 4);
  quiet->write(0, pcm16({10000, 10000}));
  quiet->setAttenuation(-2000);  // a tenth
  quiet->setPan(2000);           // the left side a further tenth
  quiet->play();
  EXPECT_EQ(pull(mixer, 1), (std::vector<int16_t>{100, 1000}));
  auto loud = mixer.createBuffer({2, 44100, 16}, 4);
  loud->write(0, pcm16({32000, -32000}));
  loud->play();
  EXPECT_EQ(pull(mixer, 1), (std::vector<int16_t>{32100, -31000}));
  auto louder = mixer.createBuffer({2, 44100, 16}, 4);
  louder->write(0, pcm16({32000, -32000}));
  louder->play();
  EXPECT_EQ(pull(mixer, 1), (std::vector<int16_t>{32767, -32768}));
  mixer.release(louder);
  mixer.release(loud);
  EXPECT_EQ(pull(mixer, 1), (std::vector<int16_t>{100, 1000}));
}

TEST(Mixer, SettingTheSameVolumeTwiceAlternatesByOneHundredth) {
  Mixer mixer;
  auto buffer = mixer.createBuffer({2, 44100, 16}, 4);
  std::vector<int32_t> applied;
  for (int i = 0; i < 4; ++i) {
    buffer->setAttenuation(-602);
    applied.push_back(buffer->appliedAttenuation());
  }
  EXPECT_EQ(applied, (std::vector<int32_t>{-602, -603, -602, -603}));
}

TEST(Mixer, FrequencyChangesThePitch) {
  Mixer mixer;
  auto buffer = sineBuffer(mixer, 44100, 441);
  buffer->setFrequency(22050);
  buffer->play();
  std::vector<int16_t> out = pull(mixer, 88200);
  EXPECT_NEAR(amplitudeAt(out, 220.5), 10000, 100);
  EXPECT_LT(amplitudeAt(out, 441), 10);
}

}  // namespace

namespace {

TEST(PushedSound, PlaysWhatIsPushedInOrderAndAGapAsSilence) {
  Mixer mixer;
  PushedSound sound(mixer, {1, 44100, 16}, 1);
  EXPECT_EQ(sound.push(pcm16({1, 2, 3})), 6u);
  EXPECT_EQ(sound.framesQueued(), 3u);
  EXPECT_EQ(pull(mixer, 5), (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 0, 0, 0, 0}));
  EXPECT_EQ(sound.framesPlayed(), 5u);
  EXPECT_EQ(sound.framesQueued(), 0u);
  // Pushed late: it starts where the device is, not where the last push ended.
  sound.push(pcm16({7, 8}));
  EXPECT_EQ(pull(mixer, 3), (std::vector<int16_t>{7, 7, 8, 8, 0, 0}));
  // Once round the ring, the old data is not heard again.
  std::vector<int16_t> rest(44100 - 8, 0);
  pull(mixer, rest.size());
  EXPECT_EQ(pull(mixer, 4), (std::vector<int16_t>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PushedSound, TakesNoMoreThanItsRoomAndOnlyWholeFrames) {
  Mixer mixer;
  PushedSound sound(mixer, {2, 100, 16}, 1);  // a ring of 100 frames, 16 kept for the filter
  std::vector<uint8_t> many(150 * 4 + 3, 0x01);
  EXPECT_EQ(sound.push(many), 84u * 4);
  EXPECT_EQ(sound.push(many), 0u);
  pull(mixer, 10);  // the device at 44,100 Hz plays a 100 Hz sound slowly
  EXPECT_EQ(sound.framesPlayed(), 0u);
  EXPECT_EQ(sound.framesQueued(), 84u);
}

}  // namespace
