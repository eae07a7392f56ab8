// The mixer pulled directly: buffers in their own formats, resampled, attenuated and summed.

#include "sound/mixer.h"
#include "sound/pushed_sound.h"

#include <gtest/gtest.h>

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

TEST(Mixer, AHalfRateMonoBufferIsInterpolatedBetweenItsFrames) {
  Mixer mixer;
  auto buffer = mixer.createBuffer({1, 22050, 16}, 8);
  buffer->write(0, pcm16({0, 1000, -1000, 3000}));
  buffer->play();
  // Every second device frame lies halfway between two source frames; the last one between
  // the ring's end and its start.
  EXPECT_EQ(pull(mixer, 8), (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 0, 0, -1000, -1000, 1000, 1000, 3000,
                                                  3000, 1500, 1500}));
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

TEST(Mixer, FrequencyChangesTheStep) {
  Mixer mixer;
  auto buffer = mixer.createBuffer({1, 44100, 16}, 8);
  buffer->write(0, pcm16({100, 200, 300, 400}));
  buffer->setFrequency(88200);
  buffer->play();
  EXPECT_EQ(pull(mixer, 2), (std::vector<int16_t>{100, 100, 300, 300}));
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
  PushedSound sound(mixer, {2, 100, 16}, 1);  // room for 100 frames
  std::vector<uint8_t> many(150 * 4 + 3, 0x01);
  EXPECT_EQ(sound.push(many), 400u);
  EXPECT_EQ(sound.push(many), 0u);
  pull(mixer, 10);  // the device at 44,100 Hz plays a 100 Hz sound slowly
  EXPECT_EQ(sound.framesPlayed(), 0u);
  EXPECT_EQ(sound.framesQueued(), 100u);
}

}  // namespace
