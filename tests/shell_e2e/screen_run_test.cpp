// Sprites and composition through the real runtime: scripts build the screen from sprites, and
// the dumped screen (at exit, or at a time with --dump-screen-at) and the values the scripts
// write with debugout show what the engine composited.

#include <sstream>

#include "game_run.h"

namespace {

using namespace sorven::e2e;

constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

// A script as a list of built-in calls. An argument is a number, "@name" (a global int variable),
// a decimal with a point (a float) or a quoted string.
class Script {
 public:
  Script& call(std::string_view builtin, std::vector<std::string> args = {}) {
    push(args);
    text_ += "    builtin.pop " + std::string(builtin) + ", " + std::to_string(args.size()) + "\n";
    return *this;
  }
  // The built-in's result goes to the variable `var`.
  Script& keep(std::string_view var, std::string_view builtin, std::vector<std::string> args = {}) {
    push(args);
    text_ += "    builtin " + std::string(builtin) + ", " + std::to_string(args.size()) + "\n";
    text_ += "    set.i.pop @M_" + std::string(var) + "@GLOBAL\n";
    return *this;
  }
  // Writes the results of the calls as one line of the debug log, in order.
  Script& log(const std::vector<std::pair<std::string, std::vector<std::string>>>& calls) {
    // debugout writes its arguments from the last pushed to the first.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      push(it->second);
      text_ += "    builtin " + it->first + ", " + std::to_string(it->second.size()) + "\n";
    }
    text_ += "    builtin.pop debugout, " + std::to_string(calls.size()) + "\n";
    return *this;
  }
  Script& raw(std::string_view lines) {
    text_ += lines;
    return *this;
  }
  // A 32-bit page of one colour, in `var`.
  Script& sheet(const std::string& var, int w, int h, int32_t colour) {
    keep(var, "page_create", {std::to_string(w), std::to_string(h)});
    return call("grp_boxfill", {"@" + var, "0", "0", std::to_string(w), std::to_string(h), std::to_string(colour)});
  }
  // A sprite of the whole page `page`, moved to (x, y), in `var`.
  Script& sprite(const std::string& var, const std::string& page, int x, int y) {
    keep(var, "sprite_create", {"@" + page});
    return call("sprite_move", {"@" + var, std::to_string(x), std::to_string(y)});
  }
  Script& wait(int ms) { return call("wait", {std::to_string(ms)}); }

  std::string text() const {
    return ".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n" + text_ +
           "    builtin.pop system_end, 0\n    push.i 0\n    return\n";
  }

 private:
  // Arguments go onto the stack from the last to the first.
  void push(const std::vector<std::string>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
      const std::string& a = *it;
      if (a.starts_with("@")) text_ += "    push.var @M_" + a.substr(1) + "@GLOBAL\n";
      else if (a.starts_with("\"")) text_ += "    push.s " + a + "\n";
      else if (a.find('.') != std::string::npos) text_ += "    push.f " + a + "\n";
      else text_ += "    push.i " + a + "\n";
    }
  }
  std::string text_;
};

class ScreenRun : public GameRun {
 protected:
  // Runs the script; the screen at exit is kept. The debug log of an earlier run is removed.
  void runScript(const Script& s, const std::string& extra = "") {
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().filename() == "debugout.log") fs::remove(entry.path());
    script(s.text());
    ASSERT_EQ(run("--dump-screen " + screenFile().string() + " " + extra), 0) << errors;
    if (!errorsExpected) {
      EXPECT_EQ(errors.find("[retry]"), std::string::npos) << errors;
    }
    screen = dumpedScreen();
    // The capture format ends with two bytes of padding.
    ASSERT_EQ(screen.size(), 54u + 640 * 480 * 4 + 2);
  }
  // A pixel as a script colour value (red in bits 0-7).
  static int32_t colourAt(const std::vector<uint8_t>& bmp, int x, int y) {
    auto p = dumpedPixel(bmp, x, y, 3);
    return p[2] | p[1] << 8 | p[0] << 16;
  }
  int32_t at(int x, int y) const { return colourAt(screen, x, y); }
  // The debugout lines of the run, without their time stamps.
  std::vector<std::string> logged() const {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.path().filename() != "debugout.log") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text(std::istreambuf_iterator<char>(in), {});
      stripTimeStamps(text);
      std::istringstream split(text);
      for (std::string line; std::getline(split, line);)
        if (!line.starts_with("start.svs(") && !line.starts_with("---") && !line.starts_with("START.SVO"))
          lines.push_back(line);
    }
    return lines;
  }
  std::vector<int64_t> loggedNumbers(size_t line = 0) const {
    auto lines = logged();
    std::vector<int64_t> numbers;
    if (line >= lines.size()) return numbers;
    std::istringstream in(lines[line]);
    for (double v; in >> v;) numbers.push_back(static_cast<int64_t>(v));
    return numbers;
  }
  void setMaxFps(int fps) {
    std::ofstream(dir / "game" / "update" / "sorven.env")
        << "TITLEBAR\tE2E TEST\nSTARTUP\tstart\nMAX_FPS\t" << fps << "\n[EOF]\n";
  }

  // A picture of one colour in the game folder: 24-bit, or 8-bit grey (an alpha map) when
  // `grey` is given.
  void picture(const std::string& name, int w, int h, int32_t colour, int grey = -1) {
    bool paletted = grey >= 0;
    int bpp = paletted ? 8 : 24, stride = (w * bpp / 8 + 3) & ~3, palette = paletted ? 1024 : 0;
    std::vector<uint8_t> bmp(54 + palette + static_cast<size_t>(stride) * h);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54 + palette);
    put32(14, 40), put32(18, w), put32(22, h);
    bmp[26] = 1, bmp[28] = static_cast<uint8_t>(bpp);
    for (int i = 0; paletted && i < 256; ++i) bmp[54 + 4 * i] = bmp[55 + 4 * i] = bmp[56 + 4 * i] = static_cast<uint8_t>(i);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        size_t at = 54 + palette + static_cast<size_t>(y) * stride + x * bpp / 8;
        if (paletted) bmp[at] = static_cast<uint8_t>(grey);
        else bmp[at] = colour >> 16 & 0xFF, bmp[at + 1] = colour >> 8 & 0xFF, bmp[at + 2] = colour & 0xFF;
      }
    std::ofstream(dir / "game" / "update" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  }
  bool reported(std::string_view text) const { return errors.find(text) != std::string::npos; }

  std::vector<uint8_t> screen;
  bool errorsExpected = false;  // the run reports script errors on purpose
};

TEST_F(ScreenRun, ANewSpriteIsInvisibleUntilMovedAndAJumpIsReadAtOnce) {
  Script s;
  s.sheet("p", 20, 20, kRed).keep("s", "sprite_create", {"@p"}).wait(200);
  s.call("sprite_move", {"@s", "10", "10"}).log({{"sprite_get_pos_x", {"@s"}}, {"sprite_get_pos_y", {"@s"}}});
  s.wait(50);
  fs::path before = dir / "before.bmp";
  runScript(s, "--dump-screen-at 100:" + before.string());
  auto early = [&] {
    std::ifstream in(before, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  ASSERT_EQ(early.size(), screen.size());
  EXPECT_EQ(colourAt(early, 0, 0), kBlack);
  EXPECT_EQ(colourAt(early, 10, 10), kBlack);
  EXPECT_EQ(at(9, 9), kBlack);
  EXPECT_EQ(at(10, 10), kRed);
  EXPECT_EQ(at(29, 29), kRed);
  EXPECT_EQ(at(30, 30), kBlack);
  EXPECT_EQ(loggedNumbers(), (std::vector<int64_t>{10, 10}));
}

// 400 ms into a 1000 ms move over 400 pixels: linear 160, slow start 76, slow end 235 (a frame
// comes at least every 12 ms, so up to 12 ms less).
TEST_F(ScreenRun, TheEasingBitsShapeTheMovement) {
  struct Case {
    int32_t bits;
    int64_t low, high;
  };
  for (Case c : {Case{0, 155, 160}, Case{0x40000000, 70, 77}, Case{0x20000000, 229, 235}}) {
    SCOPED_TRACE(c.bits);
    Script s;
    s.sheet("p", 10, 10, kRed).sprite("s", "p", 0, 0).wait(50);
    s.call("sprite_move", {"@s", "400", "0", std::to_string(c.bits | 1000)}).wait(400);
    s.log({{"sprite_get_pos_x", {"@s"}}, {"sprite_is_move", {"@s"}}});
    runScript(s);
    auto numbers = loggedNumbers();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_GE(numbers[0], c.low);
    EXPECT_LE(numbers[0], c.high);
    EXPECT_EQ(numbers[1], 1000);
  }
}

// A sheet of three 20 x 20 frames: red, green, blue.
Script& threeFrames(Script& s) {
  s.keep("p", "page_create", {"60", "20"});
  s.call("grp_boxfill", {"@p", "0", "0", "20", "20", std::to_string(kRed)});
  s.call("grp_boxfill", {"@p", "20", "0", "20", "20", std::to_string(kGreen)});
  s.call("grp_boxfill", {"@p", "40", "0", "20", "20", std::to_string(kBlue)});
  s.keep("s", "sprite_create", {"@p", "0", "0", "20", "20"});
  return s.call("sprite_move", {"@s", "0", "0"});
}

TEST_F(ScreenRun, TheFrameAnimationLoopsThroughItsEntries) {
  for (auto [ms, colour] : std::vector<std::pair<int, int32_t>>{{50, kRed}, {150, kGreen}, {250, kBlue}, {350, kRed}}) {
    SCOPED_TRACE(ms);
    Script s;
    threeFrames(s).call("sprite_animate_define", {"@s", "0", "100", "1", "100", "2", "100"}).wait(ms);
    runScript(s);
    EXPECT_EQ(at(10, 10), colour);
  }
}

TEST_F(ScreenRun, TheAnimationWaitReturnsAfterTheFirstWrap) {
  Script s;
  threeFrames(s).keep("t0", "timer").call("sprite_animate_define", {"@s", "0", "100", "1", "100", "2", "100"});
  s.call("sprite_animate_wait", {"@s"}).keep("t1", "timer").raw(
      "    push.var @M_t1@GLOBAL\n    push.var @M_t0@GLOBAL\n    sub.i\n    builtin.pop debugout, 1\n");
  runScript(s);
  auto numbers = loggedNumbers();
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_GE(numbers[0], 300);
  EXPECT_LT(numbers[0], 320);
  EXPECT_EQ(at(10, 10), kRed);  // the wrap shows frame 0 again
}

TEST_F(ScreenRun, AFinalUnpairedFrameStopsTheAnimationThere) {
  Script s;
  threeFrames(s).call("sprite_animate_define", {"@s", "0", "100", "1", "100", "1"});
  s.call("sprite_animate_wait", {"@s"}).wait(500);
  runScript(s);
  EXPECT_EQ(at(10, 10), kGreen);
}

// The lock holds every frame for 250 ms; the first update then passes two 100 ms entries and
// keeps 50 ms of the third, so frame 0 follows 50 ms later, not 100.
TEST_F(ScreenRun, CatchUpAfterLagKeepsTheRemainder) {
  for (auto [ms, colour] : std::vector<std::pair<int, int32_t>>{{30, kBlue}, {80, kRed}}) {
    SCOPED_TRACE(ms);
    Script s;
    threeFrames(s).wait(20).call("sprite_animate_define", {"@s", "0", "100", "1", "100", "2", "100"});
    s.call("grp_update_lock").wait(250).call("grp_update_unlock").wait(ms);
    runScript(s);
    EXPECT_EQ(at(10, 10), colour);
  }
}

// A blue background sprite under a red one.
Script& redOverBlue(Script& s) {
  s.sheet("bg", 640, 480, kBlue).sprite("b", "bg", 0, 0);
  return s.sheet("p", 20, 20, kRed).sprite("s", "p", 0, 0).wait(50);
}

// A cell is painted from the sprites alone: the blue background is what clears the red
// sprite's old place.
TEST_F(ScreenRun, TheUpdateLockShowsNothingUntilLifted) {
  for (bool unlock : {false, true}) {
    SCOPED_TRACE(unlock);
    Script s;
    redOverBlue(s).call("grp_update_lock").call("sprite_move", {"@s", "100", "0"}).wait(100);
    if (unlock) s.call("grp_update_unlock").wait(50);
    runScript(s);
    EXPECT_EQ(at(5, 5), unlock ? kBlue : kRed);
    EXPECT_EQ(at(105, 5), unlock ? kRed : kBlue);
  }
}

TEST_F(ScreenRun, FullTransparencyTakesASpriteOutOfComposition) {
  Script s;
  redOverBlue(s).call("sprite_alfa_set", {"@s", "255"}).wait(50);
  runScript(s);
  EXPECT_EQ(at(5, 5), kBlue);
}

TEST_F(ScreenRun, ATimedTransparencyIsApproachedOverItsTime) {
  for (auto [ms, red] : std::vector<std::pair<int, int>>{{500, 191}, {1100, 127}}) {
    SCOPED_TRACE(ms);
    Script s;
    redOverBlue(s).call("sprite_alfa_set", {"@s", "128", "1000"}).wait(ms);
    runScript(s);
    int32_t pixel = at(5, 5);
    EXPECT_NEAR(pixel & 0xFF, red, 6);
    EXPECT_NEAR(pixel >> 16 & 0xFF, 255 - red, 6);
  }
}

TEST_F(ScreenRun, PushingLeavesStalePixelsUntilTheAreaIsCompositedAgain) {
  Script s;
  // The sprite spans the first two 40-pixel columns of cells; only the first is composited again.
  redOverBlue(s).call("sprite_move", {"@s", "30", "0"}).wait(50).call("sprite_push", {"@s"}).wait(50);
  s.call("invalidate_rect", {"@bg", "0", "0", "5", "5"}).wait(50);
  runScript(s);
  EXPECT_EQ(at(35, 5), kBlue);  // composited again, without the hidden sprite
  EXPECT_EQ(at(45, 5), kRed);   // untouched since the push
}

TEST_F(ScreenRun, PoppingShowsAPushedSpriteAgainButNeverBelowZero) {
  Script s;
  redOverBlue(s).call("sprite_push").call("sprite_pop", {"@s"}).call("sprite_pop", {"@s"}).wait(50);
  s.call("sprite_move", {"@s", "100", "100"}).wait(50);
  runScript(s);
  EXPECT_EQ(at(105, 105), kRed);
}

// Red, green and blue 40 x 40 sprites at the same place, made in that order (blue on top).
TEST_F(ScreenRun, PriorityBuiltinsReorderTheSprites) {
  struct Case {
    const char* builtin;
    std::vector<std::string> args;
    int32_t top;
  };
  const std::vector<Case> cases = {
      {"sprite_priority_high", {"@r"}, kRed},
      {"sprite_priority_low", {"@b"}, kGreen},
      {"sprite_priority_high", {"@r", "@b"}, kRed},
      {"sprite_priority_high_single", {"@r", "@b"}, kRed},
      {"sprite_priority_low", {"@b", "@r"}, kGreen},
      {"sprite_priority_low_single", {"@b", "@r"}, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.builtin);
    Script s;
    s.sheet("pr", 40, 40, kRed).sprite("r", "pr", 0, 0);
    s.sheet("pg", 40, 40, kGreen).sprite("g", "pg", 0, 0);
    s.sheet("pb", 40, 40, kBlue).sprite("b", "pb", 0, 0).wait(50);
    s.call(c.builtin, c.args).wait(50);
    runScript(s);
    EXPECT_EQ(at(20, 20), c.top);
  }
}

// B's group has three members (red, green, blue); a white 10 x 10 sprite lies on top of all.
// Raising yellow A next to B puts it above the whole group but below the white one.
TEST_F(ScreenRun, RaisingNextToAGroupGoesAboveAllOfItsMembers) {
  Script s;
  s.sheet("pr", 40, 40, kRed).sprite("r", "pr", 0, 0);
  s.sheet("pg", 40, 40, kGreen).sprite("g", "pg", 0, 0);
  s.sheet("pb", 40, 40, kBlue).sprite("b", "pb", 0, 0);
  s.call("sprite_priority_high_single", {"@g", "@r"}).call("sprite_priority_high_single", {"@b", "@g"});
  s.sheet("pw", 10, 10, kWhite).sprite("w", "pw", 0, 0);
  s.sheet("pa", 40, 40, 0x00FFFF).sprite("a", "pa", 0, 0).call("sprite_priority_low", {"@a"});
  s.call("sprite_priority_high", {"@a", "@r"}).wait(50);
  runScript(s);
  EXPECT_EQ(at(20, 20), 0x00FFFF);
  EXPECT_EQ(at(5, 5), kWhite);
}

// A 40 x 20 red picture without alpha page turned by 90 degrees about (100, 100): its image is
// a 100 x 100 square from (50, 50), black where the picture does not cover it.
TEST_F(ScreenRun, RotationShowsThePictureOnABlackSquare) {
  Script s;
  s.sheet("bg", 640, 480, kWhite).sprite("b", "bg", 0, 0);
  s.sheet("p", 40, 20, kRed).keep("s", "sprite_create_ext", {"@p"});
  s.call("sprite_rotate", {"@s", "90.0"}).call("sprite_move", {"@s", "100", "100"}).wait(50);
  runScript(s);
  EXPECT_EQ(at(100, 115), kRed);
  EXPECT_EQ(at(100, 85), kRed);
  EXPECT_EQ(at(115, 100), kBlack);
  EXPECT_EQ(at(60, 60), kBlack);
  EXPECT_EQ(at(140, 140), kBlack);
  EXPECT_EQ(at(45, 45), kWhite);
  EXPECT_EQ(at(155, 100), kWhite);
}

// A sprite drawing onto an off-screen page that a front-page sprite shows: one frame after the
// move the screen shows it in its new place.
TEST_F(ScreenRun, AnOffScreenPageShownByAFrontSpriteChangesInTheSameFrame) {
  Script s;
  s.sheet("q", 100, 100, kBlue).sprite("shown", "q", 200, 200);
  s.sheet("p", 10, 10, kRed).keep("s", "sprite_create", {"@p", "0", "0", "10", "10", "@q"}).wait(50);
  s.call("sprite_move", {"@s", "30", "30"}).call("draw_wait");
  runScript(s);
  EXPECT_EQ(at(235, 235), kRed);
  EXPECT_EQ(at(225, 225), kBlue);
}

// Frames shown during one second of draw_wait calls that ask for none.
TEST_F(ScreenRun, MaxFpsLimitsTheFrameRateTo80AtMost) {
  for (auto [fps, low, high] : std::vector<std::tuple<int, int, int>>{{30, 29, 31}, {500, 82, 84}}) {
    SCOPED_TRACE(fps);
    setMaxFps(fps);
    Script s;
    s.keep("t0", "timer").raw(R"(
    push.i 0
    set.i.pop @M_n@GLOBAL
loop:
    push.i 1
    push.i 0
    builtin.pop draw_wait, 2
    push.var @M_n@GLOBAL post++
    builtin timer, 0
    push.var @M_t0@GLOBAL
    sub.i
    push.i 1000
    lt.i
    jt loop
    push.var @M_n@GLOBAL
    builtin.pop debugout, 1
)");
    runScript(s);
    auto numbers = loggedNumbers();
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_GE(numbers[0], low);
    EXPECT_LE(numbers[0], high);
  }
}

TEST_F(ScreenRun, QueriesReadTheSpriteRecord) {
  errorsExpected = true;
  Script s;
  s.sheet("p", 60, 20, kRed).keep("s", "sprite_create", {"@p", "0", "0", "30", "20"});
  s.call("sprite_move", {"@s", "7", "9", "100"}).wait(50);
  s.log({{"sprite_is_exist", {"@s"}},
         {"sprite_len_x", {"@s"}},
         {"sprite_len_y", {"@s"}},
         {"sprite_xmodify_get%", {"@s"}},
         {"sprite_ymodify_get%", {"@s"}},
         {"sprite_is_move", {"@s"}}});
  s.keep("page", "sprite_get_page", {"@s"}).raw(
      "    push.var @M_page@GLOBAL\n    push.var @M_p@GLOBAL\n    eq.i\n    builtin.pop debugout, 1\n");
  s.call("sprite_xmodify_set", {"@s", "2.0"}).call("sprite_ymodify_set", {"@s", "3.0"});
  s.log({{"sprite_xmodify_get%", {"@s"}}, {"sprite_ymodify_get%", {"@s"}}});
  s.call("sprite_release", {"@s"}).log({{"sprite_is_exist", {"@s"}}, {"sprite_xmodify_get%", {"@s"}}});
  runScript(s);
  EXPECT_EQ(loggedNumbers(0), (std::vector<int64_t>{1, 30, 20, 1, 1, 100}));
  EXPECT_EQ(loggedNumbers(1), (std::vector<int64_t>{1}));
  EXPECT_EQ(loggedNumbers(2), (std::vector<int64_t>{2, 3}));
  // A kept handle names no sprite once its sprite is gone; the scale getter then gives 1.0.
  EXPECT_EQ(loggedNumbers(3), (std::vector<int64_t>{0, 1}));
  EXPECT_TRUE(reported("ps_sprite_xmodify_get%: スプライトが存在しません")) << errors;
}

TEST_F(ScreenRun, MissingSpritesAndPagesAreReportedWithTheEngineMessages) {
  errorsExpected = true;
  struct Case {
    const char* builtin;
    std::vector<std::string> args;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"sprite_move", {"12345", "0", "0"}, "sprite_move : スプライトが存在しません"},
      {"sprite_create", {"12345"}, "sprite_create : ページが存在しません"},
      {"sprite_create", {"@p", "0", "0"}, "sprite_create : パラメータは１個か５個か６個"},
      {"sprite_create", {"@p", "0", "0", "0", "5"}, "sprite_create : 大きさが０以下のスプライトは作成できません"},
      {"sprite_create", {"@p", "0", "0", "5", "5", "12345"}, "sprite_create : 転送先ページが存在しません"},
      {"sprite_create_file", {"\"nothing\""}, "sprite_create_file : ファイル[nothing]が存在しません"},
      {"sprite_priority_high", {"@s", "12345"}, "sprite_priority_high : 第２パラメータのスプライトが存在しません"},
      {"sprite_paste", {"@s", "12345"}, "sprite_paste : 出力先ページが存在しません"},
      {"invalidate_rect", {"12345"}, "invalidate_rect : ページが存在しません"},
      {"sprite_len_y", {"12345"}, "sprite_len_x : スプライトが存在しません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.builtin);
    Script s;
    s.sheet("p", 10, 10, kRed).sprite("s", "p", 0, 0).call(c.builtin, c.args);
    runScript(s);
    EXPECT_TRUE(reported(c.text)) << errors;
  }
}

TEST_F(ScreenRun, SixtyFourAnimationPairsAreTooMany) {
  errorsExpected = true;
  Script s;
  threeFrames(s);
  std::vector<std::string> pairs{"@s"};
  for (int i = 0; i < 64; ++i) pairs.insert(pairs.end(), {"1", "100"});
  s.call("sprite_animate_define", pairs).wait(50);
  runScript(s);
  EXPECT_TRUE(reported("sprite_animate_define : アニメデータが多すぎです！")) << errors;
  EXPECT_EQ(at(10, 10), kRed);  // the animation never started
}

TEST_F(ScreenRun, FileSpritesTakeTheirAlphaMapAndOwnTheirPage) {
  picture("solid.bmp", 20, 20, kRed);
  picture("veiled.bmp", 20, 20, kRed);
  picture("veiled_.bmp", 20, 20, 0, 255);
  Script s;
  s.sheet("bg", 640, 480, kBlue).sprite("b", "bg", 0, 0);
  s.keep("a", "sprite_create_file", {"\"solid\""}).call("sprite_move", {"@a", "0", "0"});
  s.keep("v", "sprite_create_file", {"\"veiled\""}).call("sprite_move", {"@v", "40", "0"});
  s.keep("pa", "sprite_get_page", {"@a"}).call("sprite_release", {"@a"});
  // A sprite of a script's page keeps it unless told to release it.
  s.sheet("q", 10, 10, kGreen).keep("k", "sprite_create", {"@q"}).call("sprite_release", {"@k"});
  s.sheet("r", 10, 10, kGreen).keep("o", "sprite_create", {"@r"}).call("sprite_page_auto_release", {"@o"});
  s.call("sprite_release", {"@o"}).wait(50);
  s.log({{"page_is_exist", {"@pa"}}, {"page_is_exist", {"@q"}}, {"page_is_exist", {"@r"}}});
  runScript(s);
  EXPECT_EQ(at(45, 5), kBlue);  // fully transparent by its map
  EXPECT_EQ(at(5, 5), kBlue);   // released
  EXPECT_EQ(loggedNumbers(), (std::vector<int64_t>{0, 1, 0}));
}

TEST_F(ScreenRun, AFileSpriteWithAnAlphaMapOfTheWrongKindIsRefused) {
  errorsExpected = true;
  picture("framed.bmp", 20, 20, kRed);
  picture("framed_.bmp", 10, 10, 0, 0);
  Script s;
  s.keep("a", "sprite_create_file", {"\"framed\""}).log({{"sprite_is_exist", {"@a"}}});
  runScript(s);
  EXPECT_TRUE(reported("sprite_create_file : ページの大きさをそろえる必要が有ります。")) << errors;
  EXPECT_EQ(loggedNumbers(), (std::vector<int64_t>{0}));
}

// A transformed file sprite gets an opaque alpha page, so the corners of its turned image stay
// transparent instead of black.
TEST_F(ScreenRun, AnExtFileSpriteTurnsWithoutABlackSquare) {
  picture("bar.bmp", 40, 20, kRed);
  Script s;
  s.sheet("bg", 640, 480, kWhite).sprite("b", "bg", 0, 0);
  s.keep("s", "sprite_create_file_ext", {"\"bar\""});
  s.call("sprite_rotate", {"@s", "90.0"}).call("sprite_move", {"@s", "100", "100"}).wait(50);
  runScript(s);
  EXPECT_EQ(at(100, 115), kRed);
  EXPECT_EQ(at(115, 100), kWhite);
  EXPECT_EQ(at(60, 60), kWhite);
}

TEST_F(ScreenRun, ScaleKeyframesStretchTheImage) {
  Script s;
  s.sheet("bg", 640, 480, kWhite).sprite("b", "bg", 0, 0);
  s.sheet("p", 20, 20, kRed).keep("s", "sprite_create_ext", {"@p"}).call("sprite_move", {"@s", "100", "100"});
  s.call("sprite_xmodify_define", {"@s", "2.0", "100"}).call("sprite_ymodify_define", {"@s", "0.5"}).wait(200);
  s.log({{"sprite_xmodify_get%", {"@s"}}, {"sprite_ymodify_get%", {"@s"}}});
  runScript(s);
  auto numbers = loggedNumbers();
  EXPECT_EQ(numbers, (std::vector<int64_t>{2, 0}));
  EXPECT_EQ(at(85, 100), kRed);     // 40 wide
  EXPECT_EQ(at(100, 93), kBlack);   // 10 high, on the black square of its image
  EXPECT_EQ(at(100, 97), kRed);
}

TEST_F(ScreenRun, TimedScalesAreApproachedOverTheirTime) {
  Script s;
  s.sheet("p", 20, 20, kRed).keep("s", "sprite_create_ext", {"@p"}).call("sprite_move", {"@s", "100", "100"});
  s.call("sprite_xmodify_set", {"@s", "3.0", "1000"}).call("sprite_ymodify_set", {"@s", "5.0", "1000"}).wait(500);
  s.log({{"sprite_xmodify_get%", {"@s"}}, {"sprite_ymodify_get%", {"@s"}}});
  runScript(s);
  auto numbers = loggedNumbers();
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers[0], 1);  // 1.0 to 3.0: a little under 2 half-way
  EXPECT_EQ(numbers[1], 2);  // 1.0 to 5.0: a little under 3
}

// Scales and angles far beyond any screen turn into an image cut at the screen, not a crash.
TEST_F(ScreenRun, AbsurdScalesAndAnglesAreCutAtTheScreen) {
  Script s;
  s.sheet("p", 20, 20, kRed).keep("s", "sprite_create_ext", {"@p"}).call("sprite_move", {"@s", "100", "100"});
  s.call("sprite_xmodify_set", {"@s", "1.0e30"}).wait(50);
  s.call("sprite_ymodify_set", {"@s", "-3.0e38"}).call("sprite_rotate", {"@s", "1.0e30"}).wait(50);
  runScript(s);
  EXPECT_EQ(screen.size(), 54u + 640 * 480 * 4 + 2);
}

TEST_F(ScreenRun, ClippingShowsAnotherPartOfTheSource) {
  Script s;
  threeFrames(s).call("sprite_clip", {"@s", "20", "0", "20", "20"}).wait(50);
  runScript(s);
  EXPECT_EQ(at(10, 10), kGreen);
}

// Frames added to a running animation follow its own; added to none they start one.
TEST_F(ScreenRun, AddedFramesContinueTheAnimation) {
  struct Case {
    bool defined;
    int ms;
    int32_t colour;
  };
  for (Case c : {Case{true, 50, kBlue}, Case{true, 150, kGreen}, Case{false, 50, kGreen}}) {
    SCOPED_TRACE(c.ms);
    Script s;
    threeFrames(s);
    if (c.defined) s.call("sprite_animate_define", {"@s", "2", "100"});
    s.call("sprite_animate_add", {"@s", "1", "100"}).wait(c.ms);
    runScript(s);
    EXPECT_EQ(at(10, 10), c.colour);
  }
}

// After about 260 ms an absolute animation of 300 ms cycles is in its third entry; a relative
// one has just started.
TEST_F(ScreenRun, AbsoluteKeyframesRunInStepWithTheClock) {
  for (bool abs : {false, true}) {
    SCOPED_TRACE(abs);
    Script s;
    threeFrames(s).call("sprite_animate_define", {"@s", "0", "100000"}).wait(250);
    s.call(abs ? "sprite_animate_define_abs" : "sprite_animate_define", {"@s", "0", "100", "1", "100", "2", "100"});
    s.sheet("q", 20, 20, kRed).keep("t", "sprite_create", {"@q"}).call("sprite_move", {"@t", "100", "0"});
    s.call(abs ? "sprite_alfa_define_abs" : "sprite_alfa_define", {"@t", "255", "300"}).wait(20);
    runScript(s);
    EXPECT_EQ(at(10, 10), abs ? kBlue : kRed);
    int32_t red = at(105, 5) & 0xFF;
    if (abs) EXPECT_LT(red, 80);
    else EXPECT_GT(red, 200);
  }
}

TEST_F(ScreenRun, TheMoveAndFadeWaitsReturnWhenTheirTrackEnds) {
  Script s;
  redOverBlue(s).keep("t0", "timer").call("sprite_move", {"@s", "100", "0", "300"}).call("sprite_move_wait", {"@s"});
  s.keep("t1", "timer").call("sprite_alfa_define", {"@s", "0", "100", "255", "200"}).call("sprite_alfa_wait", {"@s"});
  s.keep("t2", "timer").raw(R"(
    push.var @M_t1@GLOBAL
    push.var @M_t0@GLOBAL
    sub.i
    push.var @M_t2@GLOBAL
    push.var @M_t1@GLOBAL
    sub.i
    builtin.pop debugout, 2
)");
  s.log({{"sprite_get_pos_x", {"@s"}}});
  runScript(s);
  auto numbers = loggedNumbers();
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_GE(numbers[0], 300);
  EXPECT_LT(numbers[0], 320);
  EXPECT_GE(numbers[1], 300);
  EXPECT_LT(numbers[1], 320);
  EXPECT_EQ(loggedNumbers(1), (std::vector<int64_t>{100}));
  EXPECT_EQ(at(105, 5), kBlue);
}

// A fade's table replaced by sprite_tl_set ends at that value at its next step.
TEST_F(ScreenRun, TlSetEndsARunningFadeAtItsValue) {
  for (bool tl : {false, true}) {
    SCOPED_TRACE(tl);
    Script s;
    redOverBlue(s).call("sprite_alfa_set", {"@s", "255", "1000"}).wait(600);
    if (tl) s.call("sprite_tl_set", {"@s", "0"});
    s.wait(50);
    runScript(s);
    int32_t red = at(5, 5) & 0xFF;
    if (tl) EXPECT_EQ(at(5, 5), kRed);
    else EXPECT_LT(red, 120);
  }
}

// sprite_paste draws the sprite once onto a page that a front-page sprite shows.
TEST_F(ScreenRun, PastingDrawsTheSpriteOntoAPage) {
  Script s;
  s.sheet("q", 100, 100, kBlue).sprite("shown", "q", 200, 200);
  s.sheet("p", 10, 10, kRed).keep("s", "sprite_create", {"@p"});
  s.call("sprite_paste", {"@s", "@q", "20", "30"}).wait(50);
  runScript(s);
  EXPECT_EQ(at(225, 235), kRed);
  EXPECT_EQ(at(215, 235), kBlue);
}

// Late in the red entry the cross-fade page shows red and green mixed (it is refreshed every
// 50 ms, last between 50 and 75 ms into the entry); without it the frame is plain red.
TEST_F(ScreenRun, TheCrossFadeBlendsTowardsTheNextFrame) {
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth);
    Script s;
    threeFrames(s);
    if (smooth) s.call("sprite_set_smooth_animation", {"@s"});
    s.call("sprite_animate_define", {"@s", "0", "100", "1", "100", "2", "100"}).wait(80);
    runScript(s);
    int32_t pixel = at(10, 10);
    if (!smooth) {
      EXPECT_EQ(pixel, kRed);
      continue;
    }
    EXPECT_GT(pixel & 0xFF, 60);
    EXPECT_LT(pixel & 0xFF, 200);
    EXPECT_GT(pixel >> 8 & 0xFF, 60);
    EXPECT_LT(pixel >> 8 & 0xFF, 200);
    EXPECT_EQ(pixel >> 16 & 0xFF, 0);
  }
}

// The presentation built-ins from a script: the window's and full screen's sizes (Qt's
// offscreen screen of 800 x 800 is the one mode that holds 640 x 480), and the view
// rectangle that clears the screen and sizes the window.
TEST_F(ScreenRun, PresentationBuiltinsPlaceThePictureAndTellTheSizes) {
  Script s;
  s.sheet("p", 20, 20, kRed).sprite("s", "p", 0, 0).wait(50);
  s.log({{"window_len_x", {}},
         {"window_len_y", {}},
         {"fullscreen_len_x", {"640", "480"}},
         {"fullscreen_len_y", {"640", "480"}}});
  s.call("screen_offset", {"3", "4"}).call("grp_zoom", {"2.0"}).call("grp_zoom", {"1.0"});
  s.call("screen_view_rect", {"320", "240"}).call("screen_view_zoom", {"400", "300", "500", "500"}).wait(50);
  s.log({{"window_len_x", {}}, {"window_len_y", {}}});
  runScript(s);
  EXPECT_EQ(loggedNumbers(0), (std::vector<int64_t>{640, 480, 800, 800}));
  EXPECT_EQ(loggedNumbers(1), (std::vector<int64_t>{400, 300}));
  EXPECT_EQ(at(5, 5), kBlack);
}

}  // namespace
