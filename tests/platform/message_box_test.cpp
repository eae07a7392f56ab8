#include "platform/clipboard.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include "common/sjis.h"

namespace sorven::platform {
namespace {

TEST(HeadlessMessageBoxes, AnswersAndPrintsOneLine) {
  auto boxes = makeHeadlessMessageBoxes(false);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(boxes->askYesNo("title", sjis::fromUtf8("破棄しますか？")));
  boxes->warn("title", "careful");
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "[question] 破棄しますか？\n[warning] careful\n");
}

TEST(HeadlessMessageBoxes, AnswerNoTurnsQuestionsDown) {
  auto boxes = makeHeadlessMessageBoxes(true);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(boxes->askYesNo("title", "q"));
  EXPECT_EQ(boxes->show({BoxIcon::None, BoxButtons::OkCancel, "t", "x"}), BoxAnswer::Cancel);
  testing::internal::GetCapturedStderr();
}

TEST(HeadlessMessageBoxes, ThirdIdenticalRetryableBoxIsCancelled) {
  auto boxes = makeHeadlessMessageBoxes(false);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(boxes->retryableError("t", "broken"));
  EXPECT_TRUE(boxes->retryableError("t", "broken"));
  EXPECT_FALSE(boxes->retryableError("t", "broken"));
  // A different box starts the count again.
  EXPECT_TRUE(boxes->retryableError("t", "other"));
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "[retry] broken\n[retry] broken\n[retry] broken\n[retry] other\n");
}

}  // namespace
}  // namespace sorven::platform

namespace sorven::platform {
namespace {

// An error box replaces the clipboard's text, but adds itself to the runtime's own text (a
// trace copy) while that is still there and both fit in 4095 bytes.
TEST(ErrorClipboardText, ReplacesOrAddsToTheRuntimesOwnText) {
  struct Case {
    std::string current, own, expected;
  };
  const std::string big(4090, 'x');
  const Case cases[] = {
      {"someone's", "", "error"},                   // nothing of the runtime's
      {"someone's", "trace", "error"},              // the trace was replaced meanwhile
      {"trace", "trace", "trace\nerror"},           // a line of its own
      {"trace\n", "trace\n", "trace\nerror"},
      {big, big, "error"},                          // 4090 + 1 + 5 bytes do not fit
      {big.substr(0, 4089), big.substr(0, 4089), big.substr(0, 4089) + "\nerror"},  // 4095 do
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorClipboardText(c.current, c.own, "error"), c.expected) << c.current.substr(0, 10);
}

}  // namespace
}  // namespace sorven::platform
