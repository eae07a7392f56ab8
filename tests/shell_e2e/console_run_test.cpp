// The message console driven by a real script through the real runtime: the text instructions,
// every console built-in, the script events with their handlers, the message log's pages and
// replay, and voice records handed to sound.

#include "game_run.h"

#include <map>

#include "common/hash.h"
#include "common/sjis.h"

namespace {

using namespace sorven::e2e;

// Event names whose CRC-32 is the identifier the console fires (four bytes forged with zlib's
// CRC-32 after a readable stem).
const std::map<std::string, std::string> kEventNames = {
    {"on", "on\\xE2\\x81\\xEE\\xB8"},          {"off", "off\\xB0#\\xBCd"},
    {"line", "line\\x0E\\x96\\xD9N"},          {"newline", "newlineYs2\\xE3"},
    {"pagewait", "pagewait1:\\x90\\x1Au"},     {"replaypage", "replaypage6\\x832\\xBD"},
    {"pagefull", "pagefull8\\xB7\\xA1;"},      {"inline", "inline\\x11\\xA4x#"},
    {"string", "string\\xDA\\x80\\x87\\x1B"},  {"name", "name\\x99\\xF0\\xA1\\x02"},
};

std::string call(const std::string& builtin, int argc, bool keep = false) {
  return "    builtin" + std::string(keep ? " " : ".pop ") + builtin + ", " + std::to_string(argc) + "\n";
}
std::string pushI(int32_t v) { return "    push.i " + std::to_string(v) + "\n"; }
std::string pushS(const std::string& s) { return "    push.s \"" + s + "\"\n"; }
std::string textctl(const std::string& c) { return "    textctl \"" + c + "\"\n"; }
std::string say(const std::string& utf8) { return "    text \"" + utf8 + "\"\n    show\n"; }

// debugout(tag, the keeping built-ins' results ...), the built-ins called without arguments.
std::string report(const std::string& tag, const std::vector<std::string>& builtins) {
  std::string out;
  for (auto it = builtins.rbegin(); it != builtins.rend(); ++it) out += call(*it, 0, true);
  return out + pushS(tag) + call("debugout", static_cast<int>(builtins.size()) + 1);
}
// debugout(tag, builtin(argument)).
std::string reportOf(const std::string& tag, const std::string& builtin, int32_t argument) {
  return pushI(argument) + call(builtin, 1, true) + pushS(tag) + call("debugout", 2);
}

// Each event's handler writes its name and some of its arguments to the debug log: the line
// event its y and width, the others their first two (names and strings their one).
std::string handlers() {
  const std::map<std::string, std::vector<std::string>> logged = {
      {"on", {"1", "2"}}, {"off", {"1", "2"}}, {"line", {"3", "4"}}, {"inline", {"1", "2"}},
      {"name", {"1 string"}}, {"string", {"1 string"}}};
  std::string out;
  for (const auto& [event, name] : kEventNames) {
    std::vector<std::string> args = logged.contains(event) ? logged.at(event) : std::vector<std::string>{};
    out += ".function $on_" + event + "@GLOBAL\n";
    for (auto it = args.rbegin(); it != args.rend(); ++it) out += "    push.var arg " + *it + "\n";
    out += pushS(event) + call("debugout", static_cast<int>(args.size()) + 1) + pushI(0) + "    return\n";
  }
  return out;
}

std::string hooks() {
  std::string out;
  for (const auto& [event, name] : kEventNames)
    out += pushI(static_cast<int32_t>(sorven::crc32("$on_" + event + "@GLOBAL"))) + pushS(name) + call("event_hook", 2);
  return out;
}

class ConsoleRun : public GameRun {
 protected:
  std::string debugLog() const {
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().filename() == "debugout.log") {
        std::ifstream in(entry.path(), std::ios::binary);
        return sorven::sjis::toUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
      }
    return {};
  }
  // The tags of the log's entries in order, each with its values ("line 320 200").
  static std::vector<std::string> entries(const std::string& log) {
    std::vector<std::string> out;
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find('\n', at);
      std::string line = log.substr(at, end - at);
      if (line.size() > 12 && line[6] == '_') out.push_back(line.substr(12, line.find_last_not_of(' ') - 11));
      at = end == std::string::npos ? log.size() : end + 1;
    }
    return out;
  }
  int inked(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1) const {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += dumpedPixel(bmp, x, y, 3)[2] >= 128;
    return count;
  }
};

TEST_F(ConsoleRun, EveryConsoleBuiltinAndEventFromAScript) {
  std::string main =
      hooks() + call("get_frontbuffer", 0, true) + "    set.i.pop @front@GLOBAL\n" +
      // A console of ten full-width characters a row at (40, 320).
      pushI(140) + pushI(200) + pushI(320) + pushI(40) + "    push.var @front@GLOBAL\n" + call("console_set", 5) +
      pushI(25) + pushI(10) + pushI(20) + pushS("ＭＳ ゴシック") + call("console_font", 4) +
      pushI(0xFFFFFF) + call("console_color", 1) + textctl("w") + textctl("v0voice01") +
      say("太郎「今日はいい天気ですね。散歩に行きましょう」") + textctl("p") + textctl("n") + say("二ページ目") +
      textctl("p") +
      report("text", {"console_get_text$", "console_get_line$"}) +
      report("count", {"console_count", "console_count_clear"}) +
      reportOf("prev", "console_prev", -1) + reportOf("prev", "console_prev", -2) +
      reportOf("prev_clear", "console_prev_clear", 39977) + reportOf("next", "console_next", 39903) +
      reportOf("next_clear", "console_next_clear", 39903) + reportOf("back", "console_back", 1) +
      reportOf("back", "console_back", 2) +
      // The backlog: unlogged, the last page and then the first replayed without waits.
      call("console_log_off", 0) + call("console_cls", 0) + pushI(-2) + call("console_replay", 1) +
      call("console_cls", 0) + pushI(-1) + call("console_replay_nowait", 1) +
      report("voices", {"console_voice_count"}) + reportOf("voice_y", "console_voice_y", 0) +
      reportOf("voice_height", "console_voice_height", 0) + reportOf("voice_fn", "console_voice_fn$", 0) +
      reportOf("voice_fn2", "console_voice_fn2$", 0) + call("console_log_on", 0) +
      // Pen, state and switches.
      pushI(2) + pushI(1) + call("console_off", 2) + pushI(4) + pushI(3) + call("console_on", 2) +
      report("is_on", {"console_is_on"}) + pushI(330) + pushI(50) + call("console_locate", 2) +
      report("pen", {"console_pen_x", "console_pen_y", "console_rel_x", "console_rel_y"}) + pushI(400) + pushI(60) +
      call("console_set_pen", 2) + report("pen", {"console_pen_x", "console_pen_y", "console_font_height"}) +
      call("console_wait_disable", 0) + call("console_wait_enable", 0) + pushI(320) + pushI(40) +
      call("console_locate", 2) + call("console_skip_top_newline", 0) + textctl("n") +
      report("pen", {"console_pen_y"}) + "    push.i 6\n    push.i -99\n    push.i -99\n    push.i 3\n    push.i -99\n"
      "    push.i 1\n" + textctl("g") + pushS("合図") + textctl("x") + call("console_log_clear", 0) +
      report("count", {"console_count"});
  script(".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n    line 1\n" + main +
         call("system_end", 0) + handlers());
  ASSERT_EQ(run("--dump-screen " + screenFile().string()), 0) << errors;

  const std::vector<std::string> expected = {
      // The voice record reaches sound, which logs the missing file (LogNoVoice).
      "pagefull", "START.SVO(1) : voice : ファイル[voice01]が存在しません", "on 0 0",
      "name 太郎",
      // Kinsoku: ょ may not start a line, so し moves down with it; the indent after 「.
      "line 320 200", "line 345 160", "line 370 80", "pagewait", "newline", "line 395 100", "pagewait",
      "text 「今日はいい天気ですね。散歩に行きましょう」二ページ目 二ページ目", "count 2 1",
      // Positions from the end: p 5 bytes, 二ページ目 13, n 5, p 5, the speech 51, v 13, w 5.
      "prev 39903", "prev 39977", "prev_clear 39903", "next 39977", "next_clear 39903", "back 39977", "back 39903",
      "pagefull", "line 320 100", "replaypage", "pagefull", "name 太郎", "line 320 200", "line 345 160", "line 370 80",
      "replaypage", "voices 1", "voice_y 320", "voice_height 75", "voice_fn voice01", "voice_fn2",
      "off 1 2", "on 3 4", "is_on 1", "pen 50 330 10 10", "pen 60 400 20", "pen 320", "inline 1 3", "string 合図",
      "count 0"};
  EXPECT_EQ(entries(debugLog()), expected) << debugLog();


  std::vector<uint8_t> bmp = dumpedScreen();
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 4u + 2u);
  EXPECT_GT(inked(bmp, 40, 320, 240, 341), 400);
  EXPECT_GT(inked(bmp, 60, 345, 220, 366), 300);
  EXPECT_GT(inked(bmp, 60, 370, 140, 391), 150);
  EXPECT_EQ(inked(bmp, 140, 370, 640, 395), 0) << "しょう」 ends the third row";
  EXPECT_EQ(inked(bmp, 0, 0, 640, 320), 0);
  EXPECT_EQ(inked(bmp, 0, 320, 40, 480), 0);
  EXPECT_EQ(inked(bmp, 241, 320, 640, 480), 0);
}

// In vertical writing the console's text runs down a column at the area's right edge.
TEST_F(ConsoleRun, VerticalWritingRunsDownTheRightEdge) {
  std::ofstream(dir / "game" / "update" / "sorven.env") << "TITLEBAR\tE2E TEST\nSTARTUP\tstart\nTATEGAKI\t1\n[EOF]\n";
  std::string main = call("get_frontbuffer", 0, true) + "    set.i.pop @front@GLOBAL\n" + pushI(300) + pushI(200) +
                     pushI(50) + pushI(100) + "    push.var @front@GLOBAL\n" + call("console_set", 5) + pushI(25) +
                     pushI(10) + pushI(20) + pushS("ＭＳ ゴシック") + call("console_font", 4) + textctl("w") +
                     say("あいう");
  script(".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n    line 1\n" + main +
         call("system_end", 0));
  ASSERT_EQ(run("--dump-screen " + screenFile().string()), 0) << errors;
  std::vector<uint8_t> bmp = dumpedScreen();
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 4u + 2u);
  for (int y : {50, 70, 90}) EXPECT_GT(inked(bmp, 280, y, 300, y + 20), 20) << y;
  EXPECT_EQ(inked(bmp, 0, 0, 280, 480), 0);
  EXPECT_EQ(inked(bmp, 300, 0, 640, 480), 0);
  EXPECT_EQ(inked(bmp, 280, 110, 300, 480), 0);
}

}  // namespace
