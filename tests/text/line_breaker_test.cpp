// Line breaking with the kinsoku rules, on a font whose full-width characters advance 20 and
// half-width ones 10, in a row of 100 (five full-width characters).

#include <gtest/gtest.h>

#include "common/sjis.h"
#include "text/line_breaker.h"

namespace sorven::text {
namespace {

// Checks how breakLine splits pending Shift-JIS text into the row it returns and the rest it
// leaves in the caller's string. Literals go in through sj and results come back through toUtf8,
// so expectations stay in UTF-8. The table runs single rows under rule types 0, 1 and 2. The
// indent tests carry the pending text and the indent from call to call, since breakLine changes
// both in place.
std::string sj(const char* utf8) { return sjis::fromUtf8(utf8); }

struct Case {
  const char* name;
  const char* text;
  int32_t type;
  const char* line;  // what the row takes
  const char* rest;  // what stays pending
};

KinsokuRules rules(int32_t type) {
  KinsokuRules r;
  r.lineStart = defaultLineStartList();
  r.lineEnd = defaultLineEndList();
  r.type = type;
  return r;
}

std::string breakRow(std::string& pending, const KinsokuRules& r, int32_t& indent, int flags = 0, int32_t room = 100,
                     bool atLineStart = true) {
  // The third value is true for a row start without an indent, the fourth for a row start with or
  // without one.
  LineRoom line{room, 10, atLineStart && indent == 0, atLineStart};
  return breakLine(pending, line, r, flags, indent, [](uint16_t code) { return code > 0xFF ? 20 : 10; });
}

class LineBreaking : public ::testing::TestWithParam<Case> {};

TEST_P(LineBreaking, TakesTheRowTheRulesAllow) {
  const Case& c = GetParam();
  std::string pending = sj(c.text);
  int32_t indent = 0;
  EXPECT_EQ(sjis::toUtf8(breakRow(pending, rules(c.type), indent)), c.line);
  EXPECT_EQ(sjis::toUtf8(pending), c.rest);
}

// Five characters of 20 fill the 100 exactly, so an exact fit is allowed. In あいう「え。 the 。 may not
// start a row, but moving え down with it would leave 「 at the row's end, so the break stays. Type
// 1 gives up the fifth character although it fits; type 2 stops at 60, which is 100 less four
// half-widths.
INSTANTIATE_TEST_SUITE_P(
    Kinsoku, LineBreaking,
    ::testing::Values(
        Case{"FullRow", "あいうえおかき", 0, "あいうえお", "かき"},
        Case{"HalfWidth", "abcdefghijkl", 0, "abcdefghij", "kl"},
        Case{"OpeningBracketMovesDown", "あいうえ「か」", 0, "あいうえ", "「か」"},
        Case{"FullStopTakesTheCharacterBeforeIt", "あいうえお。", 0, "あいうえ", "お。"},
        Case{"NothingPushedBehindAnOpeningBracket", "あいう「え。", 0, "あいう「え", "。"},
        Case{"TypeOnePushesTheLastCharacter", "あいうえおか", 1, "あいうえ", "おか"},
        Case{"TypeOneKeepsALineStartCharacter", "あいうえ。か", 1, "あいうえ。", "か"},
        Case{"TypeOnePushesABracketPair", "あいう「えか", 1, "あいう", "「えか"},
        Case{"TypeTwoBreaksFourHalfWidthsEarly", "ああああああ", 2, "あああ", "あああ"},
        Case{"TypeTwoNotAfterAnOpeningBracket", "ああ「ああ", 2, "ああ「あ", "あ"},
        Case{"TypeTwoNotBeforeAFullStop", "あああ。ああ", 2, "あああ。", "ああ"},
        Case{"EverythingFits", "あい", 0, "あい", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HangingIndent, TextAfterAnOpeningBracketWrapsUnderItsFirstCharacter) {
  std::string pending = sj("「あいうえおか」");
  int32_t indent = 0;
  KinsokuRules r = rules(0);
  EXPECT_EQ(sjis::toUtf8(breakRow(pending, r, indent)), "「あいうえ");
  EXPECT_EQ(indent, 20);
  // The caller takes the indent off the room: 100 - 20 leaves 80, and おか」 needs 60.
  EXPECT_EQ(sjis::toUtf8(breakRow(pending, r, indent, 0, 80)), "おか」");
  EXPECT_EQ(indent, 0) << "the closing bracket ends it";

  r.indentOffset = 5;
  pending = sj("「あ");
  breakRow(pending, r, indent);
  // The bracket's advance of 20 plus the offset of 5.
  EXPECT_EQ(indent, 25);
  r.spaceIndent = false;
  pending = sj("「あ");
  breakRow(pending, r, indent);
  EXPECT_EQ(indent, 0);

  // Inner brackets count only with their flag.
  r = rules(0);
  indent = 0;
  pending = sj("（あ");
  breakRow(pending, r, indent);
  EXPECT_EQ(indent, 0);
  pending = sj("（あ");
  breakRow(pending, r, indent, kInnerBrackets);
  EXPECT_EQ(indent, 20);
}

TEST(HangingIndent, APushedBackBracketLeavesNoIndentBehind) {
  std::string pending = sj("あいうえ「か」");
  int32_t indent = 0;
  // 「 would fit as the fifth character but returns to the pending text, so it must not indent the
  // row it left.
  breakRow(pending, rules(0), indent);
  EXPECT_EQ(indent, 0);
}

TEST(HangingIndent, LeadingSpacesGoAtTheIndentedLineStart) {
  KinsokuRules r = rules(0);
  std::string pending = sj("　 　あ");
  int32_t indent = 20;
  LineRoom line{80, 10, true, true};
  // Full-width and half-width spaces are dropped alike, from the pending text too.
  EXPECT_EQ(sjis::toUtf8(breakLine(pending, line, r, 0, indent, [](uint16_t) { return 20; })), "あ");
  pending = sj("　あ");
  line.atIndentedStart = false;
  EXPECT_EQ(sjis::toUtf8(breakLine(pending, line, r, 0, indent, [](uint16_t) { return 20; })), "　あ");
}

TEST(LineBreaking, ARowNarrowerThanOneCharacterStillTakesOne) {
  std::string pending = sj("あい");
  int32_t indent = 0;
  // Taking one character keeps a loop over the rows moving; an empty result at a row start would
  // repeat forever.
  EXPECT_EQ(sjis::toUtf8(breakRow(pending, rules(0), indent, 0, 5)), "あ");
  EXPECT_EQ(sjis::toUtf8(breakRow(pending, rules(0), indent, 0, 5, false)), "") << "after other text it waits for a row";
}

TEST(LayoutMarks, BarsAndPerMilleBecomeSpacesButTrailBytesStay) {
  EXPECT_EQ(sjis::toUtf8(replaceLayoutMarks(sj("a|b‰ポ"))), "a b　ポ");
  // ポ is the byte pair 83 7C, so the replacement has to step by characters: a bytewise one would
  // break the kana.
  EXPECT_EQ(replaceLayoutMarks("\x83\x7c|"), "\x83\x7c ") << "0x7C as a trail byte is no bar";
}

}  // namespace
}  // namespace sorven::text
