/*
 * Checks that format returns a 5003-character result whole, and that message converts its UTF-8
 * pattern to Shift-JIS while inserting Shift-JIS arguments unchanged.
 */
#include "common/format.h"

#include <gtest/gtest.h>

#include "common/sjis.h"

namespace sorven {
namespace {

TEST(Format, LongResultIsNotCut) {
  std::string long_text(5000, 'x');
  EXPECT_EQ(format("%s|%d", long_text.c_str(), 42), long_text + "|42");
}

TEST(Format, MessageConvertsFormatAndKeepsShiftJisArguments) {
  std::string name = sjis::fromUtf8("背景");
  std::string out = message("ファイル[%s]が存在しません", name.c_str());
  EXPECT_EQ(sjis::toUtf8(out), "ファイル[背景]が存在しません");
}

}  // namespace
}  // namespace sorven
