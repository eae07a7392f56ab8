// The audio dump: a 16-bit PCM WAV file, its sizes written at the end.

#include "sound/wav_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/temp_folder.h"

namespace {

using namespace sorven::sound;

// A file that cannot be opened yields an empty vector, so a missing file shows up as a failed
// comparison in the caller.
std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(WavWriter, WritesTheHeaderAndFramesAsLittleEndian) {
  sorven::testing::TempFolder temp;
  auto target = temp.path / "out.wav";
  WavWriter writer(target, 44100, 2);
  ASSERT_TRUE(writer.ok());
  // Two stereo frames, interleaved left then right. The two bytes of 0x1234 differ, so a swapped
  // byte order would show: it must be stored as 0x34, 0x12.
  const int16_t frames[] = {1, -1, 0x1234, -32768};
  writer.append(frames, 2);
  EXPECT_FALSE(std::filesystem::exists(target));  // only once finished
  ASSERT_TRUE(writer.finish());
  // Both sizes follow from 2 frames × 4 bytes = 8: the data size is 8, the RIFF size 36 + 8 = 44,
  // counting everything after its own field.
  const std::vector<uint8_t> expected = {
      'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',  //
      16, 0, 0, 0,                                                              // fmt size
      1, 0, 2, 0,                                                               // PCM, stereo
      0x44, 0xAC, 0, 0,                                                         // 44,100 Hz
      0x10, 0xB1, 0x02, 0,                                                      // 176,400 bytes/s
      4, 0, 16, 0,                                                              // block, bits
      'd', 'a', 't', 'a', 8, 0, 0, 0,                                           //
      1, 0, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80};
  EXPECT_EQ(bytesOf(target), expected);
  EXPECT_FALSE(std::filesystem::exists(temp.path / "out.wav.part"));
}

TEST(WavWriter, AnUnwritableTargetFailsAndLeavesNothing) {
  sorven::testing::TempFolder temp;
  // The parent folder does not exist, so opening fails at construction; the writer must not create
  // the folder to get round that.
  WavWriter writer(temp.path / "missing" / "out.wav", 44100, 2);
  EXPECT_FALSE(writer.ok());
  EXPECT_FALSE(writer.finish());
  EXPECT_FALSE(std::filesystem::exists(temp.path / "missing"));
}

}  // namespace
