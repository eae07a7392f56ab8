/*
 * Calls the script machine's number and string builtins by name and checks their results,
 * including the edge cases scripts can reach. Each fixture starts the machine in SetUp, so a test
 * body only makes calls. Random tests load the draws list beforehand and then look at what is
 * left, which shows how many draws a call used. Text goes through sj to become Shift_JIS, where a
 * full-width character takes two bytes.
 */
#include <climits>

#include "machine_fixture.h"

namespace sorven::vm::testing {
namespace {

class ArithmeticTest : public MachineTest {
 protected:
  void SetUp() override { start(); }
};

TEST_F(ArithmeticTest, IntegerBuiltins) {
  EXPECT_EQ(callInt("abs", {-7}), 7);
  EXPECT_EQ(callInt("abs", {INT_MIN}), INT_MIN);  // wraps as the 32-bit machine does
  EXPECT_EQ(callInt("max", {3, -9, 12, 4}), 12);
  EXPECT_EQ(callInt("min", {3, -9, 12, 4}), -9);
  // Without arguments there is nothing to compare, and the result is 0.
  EXPECT_EQ(callInt("max"), 0);
  // Leading blanks are skipped, a sign is accepted, and parsing ends at the first character that
  // is not a digit. Text with no leading number gives 0.
  EXPECT_EQ(callInt("atoi", {std::string(" \t-42abc")}), -42);
  EXPECT_EQ(callInt("atoi", {std::string("+17")}), 17);
  EXPECT_EQ(callInt("atoi", {std::string("x12")}), 0);
  // Out-of-range text is clamped to the int limits, whereas abs above wraps.
  EXPECT_EQ(callInt("atoi", {std::string("99999999999")}), INT_MAX);
  EXPECT_EQ(callInt("atoi", {std::string("-99999999999")}), INT_MIN);
  EXPECT_EQ(callString("itoa$", {-305}), "-305");
}

TEST_F(ArithmeticTest, ChrJoinsLittleEndianBytesUpToTheFirstZero) {
  // 0x4241 yields its low byte 0x41, A, before 0x42, B; the next argument appends C.
  EXPECT_EQ(callString("chr$", {0x4241, 0x43}), "ABC");
  EXPECT_EQ(callString("chr$", {0x00410042}), "B");  // the zero byte ends that argument
  EXPECT_EQ(callString("chr$", {0x6082}), "\x82\x60");  // Ａ written as 0x6082
  EXPECT_EQ(callString("chr$", {0}), "");
}

TEST_F(ArithmeticTest, AnglesAreDegrees) {
  EXPECT_NEAR(callFloat("sin%", {30.0f}), 0.5f, 1e-6);
  EXPECT_NEAR(callFloat("cos%", {60.0f}), 0.5f, 1e-6);
  EXPECT_NEAR(callFloat("tan%", {45.0f}), 1.0f, 1e-6);
  EXPECT_NEAR(callFloat("sin%", {-90}), -1.0f, 1e-6);  // an int argument is converted
}

TEST_F(ArithmeticTest, RandTakesTheRemainderOfOneDraw) {
  // 12345 % 10 and 12345 % -10 are both 5, and 7 % 1 is 0. One draw is used per call, so the list
  // ends up empty.
  draws = {12345, 12345, 7};
  EXPECT_EQ(callInt("rand", {10}), 5);
  EXPECT_EQ(callInt("rand", {-10}), 5);  // the C remainder keeps the draw's sign
  EXPECT_EQ(callInt("rand", {1}), 0);
  EXPECT_TRUE(draws.empty());
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(ArithmeticTest, RandOfZeroIsReportedAndGivesZero) {
  draws = {99};
  EXPECT_EQ(callInt("rand", {0}), 0);
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0], sj("乱数の種に０が指定されました。"));
  EXPECT_EQ(draws.size(), 1u);  // no draw was used
}

TEST_F(ArithmeticTest, FrandSkipsTheTopDraw) {
  // Both 32767 draws are thrown away and 16383 / 32767, about 0.49998, is returned. Dividing 32767
  // by itself would give exactly 1, which the skip prevents.
  draws = {32767, 32767, 16383};
  EXPECT_FLOAT_EQ(callFloat("frand%"), static_cast<float>(16383 / 32767.0));
  draws = {0};
  EXPECT_EQ(callFloat("frand%"), 0.0f);
}

class StringTest : public MachineTest {
 protected:
  void SetUp() override { start(); }
};

TEST_F(StringTest, DoubleByteCharactersCountOnce) {
  std::string abc = sj("ＡＢＣ");
  // Seven bytes, but four characters: one single-byte letter and three double-byte ones.
  EXPECT_EQ(callInt("strlen", {sj("aＡｂ漢")}), 4);
  EXPECT_EQ(callString("strmid$", {abc, 1, 1}), sj("Ｂ"));
  // Positions start at 0 and a count beyond the end is cut to what remains; a start equal to the
  // length gives an empty string.
  EXPECT_EQ(callString("strmid$", {abc, 1, 99}), sj("ＢＣ"));
  EXPECT_EQ(callString("strmid$", {abc, 3, 1}), "");
  EXPECT_EQ(callString("strmid$", {abc, 1, 0}), "");
  EXPECT_EQ(callString("strleft$", {sj("あいう"), 2}), sj("あい"));
  EXPECT_EQ(callString("strleft$", {sj("あいう"), -1}), "");
  EXPECT_EQ(callString("strright$", {sj("あいう"), 2}), sj("いう"));
  EXPECT_EQ(callString("strright$", {sj("あいう"), 9}), sj("あいう"));
}

TEST_F(StringTest, StrstrIgnoresLetterCaseAndCountsCharacters) {
  // The match begins at Ｂ, character 3 after あ, い and Ａ, although that is byte 6. Case is ignored
  // for full-width and ASCII letters alike.
  EXPECT_EQ(callInt("strstr", {sj("あいＡＢＣdef"), sj("ｂｃD")}), 3);
  EXPECT_EQ(callInt("strstr", {std::string("Hello"), std::string("LLO")}), 2);
  EXPECT_EQ(callInt("strstr", {std::string("Hello"), std::string("xyz")}), -1);
  EXPECT_EQ(callInt("strstr", {std::string("Hello"), std::string("")}), 0);
  // A trail byte is no match on its own: ー is 0x81 0x5B.
  EXPECT_EQ(callInt("strstr", {sj("ー"), std::string("[")}), -1);
}

TEST_F(StringTest, ComparisonsCompareTheSecondWithTheFirst) {
  // The sign tells how the second argument stands to the first, the reverse of C's strcmp: "a"
  // sorts before "b", so the result is -1.
  EXPECT_EQ(callInt("strcmp", {std::string("b"), std::string("a")}), -1);
  EXPECT_EQ(callInt("strcmp", {std::string("a"), std::string("b")}), 1);
  EXPECT_EQ(callInt("strcmp", {std::string("A"), std::string("a")}), 1);
  EXPECT_EQ(callInt("stricmp", {std::string("A"), std::string("a")}), 0);
  EXPECT_EQ(callInt("stricmp", {sj("ＡＢ"), sj("ａｂ")}), 0);
  EXPECT_EQ(callInt("strcmp", {std::string("a"), std::string("\x82\xA0")}), 1);  // bytes are unsigned
}

TEST_F(StringTest, StrmatchWildcards) {
  struct Case {
    const char* a;
    const char* b;
    int32_t expected;
  };
  // A match is -1 and a mismatch 0. Wildcards work in either argument, * also matches nothing, and
  // ? must consume exactly one byte, which is why あ needs two of them.
  const Case cases[] = {
      {"abc", "ABC", -1},  {"abc", "abd", 0},   {"a?c", "abc", -1}, {"abc", "a?c", -1},
      {"ab*", "abxyz", -1}, {"abxyz", "ab*", -1}, {"ab", "ab*", -1}, {"abc", "ab", 0},
      {"ab?", "ab", 0},    {"", "", -1},        {"*", "", -1},      {"ＡＢ", "ａｂ", -1},
      {"?", "あ", 0},      {"??", "あ", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(callInt("strmatch", {sj(c.a), sj(c.b)}), c.expected) << c.a << " / " << c.b;
}

TEST_F(StringTest, CaseConversionCoversFullWidthLetters) {
  EXPECT_EQ(callString("strlwr$", {sj("AbＡＺ漢")}), sj("abａｚ漢"));
  EXPECT_EQ(callString("strupr$", {sj("aBｚ漢")}), sj("ABＺ漢"));
}

TEST_F(StringTest, FieldsAreSplitAtCommas) {
  // Quotes do not protect a comma, so "two, " is split into fields 1 and 2. Fields are trimmed of
  // blanks, and field 3 then loses only its outer pair of quotes.
  std::string line = sj(" one ,\"two, \" ,  \"\"three\"\" ,,あ");
  struct Case {
    int32_t index;
    const char* expected;
  };
  // An index past the last field, or a negative one, gives an empty string, the same as the truly
  // empty field 4.
  const Case cases[] = {{0, "one"}, {1, "\"two"}, {2, "\""}, {3, "\"three\""}, {4, ""}, {5, "あ"}, {6, ""}, {-1, ""}};
  for (const Case& c : cases) EXPECT_EQ(callString("strsplit$", {line, c.index}), sj(c.expected)) << c.index;
  EXPECT_EQ(callInt("strcount", {line}), 6);
  EXPECT_EQ(callInt("strcount", {std::string("x")}), 1);
  // Empty text has no fields at all, while text without a comma has one.
  EXPECT_EQ(callInt("strcount", {std::string("")}), 0);
  // Only whole quoted fields lose their quotes; one pair only.
  EXPECT_EQ(callString("strsplit$", {std::string(" \"a b\" "), 0}), "a b");
}

TEST_F(StringTest, StrhashIsTheCrcOfTheLowerCasedText) {
  EXPECT_EQ(callInt("strhash", {std::string("HeLLo")}), static_cast<int32_t>(0x3610a686u));
  // The expected CRC has its top bit set, so the script sees a negative int; the cast keeps the
  // bits.
  EXPECT_EQ(callInt("strhash", {sj("ＡＢＣ")}), static_cast<int32_t>(0xb6d9145fu));
}

}  // namespace
}  // namespace sorven::vm::testing
