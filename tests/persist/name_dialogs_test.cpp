#include "persist/name_dialogs.h"

#include <gtest/gtest.h>

#include "common/sjis.h"

namespace sorven::persist {
namespace {

TEST(NameDialogs, TheProposalEndsTheInfoAtItsMarkAndMakesItAFileName) {
  std::tm when{};
  when.tm_year = 126, when.tm_mon = 0, when.tm_mday = 9, when.tm_hour = 5, when.tm_min = 7;
  struct Case {
    const char* info;
    const char* proposal;
  };
  for (const Case& c : {Case{"A/B", "A／B（26年01月09日 05時07分）.sav"},
                        Case{"第二章㊥secret", "第二章（26年01月09日 05時07分）.sav"},
                        Case{"a\\b:c,d;e*f?g'h<i>j|k", "a￥b：c，d；e＊f？g”h＜i＞j｜k（26年01月09日 05時07分）.sav"},
                        Case{"", "（26年01月09日 05時07分）.sav"}})
    EXPECT_EQ(sjis::toUtf8(proposedSaveName(sjis::fromUtf8(c.info), when)), c.proposal) << c.info;
  // A double-byte character whose second byte is '\' stays whole: 表 is 0x95 0x5C.
  EXPECT_EQ(proposedSaveName("\x95\x5C", when).substr(0, 2), "\x95\x5C");
}

}  // namespace
}  // namespace sorven::persist
