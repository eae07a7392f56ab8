// Sound through the real runtime: scripts play files, and the dumped audio (--dump-audio,
// 44,100 Hz stereo 16-bit from clock time 0) shows what the device would have played.

#include <cstring>

#include "game_run.h"

namespace {

using namespace sorven::e2e;

// A 16-bit stereo PCM WAV file at 44,100 Hz whose frame i is (i % 997 + 1, -(i % 991 + 1)):
// never silent, and every frame tells where in the file it comes from.
std::vector<int16_t> patternFrames(int frames, int salt = 0) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    samples.push_back(static_cast<int16_t>((i + salt) % 997 + 1 + salt));
    samples.push_back(static_cast<int16_t>(-((i + salt) % 991 + 1)));
  }
  return samples;
}

void writeWav(const fs::path& path, const std::vector<int16_t>& samples, int channels = 2, int rate = 44100) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  out << "RIFF";
  u32(36 + bytes);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out << "data";
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

class SoundRun : public GameRun {
 protected:
  void SetUp() override {
    GameRun::SetUp();
    // Full volumes, so the mix is the files' own samples.
    std::ofstream(dir / "game" / "update" / "sorven.env")
        << "TITLEBAR\tE2E TEST\nSTARTUP\tstart\nMUSICVOL\t1000\nSOUNDVOL\t1000\nVOICEVOL\t1000\n[EOF]\n";
  }
  fs::path soundFile(const std::string& name) const { return dir / "game" / "update" / name; }
  // The script's main body, then a wait of `ms` and the end.
  void body(const std::string& code, int ms = 3000) {
    script(".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n" + code + "    push.i " +
           std::to_string(ms) + "\n    builtin.pop wait, 1\n    builtin.pop system_end, 0\n");
  }
  // The dumped samples after the 44-byte header.
  std::vector<int16_t> dumpedAudio() {
    std::ifstream in(dir / "audio.wav", std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_GE(bytes.size(), 44u);
    if (bytes.size() < 44) return {};
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
  }
  int runDumped(const std::string& extra = "") { return run("--dump-audio " + (dir / "audio.wav").string() + " " + extra); }
};

// Where the first sound sample lies, in samples; -1 when all is silence.
ptrdiff_t firstSound(const std::vector<int16_t>& samples) {
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i] != 0) return static_cast<ptrdiff_t>(i);
  return -1;
}

bool allSilent(const std::vector<int16_t>& samples, size_t from) {
  return std::all_of(samples.begin() + static_cast<ptrdiff_t>(std::min(from, samples.size())), samples.end(),
                     [](int16_t s) { return s == 0; });
}

TEST_F(SoundRun, ASoundPlaysOnceFromItsFirstSampleThenSilence) {
  std::vector<int16_t> file = patternFrames(30000);
  writeWav(soundFile("bell.wav"), file);
  body("    push.s \"bell\"\n    builtin.pop sound, 1\n");
  ASSERT_EQ(runDumped(), 0) << errors;
  std::vector<int16_t> mix = dumpedAudio();
  // The whole run from clock 0: 3 s of wait, at 44,100 stereo frames a second.
  EXPECT_GE(mix.size(), 3u * 44100 * 2);
  ptrdiff_t start = firstSound(mix);
  ASSERT_GE(start, 0);
  EXPECT_EQ(start % 2, 0);
  // It starts at the stream's first service, within 200 ms of the call.
  EXPECT_LE(start / 2, 44100 / 5);
  ASSERT_GE(mix.size(), start + file.size());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), mix.begin() + start));
  EXPECT_TRUE(allSilent(mix, start + file.size()));
}

}  // namespace
