// The WAV and Ogg readers against independent decoders: sox decodes its own Microsoft ADPCM
// files, oggdec the files oggenc makes. Damaged files end their data where they stop being
// valid.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "sound/decoder.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace sorven::sound;

// The shell's own lookup answers through its exit status, 0 when the name resolves, and its output
// is thrown away. Tests call this before any tool runs, so a machine without it skips instead of
// failing.
bool haveTool(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// ASSERT_EQ returns only from this helper, not from the test that called it. After a failed
// command the test is marked failed but carries on with whatever files exist.
void sh(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::vector<uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector, not an error, so the size checks in the
  // tests are what expose a missing reference file.
  return {std::istreambuf_iterator<char>(in), {}};
}

// The entry starts at offset 0 and spans the whole file. file_size throws if the file is missing.
Container containerOf(const fs::path& path) { return {path, 0, fs::file_size(path)}; }

std::vector<int16_t> samplesOf(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples;
  // Bytes are joined low byte first whatever the host's order, and an odd last byte is dropped: 5
  // bytes give 2 samples.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) samples.push_back(static_cast<int16_t>(sorven::loadLe16(&bytes[i])));
  return samples;
}

// Every unit until the data ends.
std::vector<uint8_t> decodeAll(Decoder& decoder) {
  std::vector<uint8_t> out;
  // The call in the condition does all the work. The guard ends the loop after 10,000 units, so a
  // decoder that never reports its end gives a wrong result instead of a hang.
  for (int guard = 0; guard < 10000 && decoder.fill(1, out); ++guard) {
  }
  return out;
}

// GoogleTest builds a new fixture for each test, so the fixed names such as tone.wav do not clash
// between tests, though loops within one test overwrite them.
class DecoderTest : public ::testing::Test {
 protected:
  sorven::testing::TempFolder temp;
  fs::path at(const std::string& name) const { return temp.path / name; }
  // A tone with two partials, so neither channel repeats quickly.
  void makeTone(const std::string& name, int channels, int rate, double seconds) {
    sh("sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " + at(name).string() +
       " synth " + std::to_string(seconds) + " sine 440 sine 1250 gain -3");
  }
};

TEST_F(DecoderTest, MicrosoftAdpcmDecodesAsSoxDecodesIt) {
  if (!haveTool("sox")) GTEST_SKIP() << "sox is not installed";
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    makeTone("tone.wav", channels, 22050, 0.7);
    // ADPCM is lossy, so the reference below is sox's decoding of this encoded file, not the tone
    // it was made from.
    sh("sox -q " + at("tone.wav").string() + " -e ms-adpcm " + at("adpcm.wav").string());
    sh("sox -q " + at("adpcm.wav").string() + " -t raw -e signed -b 16 -L " + at("sox.raw").string());
    std::unique_ptr<Decoder> decoder = openWav(containerOf(at("adpcm.wav")));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->format(), (PcmFormat{static_cast<uint16_t>(channels), 22050, 16}));
    std::vector<int16_t> ours = samplesOf(decodeAll(*decoder));
    std::vector<int16_t> theirs = samplesOf(bytesOf(at("sox.raw")));
    // Whole blocks only: sox may decode a last partial block that the reader drops.
    ASSERT_GT(ours.size(), theirs.size() * 9 / 10);
    // This must stop the test when it fails: std::equal below takes no end for the second range
    // and would read past theirs if ours were longer.
    ASSERT_LE(ours.size(), theirs.size());
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), theirs.begin()));
  }
}

TEST_F(DecoderTest, PcmIsReadAsItLiesInsideItsContainer) {
  if (!haveTool("sox")) GTEST_SKIP() << "sox is not installed";
  makeTone("tone.wav", 2, 44100, 0.3);
  std::vector<uint8_t> wav = bytesOf(at("tone.wav"));
  // As an archive member: other bytes before and after it.
  std::vector<uint8_t> archive(100, 0xAB);
  // The filler differs from the tone on both sides, so a wrong offset or an overrun of the
  // member's length would show up as 0xAB or 0xCD in the output.
  archive.insert(archive.end(), wav.begin(), wav.end());
  archive.insert(archive.end(), 5000, 0xCD);
  // The temporary stream closes at the end of this statement, which flushes the file before the
  // decoder opens it.
  std::ofstream(at("set.arc"), std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), archive.size());
  std::unique_ptr<Decoder> decoder = openWav({at("set.arc"), 100, wav.size()});
  ASSERT_TRUE(decoder);
  // One unit is 0.4 seconds of output: 44,100 × 4 bytes × 0.4 = 70,560. The 0.3 second tone, about
  // 52,920 bytes, is shorter than that, so the partial unit is covered as well.
  EXPECT_EQ(decoder->outputUnit(), 70560u);
  sh("sox -q " + at("tone.wav").string() + " -t raw " + at("tone.raw").string());
  std::vector<uint8_t> first = decodeAll(*decoder);
  EXPECT_EQ(first, bytesOf(at("tone.raw")));
  // The decoder has already run to its end here, so this also checks that rewinding clears the end
  // state.
  decoder->rewind();
  EXPECT_EQ(decodeAll(*decoder), first);
}

TEST_F(DecoderTest, OggVorbisDecodesAsOggdecDoes) {
  if (!haveTool("sox") || !haveTool("oggenc") || !haveTool("oggdec")) GTEST_SKIP() << "vorbis-tools are not installed";
  makeTone("tone.wav", 2, 44100, 1.5);
  sh("oggenc -Q -o " + at("tone.ogg").string() + " " + at("tone.wav").string());
  sh("oggdec -Q -R -o " + at("oggdec.raw").string() + " " + at("tone.ogg").string());
  std::unique_ptr<Decoder> decoder = openOgg(containerOf(at("tone.ogg")));
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->format(), (PcmFormat{2, 44100, 16}));
  std::vector<int16_t> ours = samplesOf(decodeAll(*decoder));
  std::vector<int16_t> theirs = samplesOf(bytesOf(at("oggdec.raw")));
  // Equal lengths are required before the loop indexes both vectors with the same i.
  ASSERT_EQ(ours.size(), theirs.size());
  // oggdec scales by 32,768, the engine by 32,767: the same sample, rescaled, to one step.
  size_t off = 0;
  for (size_t i = 0; i < ours.size(); ++i)
    if (std::abs(ours[i] - std::lround(theirs[i] * 32767.0 / 32768.0)) > 1) ++off;
  // Counting the misses gives one failure with a total rather than one message for each sample. A
  // reference of -32,768, for instance, rescales to -32,767.
  EXPECT_EQ(off, 0u);
}

// A 16-bit PCM WAV header with the given fields, then `data` bytes (claimed: `dataSize`).
std::vector<uint8_t> wavHeader(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint32_t dataSize,
                               size_t data) {
  std::vector<uint8_t> h;
  auto text = [&h](const char* four) { h.insert(h.end(), four, four + 4); };
  text("RIFF");
  // The RIFF length is left at 0, and files built this way are still expected to open.
  sorven::appendLe32(h, 0);
  text("WAVE");
  text("fmt ");
  sorven::appendLe32(h, 16);
  sorven::appendLe16(h, tag);
  sorven::appendLe16(h, channels);
  sorven::appendLe32(h, rate);
  // Unsigned arithmetic wraps here: the absurd rate 0x7FFFFFFF times 4 is stored as 0xFFFFFFFC.
  sorven::appendLe32(h, rate * blockAlign);
  sorven::appendLe16(h, blockAlign);
  sorven::appendLe16(h, 16);
  text("data");
  // The claimed size is independent of the bytes appended next, which lets a case promise more
  // data than the file holds.
  sorven::appendLe32(h, dataSize);
  h.insert(h.end(), data, 0x11);
  return h;
}

// A mono Microsoft ADPCM file of 32-byte blocks with the seven standard coefficient pairs;
// each block: predictor, delta 16, first sample 100, second sample 50, 25 bytes of code 0.
std::vector<uint8_t> adpcmFile(const std::vector<uint8_t>& predictors) {
  std::vector<uint8_t> h;
  auto text = [&h](const char* four) { h.insert(h.end(), four, four + 4); };
  text("RIFF");
  sorven::appendLe32(h, 0);
  text("WAVE");
  text("fmt ");
  // 50 bytes: the 16 common ones, 2 for the extra size, then 32 extra, made of 2 for samples per
  // block, 2 for the pair count and 7 × 4 for the coefficients.
  sorven::appendLe32(h, 50);
  for (uint32_t v : {2u, 1u}) sorven::appendLe16(h, v);  // tag, channels
  sorven::appendLe32(h, 22050);
  sorven::appendLe32(h, 22050 * 32 / 52);
  // A block's header takes 7 bytes and leaves 25 of its 32 for codes. Two codes a byte make 50
  // samples, and the two in the header bring it to 52.
  for (uint32_t v : {32u, 4u, 32u, 52u, 7u}) sorven::appendLe16(h, v);  // align, bits, extra, per block, pairs
  const int16_t pairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  for (const auto& pair : pairs)
    for (int16_t c : pair) sorven::appendLe16(h, static_cast<uint16_t>(c));
  text("data");
  sorven::appendLe32(h, static_cast<uint32_t>(predictors.size() * 32));
  for (uint8_t predictor : predictors) {
    h.push_back(predictor);
    for (uint32_t v : {16u, 100u, 50u}) sorven::appendLe16(h, v);
    h.insert(h.end(), 25, 0);
  }
  return h;
}

TEST_F(DecoderTest, AdpcmBlocksAsWorkedByHandAndABadPredictorSilencesItsUnit) {
  // Pair 0 predicts the first sample again: (100 × 256 + 50 × 0) >> 8 = 100; code 0 adds
  // nothing, and the step stays at the minimum of 16. Each block is 50, 100, then 50 × 100.
  std::vector<int16_t> block = {50};
  // The header's second sample is the older one, so 50 comes out first. The 51 values after it are
  // the header's 100 and the 50 decoded ones.
  block.insert(block.end(), 51, 100);
  struct Case {
    std::vector<uint8_t> predictors;
    std::vector<int16_t> expected;
  } cases[] = {
      {{0, 0}, {}},
      {{0, 7}, std::vector<int16_t>(104, 0)},  // pair 7 does not exist
  };
  cases[0].expected = block;
  cases[0].expected.insert(cases[0].expected.end(), block.begin(), block.end());
  // Both blocks fit in one unit, so the bad predictor in the second also silences the valid first:
  // 2 × 52 = 104 zeros. With two good blocks the pattern simply repeats, as each header sets the
  // state anew.
  for (const Case& c : cases) {
    std::vector<uint8_t> file = adpcmFile(c.predictors);
    std::ofstream(at("adpcm.wav"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    std::unique_ptr<Decoder> decoder = openWav(containerOf(at("adpcm.wav")));
    ASSERT_TRUE(decoder);
    // 22,050 × 2 bytes × 0.4 = 17,640, and 17,640 / 32 = 551.25, so 551 blocks or 17,632 bytes
    // remain. The factor 4 is the growth from 4-bit codes to 16-bit samples.
    EXPECT_EQ(decoder->outputUnit(), 17632u * 4);  // 17,640 rounded down to whole blocks
    EXPECT_EQ(samplesOf(decodeAll(*decoder)), c.expected);
  }
}

// In the first case the claim is cut to the 1,002 bytes present and then to whole 4-byte frames,
// 250 × 4 = 1,000. The other headers must be refused with a null decoder.
TEST_F(DecoderTest, DamagedWavFilesNeverReadBeyondWhatTheyHold) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool opens;
    size_t bytes;  // decoded
  } cases[] = {
      {"data chunk beyond the file", wavHeader(1, 2, 44100, 4, 0x7FFFFFF0, 1002), true, 1000},
      {"absurd channel count", wavHeader(1, 300, 44100, 600, 100, 100), false, 0},
      {"absurd rate", wavHeader(1, 2, 0x7FFFFFFF, 4, 100, 100), false, 0},
      {"zero rate", wavHeader(1, 2, 0, 4, 100, 100), false, 0},
      {"unknown format tag", wavHeader(85, 2, 44100, 4, 100, 100), false, 0},
      {"zero block align, adpcm", wavHeader(2, 1, 22050, 0, 100, 100), false, 0},
      {"only the RIFF header", std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(at("bad.wav"), std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()), c.file.size());
    std::unique_ptr<Decoder> decoder = openWav(containerOf(at("bad.wav")));
    ASSERT_EQ(decoder != nullptr, c.opens);
    if (decoder) {
      EXPECT_EQ(decodeAll(*decoder).size(), c.bytes);
    }
  }
}

TEST_F(DecoderTest, ATruncatedOggFileEndsWhereItStops) {
  if (!haveTool("sox") || !haveTool("oggenc")) GTEST_SKIP() << "vorbis-tools are not installed";
  makeTone("tone.wav", 1, 22050, 2.0);
  sh("oggenc -Q -o " + at("tone.ogg").string() + " " + at("tone.wav").string());
  std::vector<uint8_t> whole = bytesOf(at("tone.ogg"));
  std::unique_ptr<Decoder> full = openOgg(containerOf(at("tone.ogg")));
  ASSERT_TRUE(full);
  size_t wholeBytes = decodeAll(*full).size();
  // The cuts fall in the middle of the audio, just before the end, and twice near the start. At 30
  // bytes not even the first Ogg page is complete.
  for (size_t keep : {whole.size() / 2, whole.size() - 100, size_t{200}, size_t{30}}) {
    SCOPED_TRACE(keep);
    std::ofstream(at("cut.ogg"), std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), keep);
    std::unique_ptr<Decoder> cut = openOgg(containerOf(at("cut.ogg")));
    // Either outcome of opening is accepted; a cut file that does open must yield less than the
    // whole one.
    if (cut) {
      EXPECT_LT(decodeAll(*cut).size(), wholeBytes);
    }
  }
  // Garbage after the headers: the data ends, nothing hangs.
  std::vector<uint8_t> noisy(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() / 2));
  for (int i = 0; i < 300000; ++i) noisy.push_back(static_cast<uint8_t>(i * 7919));
  std::ofstream(at("noisy.ogg"), std::ios::binary).write(reinterpret_cast<const char*>(noisy.data()), noisy.size());
  std::unique_ptr<Decoder> decoder = openOgg(containerOf(at("noisy.ogg")));
  // Unlike the short cuts above, half the file still holds the complete Vorbis headers, so opening
  // has to succeed and the damage is met only while decoding.
  ASSERT_TRUE(decoder);
  EXPECT_LT(decodeAll(*decoder).size(), wholeBytes);
}

}  // namespace
