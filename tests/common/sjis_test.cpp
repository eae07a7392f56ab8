#include "common/sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace sorven::sjis {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(SjisWalk, LeadBytesAndCharacterCount) {
  EXPECT_TRUE(isLeadByte(0x81));
  EXPECT_TRUE(isLeadByte(0x9F));
  EXPECT_TRUE(isLeadByte(0xE0));
  EXPECT_TRUE(isLeadByte(0xFC));
  EXPECT_FALSE(isLeadByte(0xA0));  // half-width katakana range starts here
  EXPECT_FALSE(isLeadByte(0xDF));
  EXPECT_FALSE(isLeadByte(0x80));
  // "aｱ表" = 'a', 0xB1, 0x95 0x5C
  EXPECT_EQ(charCount(bytes({'a', 0xB1, 0x95, 0x5C})), 3u);
  // A lead byte at the end counts as one character.
  EXPECT_EQ(charCount(bytes({'a', 0x95})), 2u);
}

TEST(SjisCase, AsciiAndFullWidthLettersFold) {
  // "AbＡｂ" -> lower "abａｂ", upper "ABＡＢ"
  std::string mixed = bytes({'A', 'b', 0x82, 0x60, 0x82, 0x82});
  EXPECT_EQ(toLower(mixed), bytes({'a', 'b', 0x82, 0x81, 0x82, 0x82}));
  EXPECT_EQ(toUpper(mixed), bytes({'A', 'B', 0x82, 0x60, 0x82, 0x61}));
}

TEST(SjisCase, SecondByteOfOtherCharactersIsLeftAlone) {
  // 0x95 0x5C: the trail byte 0x5C must not be taken for anything; 0x83 0x41 ('A' as a trail
  // byte) must not be lower-cased, and 0x82 as a trail byte does not start a full-width letter.
  std::string text = bytes({0x83, 0x41, 0x95, 0x82, 0x60, 'Z'});
  EXPECT_EQ(toLower(text), bytes({0x83, 0x41, 0x95, 0x82, 0x60, 'z'}));
}

TEST(SjisCompare, FoldedComparison) {
  EXPECT_EQ(compareFolded("ABC", "abc"), 0);
  EXPECT_EQ(compareFolded(bytes({0x82, 0x60, 0x82, 0x61}), bytes({0x82, 0x81, 0x82, 0x82})), 0);
  EXPECT_LT(compareFolded("abc", "abd"), 0);
  EXPECT_LT(compareFolded("ab", "abc"), 0);
  // Bytes compare unsigned: 0x82.. sorts after ASCII.
  EXPECT_GT(compareFolded(bytes({0x82, 0x60}), "z"), 0);
  // Cut at the limit.
  EXPECT_EQ(compareFolded("abcX", "abcY", 3), 0);
}

// Expected byte values from Python's cp932 codec (an independent table).
TEST(SjisConversion, MatchesIndependentTable) {
  struct Case {
    const char* utf8;
    std::string sjis;
  } cases[] = {
      {"ファイル", bytes({0x83, 0x74, 0x83, 0x40, 0x83, 0x43, 0x83, 0x8B})},
      {"表示", bytes({0x95, 0x5C, 0x8E, 0xA6})},
      {"①", bytes({0x87, 0x40})},
      {"ｱｲｳ", bytes({0xB1, 0xB2, 0xB3})},
      {"～", bytes({0x81, 0x60})},
      {"￢", bytes({0x81, 0xCA})},
      {"∵", bytes({0x81, 0xE6})},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fromUtf8(c.utf8), c.sjis) << c.utf8;
    EXPECT_EQ(toUtf8(c.sjis), c.utf8) << c.utf8;
  }
}

TEST(SjisConversion, EveryDoubleByteCodeAgreesWithIconv) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!isLeadByte(static_cast<uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char out[8];
      char* inPtr = in;
      char* outPtr = out;
      size_t inLeft = 2, outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) continue;
      std::string expected(out, sizeof out - outLeft);
      ASSERT_EQ(toUtf8(std::string(in, 2)), expected) << std::hex << lead << " " << trail;
      ++checked;
    }
  }
  iconv_close(cd);
  EXPECT_GT(checked, 7000);
}

TEST(SjisConversion, UndecodableAndUnencodableInput) {
  EXPECT_EQ(toUtf8(bytes({0x85, 0x40})), "\xEF\xBF\xBD");  // unassigned row
  EXPECT_EQ(fromUtf8("\xF0\x9F\x98\x80"), "?");           // emoji has no CP932 form
  EXPECT_EQ(fromUtf8("\xE3\x81"), "??");  // a truncated sequence: each byte is replaced
  EXPECT_FALSE(representable("\xF0\x9F\x98\x80"));
  EXPECT_TRUE(representable("表示"));
}

}  // namespace
}  // namespace sorven::sjis
