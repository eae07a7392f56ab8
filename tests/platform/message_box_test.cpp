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
