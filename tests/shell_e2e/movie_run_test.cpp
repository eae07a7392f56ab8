// Movies through the real runtime, headless on the virtual clock: movies the ffmpeg tool makes
// are played into texture pages and over the screen by scripts, and the dumped screens show
// which frame was on screen when. Every movie built-in is called from a script here.

#include <cmath>
#include <fstream>

#include "input_run.h"
#include "support/test_movies.h"

namespace {

using namespace sorven::e2e;
namespace testing = sorven::testing;

std::string pushString(const std::string& text) { return "    push.s \"" + text + "\"\n"; }
// `builtin` with a string first and ints after.
std::string callFile(const std::string& builtin, const std::string& file, std::initializer_list<long long> rest = {}) {
  std::string text;
  for (auto it = std::rbegin(rest); it != std::rend(rest); ++it) text += "    push.i " + std::to_string(*it) + "\n";
  return text + pushString(file) + "    builtin.pop " + builtin + ", " + std::to_string(rest.size() + 1) + "\n";
}

// Copies the texture movie's frame to the front page's corner each pass, until movie_texture
// gives 0 or `untilMs` of the clock; the texture's handle stays in @M_tex@GLOBAL.
std::string copyTextureEachPass(int untilMs) {
  static int loops = 0;
  std::string loop = "copy" + std::to_string(++loops), done = loop + "_done";
  return loop + ":\n"
         "    builtin movie_texture, 0\n"
         "    set.i.pop @M_tex@GLOBAL\n"
         "    push.var @M_tex@GLOBAL\n"
         "    jf " + done + "\n"
         "    push.i 0\n    push.i 0\n    builtin get_frontbuffer, 0\n"
         "    push.i 48\n    push.i 64\n    push.i 0\n    push.i 0\n"
         "    push.var @M_tex@GLOBAL\n"
         "    builtin.pop grp_copy, 8\n" +
         waitMs(1) +
         "    builtin timer, 0\n"
         "    push.i " + std::to_string(untilMs) + "\n"
         "    lt.i\n"
         "    jt " + loop + "\n" + done + ":\n";
}

class MovieRun : public InputRun {
 protected:
  void SetUp() override {
    InputRun::SetUp();
    SORVEN_REQUIRE_FFMPEG();
    ASSERT_TRUE(testing::makeTestMovie(dir / "game" / "op.mpg", testing::movieKinds()[0]));
  }

  // Screens dumped at the given times of the run's clock, and the final one.
  int playWithDumps(const std::string& body, const std::vector<int>& times, const std::string& events = "",
                    const std::string& extra = "") {
    std::string dumps;
    for (int t : times) dumps += " --dump-screen-at " + std::to_string(t) + ":" + dumpAt(t).string();
    return play(body, events, dumps + " --dump-screen " + screenFile().string() + " " + extra);
  }
  fs::path dumpAt(int t) const { return dir / ("at" + std::to_string(t) + ".bmp"); }
  std::vector<uint8_t> screenAt(int t) const {
    std::ifstream in(dumpAt(t), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // The test movie's frame number at (x, y) of a dumped screen (its top half), -1 for no movie
  // picture there.
  static int frameAt(const std::vector<uint8_t>& bmp, int x, int y) {
    if (bmp.size() < 54u + 640u * 480u * 4u) return -2;
    std::vector<int> bgr = dumpedPixel(bmp, x, y, 3);
    if (bgr[0] < 160 || bgr[1] > 40) return -1;
    uint8_t pixel[3] = {uint8_t(bgr[0]), uint8_t(bgr[1]), uint8_t(bgr[2])};
    return testing::movieFrameOf(pixel);
  }
  // The values the scripts logged; the error reports of development mode share the log.
  Values values() const {
    Values numbers;
    for (const std::string& line : logged())
      if (!line.empty() && line.find_first_not_of("-0123456789") == std::string::npos) numbers.push_back(line);
    return numbers;
  }
  // The left channel of the dumped audio (--dump-audio: 44,100 Hz stereo 16-bit from clock 0,
  // after a 44-byte header).
  std::vector<int16_t> dumpedLeft() const {
    std::ifstream in(dir / "audio.wav", std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<int16_t> left;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
      left.push_back(static_cast<int16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
    return left;
  }
  // The amplitude of the `hz` tone in the left channel from `fromMs` to `toMs` (Goertzel).
  static double toneAt(const std::vector<int16_t>& left, int fromMs, int toMs, double hz) {
    size_t from = static_cast<size_t>(fromMs) * 441 / 10, to = std::min(left.size(), size_t(toMs) * 441 / 10);
    if (to <= from) return -1;
    double w = 2 * M_PI * hz / 44100, s1 = 0, s2 = 0;
    for (size_t i = from; i < to; ++i) {
      double s0 = left[i] + 2 * std::cos(w) * s1 - s2;
      s2 = s1, s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / static_cast<double>(to - from);
  }
  std::string dumpAudio() const { return " --dump-audio " + (dir / "audio.wav").string(); }
  void writeSettings(const std::string& values) {
    fs::create_directories(settingsFile().parent_path());
    std::ofstream(settingsFile()) << "[General]\n" << values;
  }
};

// The frame at each moment under the virtual clock, from its first to its last, and the end of
// a pass without loop, which frees the page. Every container and codec games ship plays.
class MovieKindRun : public MovieRun, public ::testing::WithParamInterface<testing::MovieKind> {};

TEST_P(MovieKindRun, TextureShowsTheFrameOfTheClockUntilItsEnd) {
  ASSERT_TRUE(testing::makeTestMovie(dir / "game" / GetParam().file, GetParam()));
  // A frame is dumped at most 12 ms after the time asked (the frame-rate limit of 80): the
  // times fall 10 ms into a movie frame, as the movie starts 100 ... 104 ms in.
  std::vector<int> frames = {0, 5, 13, 25, 49}, times;
  for (int k : frames) times.push_back(110 + k * testing::kMovieFrameMs);
  ASSERT_EQ(playWithDumps(waitMs(100) + callFile("movie_texture_play", GetParam().file, {0}) + logOf("timer") +
                              copyTextureEachPass(5000) + logOf("timer") + logOf("movie_texture") +
                              "    push.var @M_tex@GLOBAL\n    builtin page_is_exist, 1\n    builtin.pop debugout, 1\n",
                          times),
            0)
      << errors;
  Values v = values();
  ASSERT_EQ(v.size(), 4u) << errors;
  int start = std::stoi(v[0]);
  ASSERT_GE(start, 100);
  ASSERT_LE(start, 104);
  for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(frameAt(screenAt(times[i]), 32, 12), frames[i]) << times[i];
  // The pass ends after two seconds: movie_texture says 0 and the page is gone.
  EXPECT_NEAR(std::stoi(v[1]) - start, 2000, 60);
  EXPECT_EQ(v[2], "0");
  EXPECT_EQ(v[3], "0");
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovieKindRun, ::testing::ValuesIn(testing::movieKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// A looped range restarts at its start each time it has played; a range without loop ends.
TEST_F(MovieRun, TextureLoopsItsRangeAndARangeWithoutLoopEnds) {
  std::vector<int> times = {200, 720, 1000};
  ASSERT_EQ(playWithDumps(waitMs(100) + callFile("movie_texture_play", "op.mpg", {1, 1000, 1400}) +
                              logOf("timer") + copyTextureEachPass(1100) + call("movie_texture_stop") +
                              logOf("movie_texture") + callFile("movie_texture_play", "op.mpg", {0, 0, 500}) +
                              logOf("timer") + copyTextureEachPass(5000) + logOf("timer"),
                          times),
            0)
      << errors;
  Values v = values();
  ASSERT_EQ(v.size(), 4u) << errors;
  int start = std::stoi(v[0]);
  ASSERT_LE(start, 103);
  // A dump shows the clock 0 ... 12 ms after its time. 200: 1098 ... 1110 ms of the movie. The
  // first pass ends 401 ... 403 ms in, the second as much later: 720 shows 1215 ... 1229,
  // 1000 shows 1092 ... 1108.
  EXPECT_EQ(frameAt(screenAt(200), 32, 12), 27);
  EXPECT_EQ(frameAt(screenAt(720), 32, 12), 30);
  EXPECT_EQ(frameAt(screenAt(1000), 32, 12), 27);
  EXPECT_EQ(v[1], "0") << "movie_texture_stop ended it";
  EXPECT_NEAR(std::stoi(v[3]) - std::stoi(v[2]), 500, 5);
}

// The file access layer finds a movie packed into an archive; no loose copy exists.
TEST_F(MovieRun, TexturePlaysAMovieFromAnArchive) {
  fs::create_directories(dir / "data");
  fs::rename(dir / "game" / "op.mpg", dir / "data" / "packed.mpg");
  std::string pack = std::string(SVARC_EXECUTABLE) + " pack " + (dir / "data").string() + " " +
                     (dir / "game" / "data.arc").string() + " --version 2";
  ASSERT_EQ(std::system(pack.c_str()), 0);
  fs::remove_all(dir / "data");
  ASSERT_EQ(playWithDumps(waitMs(100) + callFile("movie_texture_play", "PACKED.MPG") + logOf("timer") +
                              copyTextureEachPass(1000),
                          {630}),
            0)
      << errors;
  Values v = values();
  ASSERT_EQ(v.size(), 1u) << errors;
  EXPECT_NEAR(std::stoi(v[0]), 102, 2);
  EXPECT_EQ(frameAt(screenAt(630), 32, 12), 13);
}

// A missing file and one that is no movie are reported with the engine's message and the game
// goes on; a movie cut short plays to where it stops and ends there.
TEST_F(MovieRun, MissingDamagedAndCutMoviesAreReportedOrEndWhereTheyStop) {
  std::ifstream in(dir / "game" / "op.mpg", std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::ofstream(dir / "game" / "garbage.mpg", std::ios::binary) << std::string(4096, '\x47');
  std::ofstream(dir / "game" / "cut.mpg", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  ASSERT_EQ(play(callFile("movie_texture_play", "missing.mpg") + logOf("movie_texture") +
                     callFile("movie_texture_play", "garbage.mpg") + callFile("movie_play", "missing.mpg", {0}) +
                     logOf("movie_stat") + callFile("movie_play", "garbage.mpg", {0}) + logOf("timer") +
                     callFile("movie_texture_play", "cut.mpg", {0}) + copyTextureEachPass(5000) + logOf("timer"),
                 ""),
            0)
      << errors;
  for (const char* text : {"movie_texture_play : ムービーファイル[missing.mpg]が存在しません",
                           "movie_texture_play : ムービーファイル[garbage.mpg]が存在しません",
                           "movie_play : ムービーファイル[missing.mpg]が存在しません",
                           "movie_play : ムービーファイル[garbage.mpg]が存在しません"})
    EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
  Values v = values();
  ASSERT_EQ(v.size(), 4u) << errors;
  EXPECT_EQ(v[0], "0");
  EXPECT_EQ(v[1], "0");
  int played = std::stoi(v[3]) - std::stoi(v[2]);
  EXPECT_GT(played, 100);
  EXPECT_LT(played, 1900);
}

// A window movie over a rectangle of the screen: scaled into it over whatever the game drew,
// waited for to its end, then removed by movie_stop. Its tone is heard through the mixer while
// it plays, and not after.
TEST_F(MovieRun, WindowMovieShowsOverItsRectangleUntilStopped) {
  std::vector<int> times = {630};
  ASSERT_EQ(playWithDumps(waitMs(100) + call("movie_volume", {500}) +
                              callFile("movie_play", "op.mpg", {1, 100, 50, 320, 240}) + logOf("timer") +
                              logOf("movie_stat") + call("movie_wait") + logOf("timer") + logOf("movie_stat") +
                              call("movie_stop") + waitMs(400),
                          times, "", dumpAudio()),
            0)
      << errors;
  Values v = values();
  ASSERT_EQ(v.size(), 4u) << errors;
  int start = std::stoi(v[0]);
  EXPECT_EQ(v[1], "1");
  EXPECT_NEAR(std::stoi(v[2]) - start, 2000, 60);
  EXPECT_EQ(v[3], "0");
  EXPECT_NEAR(start, 102, 2);
  // The 64 x 48 movie five times its size: its top half is y 50 ... 169.
  std::vector<uint8_t> during = screenAt(630);
  EXPECT_EQ(frameAt(during, 101, 51), 13);
  EXPECT_EQ(frameAt(during, 400, 150), 13);
  EXPECT_GT(dumpedPixel(during, 400, 200, 3)[1], 160) << "the bottom half is green";
  EXPECT_EQ(dumpedPixel(during, 99, 51, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(dumpedPixel(during, 420, 51, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(frameAt(dumpedScreen(), 101, 51), -1) << "movie_stop removed the picture";
  std::vector<int16_t> left = dumpedLeft();
  EXPECT_GT(toneAt(left, start + 200, start + 1800, testing::kMovieToneHz), 300) << "the tone at volume 500";
  EXPECT_LT(toneAt(left, std::stoi(v[2]) + 100, std::stoi(v[2]) + 400, testing::kMovieToneHz), 20);
}

// The range variant plays its range; the repeat variant plays until stopped; a wait ends at a
// click unless it is not skippable, and Escape ends it even then.
TEST_F(MovieRun, RangeRepeatAndTheWaitRules) {
  ASSERT_EQ(playWithDumps(waitMs(100) + callFile("movie_play_range", "op.mpg", {1000, 1400, 0}) + logOf("timer") +
                              call("movie_wait") + logOf("timer") +
                              callFile("movie_play_repeat", "op.mpg", {0}) + waitMs(2500) + logOf("movie_stat") +
                              call("movie_wait", {1}) + logOf("timer") + call("movie_wait", {0}) + logOf("timer") +
                              call("movie_stop") + logOf("movie_stat"),
                          {310},
                          "3100 mouse-down left\n3110 mouse-up left\n3300 mouse-down left\n3310 mouse-up left\n"
                          "3500 key-down 27\n3520 key-up 27\n"),
            0)
      << errors;
  Values v = values();
  ASSERT_EQ(v.size(), 6u) << errors;
  int start = std::stoi(v[0]);
  EXPECT_NEAR(start, 102, 2);
  EXPECT_EQ(frameAt(screenAt(310), 10, 10), 30);  // 1000 + 208 ... 220 ms
  EXPECT_NEAR(std::stoi(v[1]) - start, 400, 10);
  EXPECT_EQ(v[2], "1") << "a repeated movie still plays after its length";
  EXPECT_NEAR(std::stoi(v[3]), 3100, 20);
  EXPECT_NEAR(std::stoi(v[4]), 3500, 30) << "the click at 3300 does not end a wait that is not skippable";
  EXPECT_EQ(v[5], "0");
}

// The method set-up: what is stored, and the step down a crash guard left set asks for. The
// DirectShow method plays no repeat and no range; with movies off nothing plays.
TEST_F(MovieRun, MethodsAndTheCrashGuardFallback) {
  struct Case {
    const char* stored;
    const char* movieMethod;  // MOVIEMETHOD
    const char* storedAfter;
    Values stats;  // movie_stat after movie_play_repeat, then after movie_play
  } cases[] = {
      {"", "1", "", {"1", "1"}},
      {"MoviePlayMethod=2\n", "1", "MoviePlayMethod=2", {"0", "1"}},
      {"MoviePlayMethod=0\n", "1", "MoviePlayMethod=0", {"0", "0"}},
      {"AbnormalMovieTerminateFlg=1\n", "1", "MoviePlayMethod=1", {"1", "1"}},
      {"AbnormalMovieTerminateFlg=1\nMoviePlayMethod=1\n", "1", "MoviePlayMethod=2", {"0", "1"}},
      {"AbnormalMovieTerminateFlg=1\nMoviePlayMethod=2\n", "1", "MoviePlayMethod=0", {"0", "0"}},
      {"", "0", "", {"0", "1"}},
      {"AbnormalMovieTerminateFlg=1\n", "0", "MoviePlayMethod=2", {"0", "1"}},
      {"AbnormalMovieTerminateFlg=1\nMoviePlayMethod=2\n", "0", "MoviePlayMethod=1", {"1", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " MOVIEMETHOD " + c.movieMethod);
    std::ofstream(dir / "game" / "update" / "sorven.env")
        << "TITLEBAR\tE2E TEST\nSTARTUP\tstart\nMOVIEMETHOD\t" << c.movieMethod << "\n[EOF]\n";
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().filename() == "debugout.log") fs::remove(entry.path());
    writeSettings(c.stored);
    ASSERT_EQ(play(callFile("movie_play_repeat", "op.mpg", {0}) + logOf("movie_stat") + call("movie_stop") +
                       callFile("movie_play", "op.mpg", {0}) + logOf("movie_stat") + call("movie_stop"),
                   ""),
              0)
        << errors;
    EXPECT_EQ(values(), c.stats);
    std::string settings = settingsText();
    EXPECT_NE(settings.find("AbnormalMovieTerminateFlg=0"), std::string::npos) << settings;
    std::string method = *c.storedAfter ? c.storedAfter : "MoviePlayMethod";
    EXPECT_EQ(settings.find(method) != std::string::npos, *c.storedAfter != '\0') << settings;
  }
}

// The texture volume is taken by the next texture movie only: at 0 its tone is not heard, the
// one after plays at full volume again.
TEST_F(MovieRun, TextureVolumeGoesWithTheNextTextureMovie) {
  ASSERT_EQ(play(waitMs(100) + call("movie_texture_volume", {0}) + callFile("movie_texture_play", "op.mpg") +
                     logOf("movie_stat") + copyTextureEachPass(700) + call("movie_texture_stop") +
                     logOf("movie_stat") + callFile("movie_texture_play", "op.mpg") + copyTextureEachPass(1400) +
                     call("movie_texture_stop"),
                 "", dumpAudio()),
            0)
      << errors;
  EXPECT_EQ(values(), (Values{"1", "0"}));
  std::vector<int16_t> left = dumpedLeft();
  EXPECT_LT(toneAt(left, 200, 650, testing::kMovieToneHz), 20);
  EXPECT_GT(toneAt(left, 900, 1350, testing::kMovieToneHz), 1000);
}

// A window movie with reset sound 0 plays over the music; with reset sound 1 the music stops.
TEST_F(MovieRun, ResetSoundStopsTheMusicUnlessAskedNotTo) {
  std::string music = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=880:duration=10 "
                      "-c:a pcm_s16le '" + (dir / "game" / "update" / "bgm.wav").string() + "'";
  ASSERT_EQ(std::system(music.c_str()), 0);
  std::ofstream(dir / "game" / "update" / "sorven.env") << "TITLEBAR\tE2E TEST\nSTARTUP\tstart\nMUSICVOL\t1000\n[EOF]\n";
  ASSERT_EQ(play(callFile("music", "bgm.wav", {1}) + waitMs(300) + callFile("movie_play", "op.mpg", {0}) +
                     waitMs(600) + call("movie_stop") + callFile("movie_play", "op.mpg", {1}) + waitMs(600) +
                     call("movie_stop"),
                 "", dumpAudio()),
            0)
      << errors;
  std::vector<int16_t> left = dumpedLeft();
  EXPECT_GT(toneAt(left, 100, 300, 880), 1000) << "the music";
  EXPECT_GT(toneAt(left, 400, 850, 880), 1000) << "the music under the first movie";
  EXPECT_GT(toneAt(left, 400, 850, testing::kMovieToneHz), 1000) << "the first movie";
  EXPECT_LT(toneAt(left, 1000, 1450, 880), 20) << "the second movie reset the sound";
  EXPECT_GT(toneAt(left, 1000, 1450, testing::kMovieToneHz), 1000) << "the second movie";
}

// While the player skips (Control held), a movie in a frame with a skip target is skipped: the
// skip jumps past it. Without a skip target it plays.
TEST_F(MovieRun, SkipModeSkipsMoviesWithASkipTarget) {
  ASSERT_EQ(play(waitMs(200) + "    skip.a past\n" + callFile("movie_play", "op.mpg", {0}) + logOf("movie_stat") +
                     callFile("movie_texture_play", "op.mpg") + logOf("movie_texture") + "past:\n" +
                     "    skip.clear\n" + callFile("movie_play", "op.mpg", {0}) + logOf("movie_stat"),
                 "50 key-down 17\n"),
            0)
      << errors;
  EXPECT_EQ(values(), (Values{"0", "0", "1"}));
}

}  // namespace
