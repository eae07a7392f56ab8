/*
 * Writes small settings files into a temporary folder, reads them back through Environment::read
 * and checks which keys and values come out. Most cases share a fixture that registers the folder
 * as the loose set "update"; the archive case packs its text into fastdata.arc instead and reads
 * it by member name. The expectations fix the limits of the format: line length, line count,
 * distance from key to value, and macro growth. The table at the end checks parseLeadingInt by
 * itself.
 */
#include "shell/config_file.h"

#include <gtest/gtest.h>

#include "common/sjis.h"
#include "storage/file_access.h"
#include "storage/fixtures.h"
#include "support/scripted_boxes.h"

namespace sorven::shell {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

class SettingsFileTest : public ::testing::Test {
 protected:
  // Writes the files into a folder set and reads the first one.
  Environment readFiles(std::initializer_list<std::pair<const char*, std::string>> contents) {
    for (const auto& [name, text] : contents) writeFile(folder_.path / "update" / name, text);
    files.registerSet("update", false);
    // Only the first file is read by name. The others are just written to the folder, so a test
    // sees their content only if the first file chains to them.
    return Environment::read(files, contents.begin()->first);
  }

  // The declaration order matters: files is built from folder_.path and boxes, so both must exist
  // before it and outlive it.
  testing::TempFolder folder_;
  testing::ScriptedBoxes boxes;
  storage::FileAccess files{boxes, folder_.path, testing::throwRuntimeEnded};
};

TEST_F(SettingsFileTest, KeysValuesAndComments) {
  Environment env = readFiles({{"sorven.env",
                                "TITLEBAR first title\r\n"
                                "TITLEBAR second\n"
                                " INDENTED 1\n"
                                "/SLASHED 1\n"
                                "\tTABBED 1\n"
                                "NOVALUE   \n"
                                "CLIENT_WIDTH 800px\n"
                                "NEGATIVE -3\n"
                                "BARS a|b||c\n" +
                                    sjis::fromUtf8("KANA ポ|ポ\n") + "SPACED \t  v a l  \n"}});
  // TITLEBAR stands twice in the file, and the earlier line wins.
  EXPECT_EQ(env.getString("TITLEBAR", ""), "first title");
  // The run of blanks and tabs before the value is skipped, but blanks at its end belong to it.
  EXPECT_EQ(env.getString("SPACED", ""), "v a l  ");
  for (const char* missing : {"INDENTED", "SLASHED", "TABBED", "NOVALUE", "/SLASHED"})
    EXPECT_FALSE(env.find(missing)) << missing;
  // Only blanks follow NOVALUE, which counts as absent, so the default 77 comes back.
  EXPECT_EQ(env.getInt("NOVALUE", 77), 77);
  EXPECT_EQ(env.getInt("CLIENT_WIDTH", 640), 800);
  EXPECT_EQ(env.getInt("NEGATIVE", 0), -3);
  // The key is present but its text has no leading digits. That reads as 0; the default 5 is for
  // absent keys.
  EXPECT_EQ(env.getInt("TITLEBAR", 5), 0);
  // Each bar turns into one space and neighbours are not merged, so "a|b||c" keeps two spaces
  // before the c.
  EXPECT_EQ(env.getString("BARS", ""), "a b  c");
  // 0x7C is also the second byte of ポ (0x83 0x7C), which stays a character.
  EXPECT_EQ(env.getString("KANA", ""), sjis::fromUtf8("ポ ポ"));
}

TEST_F(SettingsFileTest, Macros) {
  Environment env = readFiles({{"sorven.env",
                                "#define%1 abc\n"
                                "JOINED x%1y\n"
                                "UNDEFINED a%2b\n"
                                "#define%3 %3%3\n"
                                "NOT_AGAIN %3\n"
                                "#define%4 %5\n"
                                "#define%5 five\n"
                                "LATER_TAG %4\n"
                                "#define%6\n"
                                "EMPTIED [%6]\n"
                                "#define%x nothing\n"
                                "KEEP %1%1\n"
                                "#define%1 redefined\n"
                                "AFTER %1\n"}});
  EXPECT_EQ(env.getString("JOINED", ""), "xabcy");
  // A tag whose slot was never defined stays in the value as written.
  EXPECT_EQ(env.getString("UNDEFINED", ""), "a%2b");
  // Slot 3 holds its own tag twice. The text a slot brings in is not searched again for that slot,
  // otherwise this value would never stop growing.
  EXPECT_EQ(env.getString("NOT_AGAIN", ""), "%3%3");
  EXPECT_EQ(env.getString("LATER_TAG", ""), "five");  // slot 4 brings tag 5, expanded after it
  // A define without text makes a slot that is defined but empty, so the tag disappears, unlike
  // the undefined %2 above.
  EXPECT_EQ(env.getString("EMPTIED", ""), "[]");
  EXPECT_EQ(env.getString("#define%x", ""), "nothing");  // not a macro line
  EXPECT_EQ(env.getString("KEEP", ""), "abcabc");
  // Values are expanded as their line is read: KEEP above still has the old text, and only lines
  // after the second define see the new one.
  EXPECT_EQ(env.getString("AFTER", ""), "redefined");
}

TEST_F(SettingsFileTest, MacroGrowthIsBounded) {
  std::string text;
  for (int k = 0; k < 10; ++k) text += "#define%" + std::to_string(k) + " " + std::string(200, '%') + "\n";
  // Slot 0 now brings 250 letters and two tags for slot 1, and slots 1 to 8 each bring three tags
  // for the next slot. The 30 tags in BIG would thus grow to 60 tags of slot 1 and 60 * 3^8 =
  // 393660 of slot 9, at 200 bytes each nearly 79 million bytes, if nothing capped the value.
  text += "#define%0 " + std::string(250, 'x') + "%1%1\n";
  for (int k = 1; k < 9; ++k) text += "#define%" + std::to_string(k) + " %" + std::to_string(k + 1) + "%" +
                                      std::to_string(k + 1) + "%" + std::to_string(k + 1) + "\n";
  text += "BIG %0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0%0\n";
  Environment env = readFiles({{"sorven.env", text}});
  EXPECT_LE(env.getString("BIG", "").size(), Environment::kMaxValueBytes);
}

TEST_F(SettingsFileTest, ChainEndsTheFirstFileAndCountsLinesOn) {
  std::string second = "FROM_SECOND 2\n";
  for (int i = 0; i < 396; ++i) second += "// filler\n";
  second += "LINE_400 yes\nLINE_401 no\n";
  Environment env = readFiles({{"sorven.env", "FIRST 1\n#chain second.env\nUNREAD 1\n"}, {"second.env", second}});
  EXPECT_EQ(env.getInt("FIRST", 0), 1);
  EXPECT_EQ(env.getInt("FROM_SECOND", 0), 2);
  // The chain line ends the reading of its own file, so what follows it there is never seen.
  EXPECT_FALSE(env.find("UNREAD"));
  EXPECT_EQ(env.getString("LINE_400", ""), "yes");
  EXPECT_FALSE(env.find("LINE_401"));
}

TEST_F(SettingsFileTest, LongLinesSplitAndTheValueIsSoughtNearTheKey) {
  std::string longLine = "LONG " + std::string(600, 'a') + "\n";
  std::string farValue = "FAR" + std::string(100, ' ') + "v\n";
  std::string nearValue = "NEAR" + std::string(99, ' ') + "v\n";
  Environment env = readFiles({{"sorven.env", longLine + farValue + nearValue}});
  // A line is cut after 511 bytes. "LONG " takes five of them, which leaves 506 letters for the
  // value.
  EXPECT_EQ(env.getString("LONG", "").size(), 511u - 5u);
  EXPECT_EQ(env.getString(std::string(89, 'a'), "none"), "none");  // the rest is a key alone
  // Both values start at byte 103 of their line, yet only NEAR's is found. The distance is counted
  // from the end of the key: 99 blanks are within reach, 100 are not.
  EXPECT_FALSE(env.find("FAR"));
  EXPECT_EQ(env.getString("NEAR", ""), "v");
}

// Line ends inside a line end the text but not the search for the value after the key.
TEST_F(SettingsFileTest, LineEndsInsideALineBecomeZeroBytes) {
  Environment env = readFiles({{"sorven.env",
                                "CR_AFTER_KEY\r value\n"
                                "CR_IN_VALUE one\rtwo\n"
                                "CR_ONLY\r\n"}});
  // The search for the value steps over the zero byte left by the carriage return, as it does over
  // a blank.
  EXPECT_EQ(env.getString("CR_AFTER_KEY", ""), "value");
  // Here the zero byte falls inside the value and ends it, so "two" is lost.
  EXPECT_EQ(env.getString("CR_IN_VALUE", ""), "one");
  EXPECT_FALSE(env.find("CR_ONLY"));
}

TEST_F(SettingsFileTest, ArchiveMemberStopsAtItsEndMark) {
  std::string env = "STARTUP main\n[EOF]\n";
  std::string next = "STARTUP other\n";
  uint32_t envKey = 0x2e317f47;  // CRC-32 of "sorven.env", from python3 zlib
  // Each table row is a key, an offset and a size. The settings text starts at offset 52 and the
  // other member follows it with no gap, so a read that ran on would meet a second STARTUP line.
  auto bytes = testing::Bytes().magic(2).u32(2).u32(0).u32(0)
                   .u32(0x1d7c474d).u32(52 + uint32_t(env.size())).u32(uint32_t(next.size()))  // "012.png"
                   .u32(envKey).u32(52).u32(uint32_t(env.size()))
                   .text(env).text(next).bytes;
  writeFile(folder_.path / "fastdata.arc", bytes);
  files.registerSet("fastdata", false);
  Environment read = Environment::read(files, "sorven.env");
  // The single entry also shows that the [EOF] line is not stored as a key.
  EXPECT_EQ(read.entries().size(), 1u);
  EXPECT_EQ(read.getString("STARTUP", ""), "main");
}

// Text without leading digits gives 0, and numbers too large for an int are held at INT_MAX or
// INT_MIN, a case the C standard leaves undefined for atoi.
TEST(ParseLeadingInt, ReadsLikeAtoi) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"12abc", 12}, {"-3", -3}, {"+7", 7}, {"  42", 42}, {"abc", 0}, {"", 0},
               {"99999999999999", INT_MAX}, {"-99999999999999", INT_MIN}};
  for (const Case& c : cases) EXPECT_EQ(parseLeadingInt(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace sorven::shell
