// Sound through the real runtime: scripts play files, and the dumped audio (--dump-audio,
// 44,100 Hz stereo 16-bit from clock time 0) shows what the device would have played.

#include <cstring>

#include "game_run.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "common/sjis.h"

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
  // The debug log without its time stamps and call traces.
  std::string debugLog() {
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().filename() == "debugout.log") {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {}), entries;
        stripTimeStamps(text);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
          if (!line.starts_with("start.svs(") && !line.starts_with("-----")) entries += line + "\n";
        return entries;
      }
    return {};
  }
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

// Script lines: push the arguments (ints, or strings in quotes) last first, as the compiler does,
// call, keep or drop the result.
std::string arg(const std::string& a) {
  return a.starts_with("\"") ? "    push.s " + a + "\n" : "    push.i " + a + "\n";
}
std::string call(const std::string& name, std::vector<std::string> args = {}) {
  std::string code;
  for (auto a = args.rbegin(); a != args.rend(); ++a) code += arg(*a);
  return code + "    builtin.pop " + name + ", " + std::to_string(args.size()) + "\n";
}
// Calls, then writes the result to the debug log as one line.
std::string logged(const std::string& name, std::vector<std::string> args = {}) {
  std::string code;
  for (auto a = args.rbegin(); a != args.rend(); ++a) code += arg(*a);
  return code + "    builtin " + name + ", " + std::to_string(args.size()) + "\n    builtin.pop debugout, 1\n";
}
std::string waitMs(int ms) { return call("wait", {std::to_string(ms)}); }

// `pieces` one after another from `at`, to the sample, as far as the mix goes.
::testing::AssertionResult playsInOrder(const std::vector<int16_t>& mix, size_t at,
                                        const std::vector<std::vector<int16_t>>& pieces) {
  for (size_t p = 0; p < pieces.size(); ++p) {
    const std::vector<int16_t>& piece = pieces[p];
    for (size_t i = 0; i < piece.size() && at + i < mix.size(); ++i)
      if (mix[at + i] != piece[i])
        return ::testing::AssertionFailure() << "piece " << p << " differs at its sample " << i;
    at += piece.size();
    if (at >= mix.size()) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionSuccess();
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

namespace {

// 44,100 stereo frames a second: the samples of `ms` milliseconds.
size_t samplesOf(int ms) { return static_cast<size_t>(ms) * 441 / 10 * 2; }

TEST_F(SoundRun, ACountedLoopPlaysExactlyItsCountAndANameFindsItsWavWhateverItsFolderAndExtension) {
  std::vector<int16_t> file = patternFrames(22050);
  writeWav(soundFile("bell.wav"), file);
  body(call("sound", {"\"se\\\\bell.mp3\"", std::to_string(0x40000003)}));
  ASSERT_EQ(runDumped(), 0) << errors;
  std::vector<int16_t> mix = dumpedAudio();
  ptrdiff_t start = firstSound(mix);
  ASSERT_GE(start, 0);
  ASSERT_GE(mix.size(), start + 3 * file.size());
  EXPECT_TRUE(playsInOrder(mix, start, {file, file, file}));
  EXPECT_TRUE(allSilent(mix, start + 3 * file.size()));
}

TEST_F(SoundRun, AnIntroJoinsItsLoopPartAndAQueuedReplacementWaitsForTheLoopPartsEnd) {
  std::vector<int16_t> intro = patternFrames(13230, 1), loop = patternFrames(17640, 2), next = patternFrames(22050, 3);
  writeWav(soundFile("intro.wav"), intro);
  writeWav(soundFile("loop.wav"), loop);
  writeWav(soundFile("next.wav"), next);
  body(call("music_intro", {"\"intro\"", "\"loop\""}) + call("music_replace", {"\"next\""}), 2500);
  ASSERT_EQ(runDumped(), 0) << errors;
  std::vector<int16_t> mix = dumpedAudio();
  ptrdiff_t start = firstSound(mix);
  ASSERT_GE(start, 0);
  ASSERT_GE(mix.size(), start + intro.size() + loop.size() + 2 * next.size());
  // The replacement loops in its turn.
  EXPECT_TRUE(playsInOrder(mix, start, {intro, loop, next, next}));
}

TEST_F(SoundRun, StatusIsOneWhilePlayingThenZeroOnceOrMinusOneLooping) {
  writeWav(soundFile("bell.wav"), patternFrames(22050));
  body(call("sound", {"\"bell\""}) + call("sound2", {"\"bell\"", "1"}) + waitMs(300) + logged("sound_stat") +
       logged("sound2_stat") + logged("sound_get_fn$") + logged("sound2_is_loop") + waitMs(1500) +
       logged("sound_stat") + logged("sound2_stat") + logged("sound_get_fn$") + logged("sound_is_loop") +
       logged("sound2_get_fn$"));  // a name only while the status is positive
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(debugLog(), "1 \n1 \nbell.wav \n1 \n0 \n-1 \n \n0 \n \n");
}

TEST_F(SoundRun, AFadeOutOfZeroMillisecondsStopsAtOnce) {
  writeWav(soundFile("long.wav"), patternFrames(88200));
  body(call("sound", {"\"long\""}) + waitMs(500) + call("sound_fadeout", {"0"}) + logged("sound_stat"), 1500);
  ASSERT_EQ(runDumped(), 0) << errors;
  std::vector<int16_t> mix = dumpedAudio();
  EXPECT_GE(firstSound(mix), 0);
  // Gone by the stream's next service, within 100 ms.
  EXPECT_TRUE(allSilent(mix, samplesOf(610)));
  EXPECT_EQ(debugLog(), "0 \n");
}

TEST_F(SoundRun, MusicOfTheSameNameAndAPopAfterAPushGoOnWithoutARestart) {
  std::vector<int16_t> song = patternFrames(88200, 5);
  writeWav(soundFile("song.wav"), song);
  body(call("music", {"\"song\""}) + waitMs(400) + call("music", {"\"SONG.ogg\"", "1"}) + call("music_push") +
       call("music_pop") + waitMs(400) + logged("music_stat"), 1000);
  ASSERT_EQ(runDumped(), 0) << errors;
  std::vector<int16_t> mix = dumpedAudio();
  ptrdiff_t start = firstSound(mix);
  ASSERT_GE(start, 0);
  EXPECT_TRUE(playsInOrder(mix, start, {song}));
  EXPECT_EQ(debugLog(), "1 \n");
}

TEST_F(SoundRun, MusicPopPlaysThePushedMusicAgain) {
  writeWav(soundFile("a.wav"), patternFrames(88200, 1));
  writeWav(soundFile("b.wav"), patternFrames(88200, 2));
  std::vector<int16_t> a = patternFrames(88200, 1);
  body(call("music", {"\"a\""}) + call("music_push") + call("music", {"\"b\""}) + waitMs(500) + call("music_pop"),
       1500);
  ASSERT_EQ(runDumped(), 0) << errors;
  std::vector<int16_t> mix = dumpedAudio();
  // After the pop, "a" plays again from its first sample.
  size_t from = samplesOf(500);
  auto at = std::search(mix.begin() + static_cast<ptrdiff_t>(from), mix.end(), a.begin(), a.begin() + 2000);
  ASSERT_NE(at, mix.end());
  EXPECT_TRUE(playsInOrder(mix, static_cast<size_t>(at - mix.begin()), {a}));
}

TEST_F(SoundRun, NoVoiceLeavesTheCurrentVoicePlaying) {
  std::vector<int16_t> line = patternFrames(44100, 7);
  writeWav(soundFile("line.wav"), line);
  body(call("voice", {"\"line\""}) + waitMs(300) + call("voice", {"\"##nw##\""}) + logged("voice_get_fn$") +
       logged("voice_stat"), 1500);
  ASSERT_EQ(runDumped(), 0) << errors;
  std::vector<int16_t> mix = dumpedAudio();
  ptrdiff_t start = firstSound(mix);
  ASSERT_GE(start, 0);
  ASSERT_GE(mix.size(), start + line.size());
  EXPECT_TRUE(playsInOrder(mix, start, {line}));
  EXPECT_TRUE(allSilent(mix, start + line.size()));
  EXPECT_EQ(debugLog(), "##nw## \n1 \n");
}

TEST_F(SoundRun, NumberedChannelsStopAtNineteenAndMissingFilesAreLogged) {
  writeWav(soundFile("bell.wav"), patternFrames(4410));
  body(call("voice_ch", {"20", "\"bell\""}) + call("sound_ch", {"3", "\"bell\""}) + logged("sound_ch_get_fn$", {"3"}) +
       logged("sound_ch_stat", {"3"}) + call("sound", {"\"nothing\""}), 300);
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_NE(errors.find("voice_ch : chは0～19です"), std::string::npos) << errors;
  std::string log = debugLog();
  EXPECT_NE(log.find("bell \n1 \n"), std::string::npos) << log;
  EXPECT_NE(log.find(sorven::sjis::fromUtf8("sound : ファイル[nothing]が存在しません")), std::string::npos) << log;
}

// Every sound built-in from a script, with the arguments a game gives; none may be unknown
// or fail.
TEST_F(SoundRun, EveryBuiltinRunsFromAScript) {
  writeWav(soundFile("bell.wav"), patternFrames(4410));
  std::string code;
  auto add = [&code](const std::string& name, std::vector<std::string> args = {}) { code += call(name, args); };
  add("music", {"\"bell\"", "1"});
  add("music_vol", {"800"});
  add("music_frequency", {"22050"});
  add("music_pause");
  add("music_resume");
  add("music_fade", {"500", "100"});
  add("music_stat");
  add("music_stat_reset");
  add("music_push");
  add("music_replace", {"\"bell\"", "0"});
  add("music_replace_intro", {"\"bell\"", "\"bell\""});
  add("music_pop");
  add("music_intro", {"\"bell\"", "\"bell\""});
  add("music_fadeout", {"50"});
  add("music", {"\"bell\"", "0"});
  add("music_wait");
  add("music", {"\"bell\""});
  add("music_fadeout_wait", {"50"});
  add("music_stop");
  for (std::string prefix : {"sound", "sound2", "sound3", "sound4"}) {
    add(prefix, {"\"bell\"", "1"});
    add(prefix + "_vol", {"700"});
    add(prefix + "_pan", {"-3000"});
    add(prefix + "_fade", {"300", "50"});
    add(prefix + "_stat");
    add(prefix + "_get_fn$");
    add(prefix + "_is_loop");
    add(prefix + "_fadeout", {"20"});
    add(prefix + "_intro", {"\"bell\"", "\"bell\""});
    add(prefix + "_stop");
    add(prefix, {"\"bell\""});
    add(prefix + "_wait");
  }
  add("sound_file_exist", {"\"bell\""});
  add("voice_vol", {"900"});
  add("voice_pan", {"2000"});
  add("voice_male");
  add("voice", {"\"bell\"", "1"});
  add("voice_fade", {"400", "50"});
  add("voice_stat");
  add("voice_get_fn$");
  add("voice_fadeout", {"10"});
  add("voice_skip");
  add("voice", {"\"bell\""});
  add("voice_direct", {"\"bell\""});
  add("voice_wait");
  add("voice_stop");
  for (std::string prefix : {"sound_ch", "voice_ch"}) {
    add(prefix + "_vol", {"2", "600"});
    add(prefix + "_pan", {"2", "-500"});
    add(prefix, {"2", "\"bell\"", "1"});
    add(prefix + "_fade", {"2", "300", "50"});
    add(prefix + "_stat", {"2"});
    add(prefix + "_get_fn$", {"2"});
    add(prefix + "_fadeout", {"2", "30"});
    add(prefix, {"2", "\"bell\""});
    add(prefix + "_wait", {"2"});
    add(prefix + "_stop", {"2"});
  }
  body(code + logged("sound_file_exist", {"\"bell.ogg\""}) + logged("sound_file_exist", {"\"none\""}), 100);
  ASSERT_EQ(runDumped(), 0) << errors;
  EXPECT_EQ(errors.find("定義されていません"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("ch"), std::string::npos) << errors;
  EXPECT_EQ(debugLog(), "1 \n0 \n");
  EXPECT_GE(firstSound(dumpedAudio()), 0);
}

}  // namespace

namespace {

// The demo game's music (an Ogg intro and loop part) and its voice line (Microsoft ADPCM, mono
// 22,050 Hz), against the same files decoded by oggdec and sox.
class DemoSound : public SoundRun {
 protected:
  void SetUp() override {
    SoundRun::SetUp();
    fs::remove_all(dir / "game");
    fs::copy(fs::path(SORVEN_BINARY_DIR) / "examples" / "demo", dir / "game", fs::copy_options::recursive);
    // Without the opening movie (the demo goes on without it) the mix begins with the music.
    fs::remove(dir / "game" / "movie" / "opening.mpg");
  }
  // The demo as a player plays it: the click, the choice, the close.
  int runPlayed() {
    return runDumped("--input " + (fs::path(SORVEN_SOURCE_DIR) / "examples" / "demo" / "headless_play.txt").string());
  }
  // Samples of a file decoded by an outside tool into raw 16-bit little-endian.
  std::vector<int16_t> decoded(const std::string& command) {
    fs::path raw = dir / "decoded.raw";
    EXPECT_EQ(std::system((command + " " + raw.string()).c_str()), 0) << command;
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }
};

TEST_F(DemoSound, MusicWithItsLoopPartAndAVoiceLinePlayAsTheirFilesDecode) {
  if (std::system("command -v oggdec >/dev/null && command -v sox >/dev/null") != 0)
    GTEST_SKIP() << "oggdec and sox are needed";
  fs::path update = dir / "game" / "update";
  std::vector<int16_t> intro = decoded("oggdec -Q -R " + (update / "theme_intro.ogg").string() + " -o");
  std::vector<int16_t> loop = decoded("oggdec -Q -R " + (update / "theme_loop.ogg").string() + " -o");
  // The voice as sox resamples it to the device's 44,100 Hz stereo, without dither.
  std::vector<int16_t> voice =
      decoded("sox -q -D " + (update / "hello.wav").string() + " -r 44100 -c 2 -t raw -e signed -b 16 -L");
  ASSERT_EQ(runPlayed(), 0) << errors;
  std::vector<int16_t> mix = dumpedAudio();

  // The music at the default music volume 650 (-3.74 dB); oggdec scales by 32,768 where the
  // engine scales by 32,767. Intro, then the loop part over and over.
  const double musicGain = std::pow(10.0, -374 / 2000.0);
  std::vector<double> music;
  while (music.size() < mix.size()) {
    const std::vector<int16_t>& part = music.empty() ? intro : loop;
    for (int16_t s : part) music.push_back(s * 32767.0 / 32768.0 * musicGain);
  }
  auto loud = [](double s) { return std::abs(s) > 200; };
  size_t musicFirst = static_cast<size_t>(std::find_if(music.begin(), music.end(), loud) - music.begin());
  size_t mixFirst = static_cast<size_t>(std::find_if(mix.begin(), mix.end(), loud) - mix.begin());
  ASSERT_GE(mixFirst, musicFirst);
  size_t start = mixFirst - musicFirst;
  ASSERT_EQ(start % 2, 0u);

  // The voice starts at a stream service, on the 100 ms grid of the music.
  std::vector<double> voiceMix(voice.begin(), voice.end());
  auto deviation = [&](size_t voiceAt, size_t from, size_t to) {
    double worst = 0;
    for (size_t i = from; i < to && i < mix.size(); ++i) {
      double expected = music[i - start] + (i >= voiceAt && i - voiceAt < voiceMix.size() ? voiceMix[i - voiceAt] : 0);
      worst = std::max(worst, std::abs(mix[i] - expected));
    }
    return worst;
  };
  size_t voiceAt = 0;
  double best = 1e9;
  for (size_t k = 30; k <= 45; ++k) {
    size_t at = start + k * samplesOf(100);
    double d = deviation(at, at, at + voiceMix.size());
    if (d < best) best = d, voiceAt = at;
  }
  ASSERT_GT(voiceAt, 0u);
  ASSERT_GE(mix.size(), voiceAt + voiceMix.size());
  // Three and a half seconds of music alone, to within the rounding of the two scalings; then
  // music and voice together, to within what two resampling filters differ by (a few steps,
  // some 0.15 % of the voice's peak at worst).
  EXPECT_LE(deviation(SIZE_MAX, start, voiceAt), 2.0);
  EXPECT_LE(deviation(voiceAt, voiceAt, voiceAt + voiceMix.size()), 48.0);
  double squares = 0;
  for (size_t i = 0; i < voiceMix.size(); ++i) {
    double d = mix[voiceAt + i] - music[voiceAt + i - start] - voiceMix[i];
    squares += d * d;
  }
  EXPECT_LE(std::sqrt(squares / static_cast<double>(voiceMix.size())), 6.0);
  EXPECT_GE(voiceAt - start, samplesOf(3500));
  EXPECT_LE(voiceAt - start, samplesOf(3700));
  // Once a choice is made, the music fades out before the player closes the game.
  ASSERT_GE(mix.size(), voiceAt + voiceMix.size() + samplesOf(1000));
  auto peak = [&](size_t from, size_t to) {
    return std::abs(*std::max_element(mix.begin() + from, mix.begin() + to,
                                      [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); }));
  };
  EXPECT_GT(peak(start, voiceAt), 8000);
  EXPECT_LT(peak(mix.size() - samplesOf(100), mix.size()), 2000);
}

}  // namespace

namespace {

// A save point while music and a looping sound play, beside a sound played once: after the
// load, the music and the looping sound play again at their volumes, the other does not.
TEST_F(SoundRun, ALoadedSaveStartsItsMusicAndLoopingSoundsAgain) {
  writeWav(soundFile("song.wav"), patternFrames(44100, 1));
  writeWav(soundFile("rain.wav"), patternFrames(22050, 2));
  writeWav(soundFile("bell.wav"), patternFrames(22050, 3));
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
)" + call("music_vol", {"500"}) + call("music", {"\"song\"", "1"}) + call("sound_vol", {"300"}) +
         call("sound", {"\"rain\"", "1"}) + call("sound2", {"\"bell\""}) + R"(
    line 2
    builtin.pop save_point, 0
    push.var #passes@GLOBAL pre++
    push.i 1
    eq.i
    jf loaded
    push.i 1
    builtin.pop do_save, 1
)" + call("music_stop") + call("sound_stop") + call("sound2_stop") + R"(
    push.i 1
    builtin.pop do_load, 1
    push.i 0
    return
loaded:
)" + waitMs(300) + logged("music_stat") + logged("sound_stat") + logged("sound_get_fn$") + logged("sound_is_loop") +
         logged("sound2_stat") + "    builtin.pop system_end, 0\n    push.i 0\n    return\n");
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(debugLog(), "1 \n1 \nrain.wav \n1 \n0 \n");
}

}  // namespace

namespace {

// Skip mode: waits stop their stream and end at once, fade-outs take no time, and a voice plays
// only when it loops.
TEST_F(SoundRun, SkipModeStopsWaitsAndFadesAtOnceAndSkipsVoicesThatDoNotLoop) {
  writeWav(soundFile("long.wav"), patternFrames(88200));
  body(call("set_fast_mode_force") + waitMs(20) + call("sound", {"\"long\""}) + call("music", {"\"long\""}) +
           call("sound_wait") + logged("sound_stat") + call("music_fadeout_wait", {"1500"}) + logged("music_stat") +
           call("voice", {"\"long\""}) + logged("voice_stat") + call("voice", {"\"long\"", "1"}) +
           logged("voice_stat") + logged("get_play_mode_bits"),
       10);
  ASSERT_EQ(run("--max-ms 1000"), 0) << errors;
  EXPECT_EQ(debugLog(), "0 \n0 \n0 \n1 \n1 \n");
}

}  // namespace

namespace {

// `restart` keeps the sound through the reset it asks for: the music started before it still
// plays after it, and the channel still knows it.
TEST_F(SoundRun, RestartKeepsTheSoundPlaying) {
  writeWav(soundFile("song.wav"), patternFrames(88200, 1));
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    push.var #passes@GLOBAL pre++
    push.i 1
    eq.i
    jf second
)" + call("music", {"\"song\"", "1"}) + waitMs(200) + call("restart", {"\"start\""}) + R"(
    push.i 0
    return
second:
)" + logged("music_stat") + call("music_stop") + logged("music_stat") +
         "    builtin.pop system_end, 0\n    push.i 0\n    return\n");
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(debugLog(), "1 \n0 \n");
}

}  // namespace

namespace {

// Voices go through the message console: a voice record in the text plays on the voice
// channel, and voice_male marks the next record, which the player's TalkMale setting mutes.
TEST_F(SoundRun, VoiceRecordsOfTheTextPlayAndAMaleVoiceFollowsTalkMale) {
  writeWav(soundFile("line.wav"), patternFrames(22050, 4));
  fs::create_directories(settingsFile().parent_path());
  std::ofstream(settingsFile()) << "[General]\nTalkMale=0\nTalkFemale=1\n";
  body("    textctl \"v0line\"\n" + logged("voice_stat") + call("voice_stop") + call("voice_male") +
           call("voice", {"\"line\""}) + logged("voice_stat") + call("voice", {"\"line\""}) + logged("voice_stat") +
           logged("voice_get_fn$"),
       10);
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(debugLog(), "1 \n0 \n1 \nline \n");
}

}  // namespace

namespace {

// FastVoicePlay: a mono 16-bit voice plays at about twice its speed, so a second of it is over
// well before a second has passed; without the setting it still plays then.
TEST_F(SoundRun, FastVoicePlayShortensMonoVoices) {
  std::vector<int16_t> line;
  for (int i = 0; i < 22050; ++i) line.push_back(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 300 * i / 22050.0)));
  writeWav(soundFile("line.wav"), line, 1, 22050);
  body(call("voice", {"\"line\""}) + waitMs(800) + logged("voice_stat"), 10);
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(debugLog(), "1 \n");
  fs::remove_all(dir / "game" / "debugout.log");
  fs::create_directories(settingsFile().parent_path());
  std::ofstream(settingsFile()) << "[General]\nFastVoicePlay=1\n";
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(debugLog(), "0 \n");
}

}  // namespace
