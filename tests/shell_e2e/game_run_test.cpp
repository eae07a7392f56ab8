// Runs whole game folders with the sorven executable, headless and on the virtual clock.

#include "game_run.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "common/hash.h"
#include "common/sjis.h"
#include "graphics/picture_formats.h"

namespace {

using namespace sorven::e2e;

// $init@GLOBAL marks a persistent variable; the entry ends through system_end only when the
// mark is there, and otherwise returns, which restarts the start object until --max-ms ends it.
constexpr const char* kInitThenEntry = R"(
.entry main
.function $init@GLOBAL
    push.i 1
    set.i.pop #booted@GLOBAL
    push.i 0
    return
main:
    line 1
    push.var #booted@GLOBAL
    jf restart
    builtin.pop system_end, 0
restart:
    push.i 0
    return
)";

TEST_F(GameRun, InitRunsBeforeTheEntryWhichEndsThroughSystemEnd) {
  script(kInitThenEntry);
  EXPECT_EQ(run(), 0) << errors;
}

TEST_F(GameRun, AnEntryThatReturnsIsStartedAgainUntilTheTimeGuard) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    push.var #runs@GLOBAL post++
    push.i 0
    return
)");
  EXPECT_EQ(run("--max-ms 50"), 3) << errors;
}

TEST_F(GameRun, MissingInitFunctionIsReported) {
  script(".entry main\nmain:\n    push.i 0\n    return\n");
  EXPECT_EQ(run(), 1);  // a game that cannot start never ends with 0
  EXPECT_NE(errors.find("[start.svj]に $init@GLOBAL 関数がありません"), std::string::npos) << errors;
  EXPECT_NE(errors.find("sorven: the start object start.svo has no function $init@GLOBAL"), std::string::npos)
      << errors;
}

TEST_F(GameRun, ScriptErrorCancelledEndsWithMinusOne) {
  // Development mode (the update folder set) shows the retryable box; headless answers Cancel
  // at the third identical box, and the runtime ends with -1.
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 7
    builtin.pop no_such_builtin, 0
    push.i 0
    return
)");
  EXPECT_EQ(run(), 255) << errors;
  EXPECT_NE(errors.find("START.SVO(7) : "), std::string::npos) << errors;
}

// The debug log of a development-mode run: a `debugout` from inside a function, then an error
// whose box is answered Retry, then the end.
TEST_F(GameRun, DebugLogHoldsDebugoutAndTheErrorWithItsLocation) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 2
    call.pop $report@GLOBAL, 0
    line 9
    builtin.pop no_such_builtin, 0
    builtin.pop system_end, 0
    push.i 0
    return
.function $report@GLOBAL
    line 5
    push.s "a"
    push.f 2.5
    push.i 1
    builtin.pop debugout, 3
    push.i 0
    return
)");
  ASSERT_EQ(run(), 0) << errors;
  fs::path log;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.path().filename() == "debugout.log") log = entry.path();
  ASSERT_FALSE(log.empty()) << errors;
  std::ifstream in(log, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // The key is CRC-32("$no_such_builtin@SORVEN_INTER"). Each entry starts with the local time as YYMMDD_HHMM and a blank.
  std::string plain = text;
  EXPECT_EQ(stripTimeStamps(plain), 2) << text;
  std::string error = sorven::sjis::fromUtf8("START.SVO(9) : 組み込み関数[8C75D946]は定義されていません");
  EXPECT_EQ(plain, "1 2.500000 a \nstart.svs(5)\nstart.svs(2)\n-------------------\n" + error + "\n");
}

// With SAVETOMYDOC the player's data goes below the documents folder, in INSTFOL and INSTTO.
TEST_F(GameRun, SaveToMyDocumentsUsesBothInstallFolders) {
  std::ofstream(dir / "game" / "update" / "sorven.env")
      << "TITLEBAR\tE2E TEST\nSAVETOMYDOC\t1\nINSTFOL\tMaker\nINSTTO\tTitle\n[EOF]\n";
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 1
    push.i 7
    builtin.pop debugout, 1
    builtin.pop system_end, 0
    push.i 0
    return
)");
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_TRUE(fs::exists(dir / "Documents" / "Maker" / "Title" / "debugout.log")) << errors;
}

// A worker thread marks a global after its wait; the main thread, waiting longer, ends the run
// only when the mark is there (otherwise it returns and the time guard ends the run with 3).
TEST_F(GameRun, ThreadsAndWaitsRunOnTheScriptClock) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    push.i 0x02CED9CD          ; CRC-32("$worker@GLOBAL")
    builtin.pop thread_begin, 1
    push.i 40
    builtin.pop wait, 1
    push.var @done@GLOBAL
    jf fail
    builtin.pop system_end, 0
fail:
    push.i 0
    return
.function $worker@GLOBAL
    push.i 20
    builtin.pop wait, 1
    push.i 1
    set.i.pop @done@GLOBAL
    push.i 0
    return
)");
  EXPECT_EQ(run("--max-ms 2000"), 0) << errors;
}

TEST_F(GameRun, MissingSettingsFileEndsAtOnce) {
  fs::remove(dir / "game" / "update" / "sorven.env");
  script(kInitThenEntry);
  EXPECT_EQ(run(), 255);
  EXPECT_NE(errors.find("起動に必要なファイルが不足しています"), std::string::npos) << errors;
  EXPECT_NE(errors.find("sorven: sorven.env was not found in the start-up sets update"), std::string::npos) << errors;
  EXPECT_NE(errors.find((dir / "game").string()), std::string::npos) << errors;
}

TEST_F(GameRun, AfterAnAbnormalEndDevelopmentModeAsksAboutTheCacheAndANormalEndClearsTheFlag) {
  fs::create_directories(settingsFile().parent_path());
  std::ofstream(settingsFile()) << "[General]\nAbnormalTerminateFlg=1\nWinStat=2\n";
  script(kInitThenEntry);
  EXPECT_EQ(run(), 0) << errors;
  EXPECT_NE(errors.find("前回のプログラム実行時に異常終了が確認されました。"), std::string::npos) << errors;
  std::string stored = settingsText();
  EXPECT_NE(stored.find("AbnormalTerminateFlg=0"), std::string::npos) << stored;
  EXPECT_NE(stored.find("WinStat=2"), std::string::npos) << stored;  // kept while full screen is not built
  EXPECT_NE(stored.find("WinPosX="), std::string::npos) << stored;

  EXPECT_EQ(run(), 0) << errors;
  EXPECT_EQ(errors.find("前回のプログラム実行時"), std::string::npos) << errors;
}

TEST_F(GameRun, PagesOfTheGlobalInitialisationSurviveTheResetThatSweepsTheOthers) {
  // The second pass ends through system_end only when the page made in $init@GLOBAL is still
  // there and the one made by the first pass is gone; otherwise the time guard ends the run.
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 1
    push.i 1
    builtin page_create, 2
    set.i.pop #kept@GLOBAL
    push.i 0
    return
main:
    push.var #runs@GLOBAL post++
    jt second
    push.i 1
    push.i 1
    builtin page_create, 2
    set.i.pop #swept@GLOBAL
    push.i 0
    return
second:
    push.var #kept@GLOBAL
    builtin page_is_exist, 1
    jf again
    push.var #swept@GLOBAL
    builtin page_is_exist, 1
    jt again
    builtin.pop system_end, 0
again:
    push.i 0
    return
)");
  EXPECT_EQ(run("--max-ms 200"), 0) << errors;
}

// The built-ins that take an int array read the script's own array. The table maps i to 255 - i:
// through it an alpha base of 255 becomes opaque (red copied) and one of 0 transparent (the black
// screen stays); make_alfa_table maps 10 to 245. A table of 255 elements is reported.
TEST_F(GameRun, ArrayBuiltinsReadTheScriptsArray) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 1
    push.i 256
    builtin array_create_int, 1
    set.ia.pop @t#@GLOBAL
    push.i 0
    set.i.pop @i@GLOBAL
fill:
    push.i 255
    push.var @i@GLOBAL
    sub.i
    push.var @i@GLOBAL
    eset.i.pop @t#@GLOBAL
    push.var @i@GLOBAL pre++
    push.i 256
    lt.i
    jt fill
    builtin get_frontbuffer, 0
    set.i.pop @front@GLOBAL
    push.i 8
    push.i 8
    builtin page_create, 2
    set.i.pop @red@GLOBAL
    push.i 0x0000FF
    push.i 8
    push.i 8
    push.i 0
    push.i 0
    push.var @red@GLOBAL
    builtin.pop grp_boxfill, 6
    push.i 0
    push.i 8
    push.i 8
    builtin page_create, 3
    set.i.pop @base@GLOBAL
    push.i 255
    push.i 8
    push.i 4
    push.i 0
    push.i 0
    push.var @base@GLOBAL
    builtin.pop grp_boxfill, 6
    push.var @t#@GLOBAL intarray
    push.var @base@GLOBAL
    push.i 0
    push.i 0
    push.var @front@GLOBAL
    push.i 8
    push.i 8
    push.i 0
    push.i 0
    push.var @red@GLOBAL
    builtin.pop grp_alfa_tabled_copy, 10
    push.var @t#@GLOBAL intarray
    push.i 0
    push.i 24
    push.var @base@GLOBAL
    push.var @front@GLOBAL
    push.var @red@GLOBAL
    builtin.pop fuchidori_copy, 6
    push.i 0
    push.i 4
    push.i 4
    builtin page_create, 3
    set.i.pop @grey@GLOBAL
    push.i 10
    push.i 4
    push.i 4
    push.i 0
    push.i 0
    push.var @grey@GLOBAL
    builtin.pop grp_boxfill, 6
    push.var @t#@GLOBAL intarray
    push.var @grey@GLOBAL
    push.var @grey@GLOBAL
    builtin.pop make_alfa_table, 3
    push.i 0
    push.i 0
    push.var @grey@GLOBAL
    builtin grp_point_get, 3
    push.i 4
    push.i 4
    push.i 0
    push.i 16
    push.var @front@GLOBAL
    builtin.pop grp_boxfill, 6
    push.i 255
    builtin array_create_int, 1
    push.var @grey@GLOBAL
    push.var @grey@GLOBAL
    builtin.pop make_alfa_table, 3
    builtin.pop system_end, 0
)");
  ASSERT_EQ(run("--dump-screen " + screenFile().string()), 0) << errors;
  const std::string shortTable = "make_alfa_table : 配列の要素が不足しています。";
  size_t report = errors.find(shortTable);
  EXPECT_NE(report, std::string::npos) << errors;
  EXPECT_EQ(errors.find("配列の要素が不足", report + shortTable.size()), std::string::npos)
      << "only the short table is reported: " << errors;
  std::vector<uint8_t> screen = dumpedScreen();
  ASSERT_EQ(screen.size(), 54u + 640u * 480u * 4u + 2u);
  auto pixel = [&](int x, int y) { return dumpedPixel(screen, x, y, 3); };
  const std::vector<int> red{0, 0, 255}, black{0, 0, 0};
  EXPECT_EQ(pixel(0, 0), red);       // base 255: opaque
  EXPECT_EQ(pixel(7, 7), black);     // base 0: transparent
  EXPECT_EQ(pixel(24, 0), red);      // fuchidori_copy: table element 0 or 255, op 0 copies
  EXPECT_EQ(pixel(31, 7), red);
  EXPECT_EQ(pixel(32, 0), black);
  EXPECT_EQ(pixel(16, 0), (std::vector<int>{245, 245, 245}));  // grey 10 became 245
}

TEST_F(GameRun, ASecondStartWhileTheFirstRunsEndsAtOnce) {
  script(".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n    push.i 0\n    return\n");
  pid_t first = startInBackground();
  EXPECT_TRUE(lockTaken());
  EXPECT_EQ(run(), 0);
  EXPECT_NE(errors.find("既に起動中です"), std::string::npos) << errors;
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
}

TEST_F(GameRun, APageTooLargeForMemoryEndsWithTheAllocationBox) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    push.i 1
    push.i 1000000000
    builtin.pop page_create, 2
    builtin.pop system_end, 0
    push.i 0
    return
)");
  EXPECT_EQ(run(), 255) << errors;
  EXPECT_NE(errors.find("メモリ容量が不足しています。処理を中断します。"), std::string::npos) << errors;
}

// A packed game: start object and settings in a version 3 fastdata.arc (distribution mode), a
// picture in a version 2 data.arc. The picture is a 2 x 2 24-bit BMP written here byte by byte
// (rows bottom-up, B, G, R, padded to 4 bytes); the script copies it to (10, 20) of the front
// page, provokes an error (silent in distribution mode) and ends.
TEST_F(GameRun, PackedGameRunsFromArchivesInDistributionMode) {
  std::ofstream(dir / "game" / "update" / "sorven.env") << "TITLEBAR\tPACKED\n[EOF]\n";
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 1
    push.s "tile"
    builtin page_create_file, 1
    set.i.pop @tile@GLOBAL
    push.i 20
    push.i 10
    builtin get_frontbuffer, 0
    push.i 2
    push.i 2
    push.i 0
    push.i 0
    push.var @tile@GLOBAL
    builtin.pop grp_copy, 8
    builtin.pop no_such_builtin, 0
    builtin.pop system_end, 0
    push.i 0
    return
)");
  fs::rename(dir / "game" / "update", dir / "fast");
  const uint8_t bmp[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header: 2 x 2, 24 bits
      16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      // bottom row: (0,1) blue 255, (1,1) green 255; then the top row: (0,0) red 255, (1,0) 10,20,30
      255, 0, 0, 0, 255, 0, 0, 0,
      0, 0, 255, 30, 20, 10, 0, 0};
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "tile.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  auto pack = [&](const std::string& folder, const std::string& archive, int version) {
    std::string command = std::string(SVARC_EXECUTABLE) + " pack " + (dir / folder).string() + " " +
                          (dir / "game" / archive).string() + " --version " + std::to_string(version);
    return std::system(command.c_str());
  };
  ASSERT_EQ(pack("fast", "fastdata.arc", 3), 0);
  ASSERT_EQ(pack("data", "data.arc", 2), 0);

  ASSERT_EQ(run("--dump-screen " + screenFile().string()), 0) << errors;
  EXPECT_EQ(errors.find("[retry]"), std::string::npos) << "errors are silent in distribution mode: " << errors;
  std::vector<uint8_t> screen = dumpedScreen();
  ASSERT_EQ(screen.size(), 54u + 640u * 480u * 4u + 2u);
  auto pixel = [&](int x, int y) { return dumpedPixel(screen, x, y, 3); };
  EXPECT_EQ(pixel(10, 20), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(pixel(11, 20), (std::vector<int>{30, 20, 10}));
  EXPECT_EQ(pixel(10, 21), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(11, 21), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(pixel(12, 20), (std::vector<int>{0, 0, 0}));
}

// The demo game draws its scene, waits for a click, offers two choices and ends when the
// player closes it.
class DemoRun : public GameRun {
 protected:
  void SetUp() override {
    GameRun::SetUp();
    fs::remove_all(dir / "game");
    fs::copy(fs::path(SORVEN_BINARY_DIR) / "examples" / "demo", dir / "game", fs::copy_options::recursive);
    // The demo's times count from the end of its opening movie, which the build makes.
    if (!fs::exists(dir / "game" / "movie" / "opening.mpg"))
      GTEST_SKIP() << "the demo was built without the ffmpeg tool (tools/setup/install-deps.sh installs it)";
  }
  // The opening movie plays before the scene: ffmpeg's test picture, 1.5 s, in a file of
  // 1.55 s with its tone's last packet. The scene begins as it ends.
  static constexpr int kOpeningMs = 1550;
  static std::string sceneAt(int ms, const fs::path& file) {
    return " --dump-screen-at " + std::to_string(kOpeningMs + ms) + ":" + file.string();
  }
};

// The demo saves at its choice and is quit; the next run loads that save and comes to the same
// screen again (both runs played from the demo's headless input).
TEST_F(DemoRun, ASecondRunLoadsTheFirstRunsSaveBackToTheSameScreen) {
  std::string options = "--input " + (fs::path(SORVEN_SOURCE_DIR) / "examples/demo/headless_play.txt").string() +
                        " --dump-screen " + screenFile().string();
  ASSERT_EQ(run(options), 0) << errors;
  std::vector<uint8_t> first = dumpedScreen();
  ASSERT_TRUE(fs::exists(dir / "game" / "savedata" / "sorven_0001.sav"));
  ASSERT_EQ(run(options), 0) << errors;
  EXPECT_EQ(errors.find("ロードに失敗しました"), std::string::npos) << errors;
  // The same screen, but for the looping effect at (500, 100): its cross-fade is at the phase of
  // the run's clock, and the loaded run skips the opening movie.
  std::vector<uint8_t> second = dumpedScreen();
  ASSERT_EQ(second.size(), first.size());
  int differing = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool effect = x >= 500 && x < 516 && y >= 100 && y < 116;
      if (!effect && dumpedPixel(first, x, y, 3) != dumpedPixel(second, x, y, 3)) ++differing;
    }
  EXPECT_EQ(differing, 0);
  // #demo_loads, counted once before the load, is in the system file: its record after the
  // 40024-byte header holds id, type 0 and the value.
  std::ifstream in(dir / "game" / "savedata" / "sorven_system.svd", std::ios::binary);
  std::vector<uint8_t> system((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(system.size(), 40024u);
  auto word = [&](size_t at) { return uint32_t(system[at]) | system[at + 1] << 8 | system[at + 2] << 16 | uint32_t(system[at + 3]) << 24; };
  int loads = -1;
  for (uint32_t i = 0; i < word(16); ++i)
    if (word(40024 + 16 * i) == sorven::crc32("#demo_loads@GLOBAL")) loads = static_cast<int>(word(40024 + 16 * i + 12));
  EXPECT_EQ(loads, 1);
}

TEST_F(DemoRun, DumpedScreenShowsTheScene) {
  fs::path play = fs::path(SORVEN_SOURCE_DIR) / "examples" / "demo" / "headless_play.txt";
  fs::path opening = dir / "opening.bmp", early = dir / "early.bmp";
  ASSERT_EQ(run("--input " + play.string() + " --dump-screen " + screenFile().string() + " --dump-screen-at 700:" +
                opening.string() + sceneAt(500, early)),
            0)
      << errors;
  std::ifstream movie(opening, std::ios::binary);
  std::vector<uint8_t> during(std::istreambuf_iterator<char>(movie), {});
  ASSERT_EQ(during.size(), 54u + 640u * 480u * 4u + 2u);
  EXPECT_NE(dumpedPixel(during, 320, 240, 3), (std::vector<int>{0, 0, 0})) << "the movie shows";
  std::vector<uint8_t> bmp = dumpedScreen();
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 4u + 2u);
  auto pixel = [&](int x, int y) { return dumpedPixel(bmp, x, y, 4); };
  // Background rgb(32, 64, 96) is B 96, G 64, R 32. The logo's right half has PNG alpha 128,
  // an alpha map value of 127, so k = 128 and each channel is (d * 128 + s * 129) >> 8:
  // red over the background gives B 48, G 32, R (32 * 128 + 255 * 129) >> 8 = 144; white gives
  // B (96 * 128 + 255 * 129) >> 8 = 176, G 160, R 144. The bar is rgb(200, 100, 0), inverted
  // on its left half to (55, 155, 255). The shadow multiplies by rgb(128, 255, 0): R (128 + 1)
  // * 32 >> 8 = 16, G 256 * 64 >> 8 = 64, B 1 * 96 >> 8 = 0.
  struct Case {
    int x, y;
    std::vector<int> bgrx;
  } cases[] = {
      {0, 0, {96, 64, 32, 0}},       {639, 479, {96, 64, 32, 0}},   {100, 50, {0, 0, 255, 0}},
      {115, 65, {0, 0, 255, 0}},     {116, 50, {48, 32, 144, 0}},   {131, 65, {48, 32, 144, 0}},
      {100, 66, {255, 255, 255, 0}}, {131, 81, {176, 160, 144, 0}}, {132, 50, {96, 64, 32, 0}},
      {100, 82, {96, 64, 32, 0}},    {300, 200, {255, 155, 55, 0}}, {331, 231, {255, 155, 55, 0}},
      {332, 200, {0, 100, 200, 0}},  {363, 231, {0, 100, 200, 0}},  {364, 200, {96, 64, 32, 0}},
      {400, 300, {0, 64, 16, 0}},    {439, 339, {0, 64, 16, 0}},    {440, 339, {96, 64, 32, 0}},
      // The first choice as it was left, the second as it was chosen.
      {120, 250, {160, 80, 80, 0}},  {279, 289, {160, 80, 80, 0}},  {360, 250, {255, 255, 255, 0}},
      {519, 289, {255, 255, 255, 0}}, {300, 270, {96, 64, 32, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(pixel(c.x, c.y), c.bgrx) << c.x << ", " << c.y;
  // The character has slid in to (200, 120) and is opaque; half a second into the scene it was
  // still on its way (slowing down, it had passed 130).
  EXPECT_EQ(pixel(200, 120), (std::vector<int>{0, 0, 255, 0}));
  EXPECT_EQ(pixel(216, 120), (std::vector<int>{48, 32, 144, 0}));
  std::ifstream in(early, std::ios::binary);
  std::vector<uint8_t> before(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(before.size(), bmp.size());
  EXPECT_EQ(dumpedPixel(before, 200, 120, 4), (std::vector<int>{96, 64, 32, 0}));
  EXPECT_NE(dumpedPixel(before, 145, 125, 4), (std::vector<int>{96, 64, 32, 0}));
  // The effect's frames are red, yellow and white: cross-fades between them keep full red.
  EXPECT_EQ(pixel(505, 105)[2], 255);
  EXPECT_NE(pixel(505, 105), (std::vector<int>{96, 64, 32, 0}));
  EXPECT_NE(errors.find("終了してよろしいですか？"), std::string::npos) << errors;
}

// The choices work by keyboard (Return clicks, the first Right takes the focus, the second
// moves it) and by gamepad (button 2 is Return, the stick the arrows).
TEST_F(DemoRun, TheChoiceWorksByKeyboardAndGamepad) {
  const char* plays[] = {
      "10100 key-down 13\n10110 key-up 13\n10400 key-down 39\n10410 key-up 39\n10500 key-down 39\n"
      "10510 key-up 39\n10700 key-down 13\n10710 key-up 13\n11100 close\n",
      "10100 pad-button 1 2 down\n10110 pad-button 1 2 up\n10400 pad-axis 1 x 65535\n10410 pad-axis 1 x 32767\n"
      "10500 pad-axis 1 x 65535\n10510 pad-axis 1 x 32767\n10700 pad-button 1 2 down\n10710 pad-button 1 2 up\n"
      "11100 close\n",
  };
  for (const char* play : plays) {
    std::ofstream(dir / "play.txt") << play;
    ASSERT_EQ(run("--input " + (dir / "play.txt").string() + " --dump-screen " + screenFile().string()), 0)
        << errors;
    std::vector<uint8_t> bmp = dumpedScreen();
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 4u + 2u);
    EXPECT_EQ(dumpedPixel(bmp, 440, 270, 3), (std::vector<int>{255, 255, 255})) << play;
    EXPECT_EQ(dumpedPixel(bmp, 200, 270, 3), (std::vector<int>{160, 80, 80})) << play;
  }
}


// The demo's message window: a speech with its speaker's name, a page of narration, and the
// first page again as the backlog, each compared with a picture made once and checked by eye
// (tests/shell_e2e/data). Edges of glyphs may differ a little between FreeType versions; a
// missing or moved line changes thousands of pixels.
TEST_F(DemoRun, MessageWindowShowsTwoPagesAndTheBacklogAsTheReferencesDo) {
  const fs::path page1 = dir / "page1.bmp", page2 = dir / "page2.bmp", backlog = dir / "backlog.bmp";
  fs::path play = fs::path(SORVEN_SOURCE_DIR) / "examples" / "demo" / "headless_play.txt";
  ASSERT_EQ(run("--input " + play.string() + sceneAt(1000, page1) + sceneAt(3500, page2) + sceneAt(6500, backlog)),
            0)
      << errors;
  const fs::path data = fs::path(SORVEN_SOURCE_DIR) / "tests" / "shell_e2e" / "data";
  for (auto [shot, reference] : {std::pair{page1, "demo_page1.png"}, std::pair{page2, "demo_page2.png"},
                                 std::pair{backlog, "demo_backlog.png"}}) {
    SCOPED_TRACE(reference);
    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> bmp(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 4u + 2u);
    std::ifstream png(data / reference, std::ios::binary);
    std::vector<uint8_t> file(std::istreambuf_iterator<char>(png), {});
    std::optional<sorven::graphics::Picture> expected = sorven::graphics::decodePng(file);
    ASSERT_TRUE(expected && expected->colour->bpp == 32);
    int differing = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        std::vector<int> got = dumpedPixel(bmp, x, y, 3);
        const uint8_t* want = expected->colour->row(y) + 4 * x;
        bool near = true;
        for (int c = 0; c < 3; ++c) near = near && std::abs(got[c] - want[c]) <= 48;
        differing += !near;
      }
    EXPECT_LT(differing, 300);
  }
}

}  // namespace

// A development game whose source is newer than its object, as after a copy: a source the
// installed compiler (svasm linked as SorvenCompile beside the runtime) rejects leaves the old
// object to run; an accepted one replaces it.
TEST_F(GameRun, ANewerSourceIsCompiledByTheInstalledCompilerAndAFailedCompileKeepsTheObject) {
  script(kInitThenEntry);
  fs::path object = dir / "game" / "update" / "start.svo", source = dir / "game" / "update" / "start.svs";
  std::ofstream(source) << "this is no assembly\n";
  fs::last_write_time(object, fs::last_write_time(source) - std::chrono::seconds(10));
  EXPECT_EQ(run(), 0) << errors;
  EXPECT_TRUE(fs::exists(object));
  EXPECT_NE(errors.find("the script compiler"), std::string::npos) << errors;
  EXPECT_NE(errors.find("start.svo is used as it was"), std::string::npos) << errors;

  std::ofstream(source) << ".entry main\nmain:\n    push.i 0\n    return\n";  // no $init@GLOBAL
  fs::last_write_time(object, fs::last_write_time(source) - std::chrono::seconds(10));
  run();
  EXPECT_NE(errors.find("$init@GLOBAL"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("the script compiler"), std::string::npos) << errors;
}

// Places where the runtime reads a file that are folders instead: read as if the file were absent.
TEST_F(GameRun, AReadMarkFileThatIsAFolderCountsAsAbsent) {
  script(kInitThenEntry);
  fs::create_directories(dir / "game" / "savedata" / "sorven_readmark.svd");
  EXPECT_EQ(run(), 0) << errors;
}

// Ended by a signal, a run still ends normally: the abnormal-end flag is cleared.
TEST_F(GameRun, TheEndSignalsEndTheRunThroughTheNormalShutdown) {
  script(".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n    push.i 100\n"
         "    builtin.pop wait, 1\n    push.i 0\n    return\n");
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    pid_t child = startInBackground();
    auto flagged = [&] { return settingsText().find("AbnormalTerminateFlg=1") != std::string::npos; };
    for (int i = 0; i < 200 && !flagged(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(flagged()) << settingsText();
    ::kill(child, number);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << number;
    EXPECT_EQ(WEXITSTATUS(status), 128 + number);
    EXPECT_NE(settingsText().find("AbnormalTerminateFlg=0"), std::string::npos) << settingsText();
  }
}

// Registry names from a hostile settings file stay one folder and one file below
// XDG_CONFIG_HOME, and the deletion at exit removes nothing else.
TEST_F(GameRun, RegistryNamesCannotReachOutsideTheSettingsFolder) {
  script(kInitThenEntry);
  std::ofstream(dir / "game" / "update" / "sorven.env")
      << "TITLEBAR\tE2E TEST\nREG_GLOBAL\t../../../../x\nREG_LOCAL\t../../y/z\n[EOF]\n";
  ASSERT_EQ(run(), 0) << errors;
  std::vector<fs::path> written;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.path().extension() == ".ini") written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].parent_path().parent_path(), dir / "config") << written[0];

  fs::create_directories(dir / "victim");
  std::ofstream(dir / "victim" / "keep.ini") << "[General]\nkept=1\n";
  std::ofstream(dir / "game" / "update" / "sorven.env")
      << "TITLEBAR\tE2E TEST\nDELETEREGISTORYATEXIST\t1\nREG_GLOBAL\t../victim\nREG_LOCAL\tkeep\n[EOF]\n";
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_TRUE(fs::exists(dir / "victim" / "keep.ini"));
}

TEST_F(GameRun, AGameCopiedWithUpperCaseNamesStarts) {
  script(kInitThenEntry);
  fs::rename(dir / "game" / "update" / "sorven.env", dir / "game" / "update" / "SORVEN.ENV");
  fs::rename(dir / "game" / "update" / "start.svo", dir / "game" / "update" / "Start.SVO");
  fs::rename(dir / "game" / "update", dir / "game" / "Update");
  EXPECT_EQ(run(), 0) << errors;
}
