// The real device path: SDL's own output, through its file-writing driver.

#include "platform/audio_device.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace {

using namespace sorven::platform;

TEST(SdlAudioDevice, PlaysWhatItPullsInTheFormatItOpened) {
  sorven::testing::TempFolder temp;
  std::filesystem::path output = temp.path / "device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  // Frame i is (i, -i), counted across pulls.
  int32_t next = 0;
  AudioPull pull = [&next](int16_t* out, size_t frames) {
    for (size_t i = 0; i < frames; ++i, ++next) {
      out[i * 2] = static_cast<int16_t>(next % 30000);
      out[i * 2 + 1] = static_cast<int16_t>(-(next % 30000));
    }
  };
  const AudioFormat formats[] = {{44100, 2}};
  std::string error;
  std::unique_ptr<AudioDevice> device = openSdlAudioDevice(formats, pull, error);
  ASSERT_TRUE(device) << error;
  EXPECT_EQ(device->format().rate, 44100u);
  EXPECT_EQ(device->format().channels, 2);
  // The driver writes a buffer at a time, at the card's pace; a busy machine may take longer.
  for (int i = 0; i < 200 && (!std::filesystem::exists(output) || std::filesystem::file_size(output) < 16384); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  device.reset();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");

  std::ifstream in(output, std::ios::binary);
  std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  ASSERT_GE(samples.size(), 2048u);
  for (size_t i = 0; i < samples.size() / 2; ++i) {
    ASSERT_EQ(samples[i * 2], static_cast<int16_t>(i % 30000)) << i;
    ASSERT_EQ(samples[i * 2 + 1], static_cast<int16_t>(-static_cast<int>(i % 30000))) << i;
  }
}

}  // namespace
