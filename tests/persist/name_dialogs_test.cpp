#include "persist/name_dialogs.h"

#include <gtest/gtest.h>

#include "common/sjis.h"
#include "persist/persistence.h"
#include "persist/save_file.h"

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

// Info texts are kept to 511 bytes, never ending in half a double-byte character.
TEST(InfoText, LongTextsAreCutBetweenCharacters) {
  std::string a = sjis::fromUtf8("あ");  // two bytes
  std::string text = "x";
  for (int i = 0; i < 300; ++i) text += a;
  std::string cut = cutText(text, kInfoSize - 1);
  EXPECT_EQ(cut.size(), 511u);  // "x" and 255 characters
  EXPECT_EQ(cutText(text.substr(1), 511).size(), 510u);
  EXPECT_EQ(cutText("short", 511), "short");
}

}  // namespace
}  // namespace sorven::persist
