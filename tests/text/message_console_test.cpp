// The message console over a recording host: the print steps with names, markers and
// overflow, control strings, the shown text, the speech table and replay from the log.

#include <gtest/gtest.h>

#include "common/script_errors.h"
#include "common/sjis.h"
#include "text/control_string.h"
#include "text/message_console.h"

namespace sorven::text {
namespace {

namespace ev = console_event;
// Drives a MessageConsole against a host that records what it is asked to do. Script text enters
// through append and is shown by repeated show calls until one returns true, while control strings
// enter through execute. Tests then compare the host's events, drawn lines, voices and error
// reports with the console's own record, log and page text. The recorded lists grow over a whole
// test, so a test clears them where it wants to see just the next step.
std::string sj(const char* utf8) { return sjis::fromUtf8(utf8); }

struct Voices final : VoiceOutput {
  void play(const VoiceRequest& voice) override { played.push_back(voice); }
  std::vector<VoiceRequest> played;
};

// Full-width characters advance 20, half-width 10; drawing records each line with its pen.
struct Host final : ConsoleHost {
  struct Line {
    std::string text;
    int32_t x, y;
  };
  // Events are kept in firing order with their arguments, so tests can check the sequence as well
  // as the content.
  void fire(uint32_t event, const std::vector<EventArgument>& arguments) override {
    events.push_back({event, arguments});
  }
  int32_t advance(const FontRecord&, uint16_t code) override { return code > 0xFF ? 20 : 10; }
  // Nothing is painted. The returned advance moves the console's pen, and the rectangle in out is
  // what the line event reports.
  int32_t draw(const FontRecord& r, std::string_view line, graphics::Rect& out) override {
    int32_t advance = 0;
    // Stepping by character length counts a two-byte character once, as 20, and keeps its trail
    // byte from being measured as a letter.
    for (size_t pos = 0; pos < line.size(); pos += sjis::charLength(line, pos))
      advance += sjis::charLength(line, pos) == 2 ? 20 : 10;
    lines.push_back({sjis::toUtf8(line), r.x, r.y});
    out = {r.x, r.y, advance, r.height};
    return advance;
  }
  // Page 99 in the missing page test is therefore unknown, and frontPage supplies page 1 instead.
  bool pageExists(int32_t page) override { return page == 1 || page == 7; }
  int32_t frontPage() override { return 1; }
  bool jumpSkip() override { return jumping; }
  // With every line unread, a jump skip ends in the kSkipUnread event.
  bool lineUnread() override { return true; }
  void showScriptPosition() override { ++titles; }
  std::string scriptPosition() override { return "START.svs(3)\n"; }
  void setWaitDeadline(int32_t ms) override { deadline = ms; }
  VoiceOutput& voices() override { return voiceOut; }
  ScriptErrors& errors() override { return errorsOut; }

  std::vector<uint32_t> fired() const {
    std::vector<uint32_t> ids;
    for (const auto& e : events) ids.push_back(e.first);
    return ids;
  }
  std::vector<std::string> lineTexts() const {
    std::vector<std::string> texts;
    for (const Line& l : lines) texts.push_back(l.text);
    return texts;
  }

  std::vector<std::pair<uint32_t, std::vector<EventArgument>>> events;
  std::vector<Line> lines;
  bool jumping = false;
  int titles = 0;
  int32_t deadline = 0;
  Voices voiceOut;
  RecordingScriptErrors errorsOut;
};

class Console : public ::testing::Test {
 protected:
  Console() : console(host, ConsoleSettings{.kinsoku = kinsoku()}) {
    console.setArea(1, 100, 50, 100, 100);  // five full-width characters a row, four rows of 25
    console.turnOn(0, 0);
    // Drops what the setup fired, so that index 0 is the first event of the test itself.
    host.events.clear();
  }
  // Static, because it is called in the constructor's initialiser list and needs no fixture state.
  static KinsokuRules kinsoku() {
    KinsokuRules r;
    r.lineStart = defaultLineStartList();
    r.lineEnd = defaultLineEndList();
    return r;
  }
  // The text instruction, then the print instruction until it completes.
  void say(const char* utf8) {
    console.append(sj(utf8));
    // The bound turns a show that never completes into a failure instead of a hang. The assertion
    // leaves say alone, and the test body goes on after it.
    for (int steps = 0; !console.show(); ++steps) ASSERT_LT(steps, 100);
  }

  // Declared before the console, which receives it at construction: members are built in
  // declaration order and destroyed in reverse, so the host outlives the console.
  Host host;
  MessageConsole console;
};

TEST_F(Console, ANameBeforeASpeechGoesToTheNameEventAndTheLogKeepsTheWholeText) {
  say("太郎「こんにちは世界」");
  ASSERT_FALSE(host.events.empty());
  EXPECT_EQ(host.events[0].first, ev::kName);
  EXPECT_EQ(sjis::toUtf8(std::get<std::string>(host.events[0].second[0])), "太郎");
  // 「こんにち is five characters and fills the 100. The rest starts at 100 + 20 = 120, one pitch lower
  // at 50 + 25 = 75.
  EXPECT_EQ(host.lineTexts(), (std::vector<std::string>{"「こんにち", "は世界」"}));
  EXPECT_EQ(host.lines[1].x, 120) << "the hanging indent after 「";
  EXPECT_EQ(host.lines[1].y, 75);
  // The log keeps the name 太郎 that the page text leaves out.
  EXPECT_EQ(sjis::toUtf8(console.log().at(*console.log().before(MessageLog::kEnd))->body), "太郎「こんにちは世界」");
  EXPECT_EQ(sjis::toUtf8(console.pageText()), "「こんにちは世界」");
  // The line event of the last line: page, its rectangle and noWait; the pen after the text.
  const auto& line = host.events.back();
  EXPECT_EQ(line.first, ev::kLine);
  EXPECT_EQ(line.second, (std::vector<EventArgument>{1, 120, 75, 80, 20, 0}));
  // The second line starts at 120 and its four characters advance 80.
  EXPECT_EQ(console.record().x, 200);
}

TEST_F(Console, DoubledBracketsAreMarkersThatAreNotShown) {
  say("「「あい」」");
  EXPECT_EQ(host.lineTexts(), (std::vector<std::string>{"あい"}));
  say("「（うえ）」");  // after あい, in a row of 60
  // あい used 40 of the 100. （うえ would fill the remaining 60 exactly, but then ） would start the
  // next row, so え moves down with it.
  EXPECT_EQ(host.lineTexts(), (std::vector<std::string>{"あい", "（う", "え）"}));
  // The indent counts from the area's left edge, 100 + 20, and not from 140 where （ was drawn.
  EXPECT_EQ(host.lines[2].x, 120) << "（ sets the hanging indent with its marker";
  EXPECT_FALSE(console.insideQuotation());
}

TEST_F(Console, TextWhileOffTurnsTheConsoleOnFirst) {
  console.turnOff(3, 4);
  EXPECT_EQ(host.events.back().first, ev::kConsoleOff);
  EXPECT_EQ(host.events.back().second, (std::vector<EventArgument>{3, 4}));
  host.events.clear();
  say("あ");
  // The on event has to come before the line event, so that a script can prepare its window before
  // text appears in it.
  EXPECT_EQ(host.fired(), (std::vector<uint32_t>{ev::kConsoleOn, ev::kLine}));
  EXPECT_EQ(host.events[0].second, (std::vector<EventArgument>{0, 0}));
  EXPECT_TRUE(console.on());
}

TEST_F(Console, OverflowReportsClearsTheAreaAndGoesOn) {
  console.execute(controlString('l', {100, 140}), true);  // below the last row that fits
  say("あい");
  ASSERT_EQ(host.errorsOut.reports.size(), 1u);
  // The report carries the text still waiting, which is then drawn at the area's start.
  EXPECT_EQ(sjis::toUtf8(host.errorsOut.reports[0]), "message : ページからはみ出しました\nあい");
  EXPECT_EQ(host.fired(), (std::vector<uint32_t>{ev::kPageFull, ev::kLine}));
  EXPECT_EQ(host.lines[0].x, 100);
  EXPECT_EQ(host.lines[0].y, 50);
  EXPECT_EQ(host.titles, 2) << "at the overflow and for the line shown";

  // The same overflow during a jump skip adds no report and draws no line, so both counts stay at
  // 1.
  host.jumping = true;
  console.execute(controlString('l', {100, 140}), true);
  say("う");
  EXPECT_EQ(host.errorsOut.reports.size(), 1u) << "not while the jump skip is on";
  EXPECT_EQ(host.fired().back(), ev::kSkipUnread) << "the jump skip discards the text";
  EXPECT_EQ(host.lines.size(), 1u);
}

TEST_F(Console, AnAreaLowerThanOneLineDrawsItsLineInsteadOfOverflowingForever) {
  // A height of 10 can never hold a line of 20. At the top of the area the line is drawn anyway;
  // without that exception each clear would lead to the next overflow.
  console.setArea(1, 100, 50, 100, 10);
  say("あいうえおかき");
  EXPECT_EQ(host.errorsOut.reports.size(), 1u) << "the second line overflows once";
  EXPECT_EQ(host.lineTexts(), (std::vector<std::string>{"あいうえお", "かき"}));
}

TEST_F(Console, ControlStringsChangeTheRecordAndFireTheirEvents) {
  // The style sits in the top byte of the effect value: 0x05000000 gives 5.
  console.execute(controlString('c', {0xFF, 0x05000000}), true);
  EXPECT_EQ(console.record().color, 0xFFu);
  EXPECT_EQ(console.record().effectStyle(), 5);
  console.execute(controlString('f', {30, -1, 40, -1}, sj("ＭＳ 明朝")), true);
  EXPECT_EQ(console.record().height, 30);
  EXPECT_EQ(console.record().width, 15) << "-1 width: half the height";
  EXPECT_EQ(console.record().pitch, 40);
  EXPECT_EQ(console.record().doubleStrike, 1);
  // The offset is added to the pen, 100 + 5, and the record from before it is kept for r.
  console.execute(controlString('o', {5, 6}), true);
  EXPECT_EQ(console.record().x, 105);
  // Changes the colour inside the offset, to show that r undoes more than the position.
  console.execute(controlString('c', {0, -1}), true);
  console.execute("r", true);
  EXPECT_EQ(console.record().x, 100);
  EXPECT_EQ(console.record().color, 0xFFu) << "the whole record comes back";
  console.execute(controlString('t', {500}), true);
  EXPECT_EQ(host.deadline, 500);
  console.execute("z", true);
  console.execute(controlString('t', {900}), true);
  EXPECT_EQ(host.deadline, 500) << "no waits after z";

  host.events.clear();
  // Arguments of -99 are left out of the event and the others close up, giving 1, 3, 6.
  console.execute(controlString('g', {1, -99, 3, -99, -99, 6}), true);
  console.execute("x" + sj("合図"), true);
  console.execute("p", true);
  console.execute("n", true);
  console.execute("q", true);  // unknown letters do nothing
  EXPECT_EQ(host.fired(), (std::vector<uint32_t>{ev::kInline, ev::kString, ev::kPageWait, ev::kNewline}));
  EXPECT_EQ(host.events[0].second, (std::vector<EventArgument>{1, 3, 6}));
  EXPECT_EQ(console.record().noWait, 0) << "a page wait ends z";
  // The offset was undone, so the newline adds the pitch of 40 set above to the top at 50.
  EXPECT_EQ(console.record().y, 90);
}

// The face the player chose in the font dialog: the double strike goes with it, and the end of
// an offset keeps it; vertical writing gives it its '@'.
TEST_F(Console, TheFaceChosenInTheFontDialogIsTheTextFace) {
  console.setTextFace(sj("ＭＳ 明朝"));
  EXPECT_EQ(console.record().faceName, sj("ＭＳ 明朝"));
  EXPECT_EQ(console.record().doubleStrike, 1);
  console.execute(controlString('o', {5, 6}), true);
  // Chosen between o and r. Unlike the colour in the previous test, the face must survive r,
  // together with the strike that belongs to it.
  console.setTextFace("Sans");
  console.execute("r", true);
  EXPECT_EQ(console.record().faceName, "Sans");
  EXPECT_EQ(console.record().doubleStrike, 0);

  Host verticalHost;
  ConsoleSettings settings;
  settings.vertical = true;
  // Vertical writing comes in with the settings at construction, so this needs a console of its
  // own.
  MessageConsole vertical(verticalHost, settings);
  vertical.setTextFace("Sans");
  EXPECT_EQ(vertical.record().faceName, "@Sans");
}

TEST_F(Console, ParagraphAndPageTextAndTheClear) {
  say("あ");
  // N breaks the line within the paragraph, so あ and い stay together. The n further down starts a
  // new paragraph but not a new page.
  console.execute("N", true);
  say("い");
  EXPECT_EQ(sjis::toUtf8(console.paragraphText()), "あい");
  console.execute("n", true);
  say("う");
  EXPECT_EQ(sjis::toUtf8(console.paragraphText()), "う");
  EXPECT_EQ(sjis::toUtf8(console.pageText()), "あいう");
  console.execute("w", true);
  EXPECT_EQ(console.pageText(), "");
  EXPECT_EQ(console.record().x, 100);
  EXPECT_EQ(console.record().y, 50);
  EXPECT_EQ(host.fired().back(), ev::kPageFull);
  // Each position the host gives is the same string, so a single copy means the earlier entries
  // were dropped.
  EXPECT_EQ(console.scriptTrace(), "START.svs(3)\n") << "the trace restarts at a clear";
}

TEST_F(Console, SkipTopNewlineIgnoresOneNewlineAtTheAreaStart) {
  console.skipTopNewline();
  // The request is used up by this newline; the next one moves the pen by 25 as usual.
  console.execute("n", true);
  EXPECT_EQ(console.record().y, 50);
  console.execute("n", true);
  EXPECT_EQ(console.record().y, 75);
}

TEST_F(Console, VoiceRecordsCarryTheirFlagsToSound) {
  console.voiceMale();
  console.voiceSkip();
  // The digit after v is the loop value and the file name follows it. The male and skip marks go
  // to this voice and are spent, so the second voice has neither.
  console.execute("v1" + sj("声01"), true);
  console.execute("v0b", true);
  ASSERT_EQ(host.voiceOut.played.size(), 2u);
  EXPECT_EQ(sjis::toUtf8(host.voiceOut.played[0].file), "声01");
  EXPECT_EQ(host.voiceOut.played[0].loop, 1);
  EXPECT_TRUE(host.voiceOut.played[0].male && host.voiceOut.played[0].skip && host.voiceOut.played[0].live);
  EXPECT_FALSE(host.voiceOut.played[1].male || host.voiceOut.played[1].skip);
}

TEST_F(Console, ReplayShowsALoggedPageWithItsVoicesAndIgnoresLiveControls) {
  console.execute("w", true);
  console.execute("v0voice1", true);
  say("「あいうえおか」");
  console.execute("p", true);
  console.execute("w", true);
  // A later page, whose text must not turn up among the replayed lines.
  say("next");
  EXPECT_EQ(console.voiceCount(), 0u) << "live play fills no speech entries";
  console.execute("w", true);
  // Positions move as records are added: the page is found from the end, three clears back.
  int32_t page = MessageLog::kEnd;
  // The clears lie before the first page, before next and at the very end, so the third step back
  // reaches the page with the voice.
  for (int i = 0; i < 3; ++i) page = console.log().previousPage(page, PageRule::Clear);
  host.events.clear();
  host.lines.clear();
  host.voiceOut.played.clear();

  int32_t position = 0;
  int calls = 0;
  // Replay advances a step per call and returns true when the page is done. The l control sent in
  // between would move the pen if it were obeyed.
  while (!console.replay(page, false, position)) {
    console.execute(controlString('l', {0, 0}), true);  // from script code: ignored
    ASSERT_LT(++calls, 50);
  }
  EXPECT_EQ(host.lineTexts(), (std::vector<std::string>{"「あいうえ", "おか」"}));
  EXPECT_EQ(host.fired().back(), ev::kReplayPage);
  ASSERT_EQ(host.voiceOut.played.size(), 1u);
  // Voices from the log are marked as not live, unlike those of the voice flags test.
  EXPECT_FALSE(host.voiceOut.played[0].live);
  ASSERT_EQ(console.voiceCount(), 1u);
  EXPECT_EQ(console.speech(0)->firstVoice, "voice1");
  // The speech entry covers both rows: it starts at the area's top and is 2 * 25 = 50 high.
  EXPECT_EQ(console.speech(0)->top, 50);
  EXPECT_EQ(console.speech(0)->height, 50);  // two rows of 25
  EXPECT_FALSE(console.replaying());
  EXPECT_EQ(position, 0);

  // A reset in the middle of a replay ends it: live controls count again.
  position = 0;
  // A single call leaves the replay under way for reset to interrupt.
  console.replay(page, false, position);
  console.reset();
  EXPECT_FALSE(console.replaying());
  console.turnOn(0, 0);

  // Without waits, no voices are played.
  host.voiceOut.played.clear();
  position = 0;
  while (!console.replay(page, true, position)) ASSERT_LT(++calls, 100);
  EXPECT_TRUE(host.voiceOut.played.empty());
}

TEST(VerticalConsole, RowsRunDownAndLinesGoLeft) {
  Host host;
  ConsoleSettings settings;
  settings.vertical = true;
  settings.kinsoku.lineStart = defaultLineStartList();
  settings.kinsoku.lineEnd = defaultLineEndList();
  MessageConsole console(host, settings);
  console.setArea(1, 100, 50, 100, 100);  // five characters a column
  console.turnOn(0, 0);
  // The area spans x 100 to 200, and columns fill from the right.
  console.execute("w", true);
  EXPECT_EQ(console.record().x, 200) << "a clear starts at the area's right edge";
  EXPECT_EQ(console.record().y, 50);
  console.append(sj("あいうえおかき"));
  while (!console.show()) {
  }
  ASSERT_EQ(host.lineTexts(), (std::vector<std::string>{"あいうえお", "かき"}));
  // One pitch of 25 to the left of 200. The two characters of this column then take the pen from
  // 50 to 90.
  EXPECT_EQ(host.lines[1].x, 175) << "the next line a pitch to the left";
  EXPECT_EQ(host.lines[1].y, 50);
  EXPECT_EQ(console.record().y, 90) << "the pen moves down by the advance";
}

TEST_F(Console, AMissingPageFallsBackToTheFrontPage) {
  console.setArea(99, 0, 0, 10, 10);
  // The console goes on with the front page after reporting, so text still has somewhere to go.
  EXPECT_EQ(console.record().page, 1);
  ASSERT_EQ(host.errorsOut.reports.size(), 1u);
  EXPECT_EQ(sjis::toUtf8(host.errorsOut.reports[0]), "console_set : ページが存在しません");
}

}  // namespace
}  // namespace sorven::text
