// The message log: its records byte by byte, the walk from the end after many records, and the
// page boundaries of the clear and the paragraph rule.

#include <gtest/gtest.h>

#include "text/control_string.h"
#include "text/message_log.h"

namespace sorven::text {
namespace {

// Exercises MessageLog, a fixed buffer of 40,000 bytes whose newest record ends at kEnd, and the
// control string helpers. An append moves older records towards the front, so a position is good
// just until the next append. Walks therefore start at kEnd and go back through before, while
// after goes the other way. The page tests build on these walks.
constexpr int32_t kEnd = MessageLog::kEnd;

// Copies the last n bytes, where the newest record lies; n may not exceed the log's size.
std::vector<uint8_t> tail(const MessageLog& log, size_t n) {
  return std::vector<uint8_t>(log.bytes().end() - static_cast<std::ptrdiff_t>(n), log.bytes().end());
}

TEST(MessageLog, RecordsEndWithTheirLengthAndWalkBackFromTheEnd) {
  MessageLog log;
  log.appendText("AB");
  // Two letters, a zero byte and a two-byte length, low byte first: 2 + 1 + 2 = 5, so the length
  // counts itself.
  EXPECT_EQ(tail(log, 5), (std::vector<uint8_t>{'A', 'B', 0, 5, 0}));
  log.appendControl("c0x000000ff0xffffffff");
  // The backslash that marks a control adds one: 1 + 21 + 1 + 2 = 25.
  EXPECT_EQ(tail(log, 4), (std::vector<uint8_t>{'f', 0, 25, 0}));
  EXPECT_EQ(log.bytes()[kEnd - 25], '\\');
  EXPECT_EQ(log.bytes()[kEnd - 30], 'A');  // the text record moved towards the front

  std::optional<int32_t> control = log.before(kEnd);
  ASSERT_EQ(control, kEnd - 25);
  EXPECT_TRUE(log.at(*control)->control);
  EXPECT_EQ(log.at(*control)->body, "c0x000000ff0xffffffff");
  std::optional<int32_t> text = log.before(*control);
  ASSERT_EQ(text, kEnd - 30);
  EXPECT_FALSE(log.at(*text)->control);
  EXPECT_EQ(log.at(*text)->body, "AB");
  EXPECT_EQ(log.after(*text), *control);
  EXPECT_EQ(log.before(*text), std::nullopt) << "zero space at the front ends the walk";
  EXPECT_EQ(log.at(0), std::nullopt);
}

TEST(MessageLog, StaysExactlyFullAndWalkableAfterTenThousandLines) {
  MessageLog log;
  for (int i = 0; i < 10'000; ++i) {
    log.appendText("line " + std::to_string(i));
    log.appendControl(i % 7 == 6 ? "w" : "n");
  }
  EXPECT_EQ(log.bytes().size(), 40'000u);
  int32_t pos = kEnd, records = 0;
  std::string newest;
  while (std::optional<int32_t> previous = log.before(pos)) {
    ASSERT_TRUE(log.at(*previous)) << *previous;
    // Going back and then forward must return to the same place, or the two directions disagree
    // about a record's length.
    ASSERT_EQ(log.after(*previous), pos);
    // The last record is a control, so the newest text is the first one met that is not.
    if (newest.empty() && !log.at(*previous)->control) newest = log.at(*previous)->body;
    pos = *previous;
    ++records;
  }
  EXPECT_EQ(newest, "line 9999");
  EXPECT_LT(pos, 20) << "only the part of one record can be left at the front";
  // Late pairs take about 12 + 5 = 17 bytes, which leaves room for some 4,700 records.
  EXPECT_GT(records, 3000);
  // The oldest surviving text is whole.
  std::optional<MessageLog::Record> oldest = log.at(log.after(pos));
  ASSERT_TRUE(oldest);
}

TEST(MessageLog, ARecordLongerThanTheLogIsNotWritten) {
  MessageLog log;
  log.appendText("kept");
  // With its zero byte and length it would need 40,003 bytes. It is refused before anything moves,
  // so the older record survives.
  log.appendText(std::string(40'000, 'x'));
  EXPECT_EQ(log.at(*log.before(kEnd))->body, "kept");
}

// The log of two pages and a paragraph: w T p n T p T w T.
struct Pages {
  MessageLog log;
  int32_t w1, n, w2;
  Pages() {
    log.appendControl("w");
    log.appendText("one");
    log.appendControl("p");
    log.appendControl("n");
    log.appendText("two");
    log.appendControl("p");
    log.appendText("three");
    log.appendControl("w");
    log.appendControl("c0x000000ff0xffffffff");
    log.appendText("four");
    // Positions are collected after the last append, because an earlier one would have moved by
    // now.
    int32_t pos = kEnd;
    std::vector<int32_t> starts;
    while (std::optional<int32_t> previous = log.before(pos)) starts.insert(starts.begin(), pos = *previous);
    // Counting from the oldest record: w is 0, the newline 3 and the second w 7. The p at 5 is
    // followed by text, so it starts no page.
    w1 = starts[0], n = starts[3], w2 = starts[7];
  }
};

TEST(MessageLog, PagesStartAtClearsAndUnderTheParagraphRuleAtANewlineAfterAPageWait) {
  Pages p;
  EXPECT_TRUE(p.log.startsPage(p.n, PageRule::Paragraph));
  EXPECT_FALSE(p.log.startsPage(p.n, PageRule::Clear));

  // Backwards the result is the boundary record itself, here the clear.
  EXPECT_EQ(p.log.previousPage(kEnd, PageRule::Clear), p.w2);
  EXPECT_EQ(p.log.previousPage(p.w2, PageRule::Clear), p.w1);
  EXPECT_EQ(p.log.previousPage(p.w1, PageRule::Clear), p.w1) << "nothing before the first page";
  EXPECT_EQ(p.log.previousPage(p.w2, PageRule::Paragraph), p.n);
  EXPECT_EQ(p.log.previousPage(p.n, PageRule::Paragraph), p.w1);

  // Forwards, the page starts after the boundary's controls: the colour after w2.
  const int32_t colour = p.log.after(p.w2);
  EXPECT_EQ(p.log.nextPage(p.w1, PageRule::Clear), colour);
  EXPECT_EQ(p.log.nextPage(p.w1, PageRule::Paragraph), p.n);
  EXPECT_EQ(p.log.nextPage(p.n, PageRule::Paragraph), colour);
  EXPECT_EQ(p.log.nextPage(colour, PageRule::Clear), colour) << "no page after the last";

  // The clears give two pages; the paragraph rule adds the newline.
  EXPECT_EQ(p.log.pageCount(PageRule::Clear), 2);
  EXPECT_EQ(p.log.pageCount(PageRule::Paragraph), 3);
  EXPECT_EQ(MessageLog().pageCount(PageRule::Clear), 0);
}

// A field is 0x and eight digits, so field i starts at 1 + 10 * (i - 1). Negative numbers travel
// as two's complement: 0xFFFFFFF6 reads back as -10.
TEST(ControlString, FieldsAreTenCharactersOfHexadecimal) {
  EXPECT_EQ(controlString('c', {255, -1}), "c0x000000ff0xffffffff");
  EXPECT_EQ(controlString('f', {20, -1, 25, 0}, "face"), "f0x000000140xffffffff0x000000190x00000000face");
  const std::string located = "l0x0000000A0XFFFFFFF6";
  EXPECT_EQ(controlField(located, 1), 10);
  EXPECT_EQ(controlField(located, 2), -10);
  EXPECT_EQ(controlField(located, 3), 0) << "missing";
  EXPECT_EQ(controlField("s0xzz", 1), 0) << "short";
  EXPECT_EQ(controlField("s0x0000zz00", 1), 0) << "not hexadecimal";
  // Four fields and the letter take 41 characters, and the tail is what follows. The next string
  // has just 11, so its tail is empty.
  EXPECT_EQ(controlTail("f0x000000140xffffffff0x000000190x00000000face", 4), "face");
  EXPECT_EQ(controlTail("f0x00000014", 4), "");
}

}  // namespace
}  // namespace sorven::text
