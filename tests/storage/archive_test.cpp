#include "storage/archive.h"

#include <gtest/gtest.h>

#include "common/sjis.h"
#include "storage/fixtures.h"

namespace sorven::storage {
namespace {

using testing::Bytes;
using testing::TempFolder;
using testing::writeFile;

LoadResult loadBytes(const std::vector<uint8_t>& bytes) {
  static TempFolder folder;
  std::filesystem::path file = folder.path / "test.arc";
  writeFile(file, bytes);
  return loadArchive(file);
}

TEST(MemberKey, FoldsCaseAndDropsFoldersByCharacters) {
  struct Case {
    std::string name;
    uint32_t crc;
    uint64_t hash;
  } cases[] = {
      {"bg012.png", testing::kCrcBg012Png, testing::kHashBg012Png},
      {"BG012.PNG", testing::kCrcBg012Png, testing::kHashBg012Png},
      {"cg/bg012.png", testing::kCrcBg012Png, testing::kHashBg012Png},
      {"c:data\\BG012.png", testing::kCrcBg012Png, testing::kHashBg012Png},
      // Full-width capitals fold to full-width small letters, not to ASCII.
      {sjis::fromUtf8("ＢＧ012.png"), 0x37b7d8b7, 0xa1d868261db54754},
      {sjis::fromUtf8("ｂｇ012.png"), 0x37b7d8b7, 0xa1d868261db54754},
      // 0x82 0x60 here is the trail byte of 0x88 0x82 followed by '`': not Ａ.
      {"\x88\x82\x60.png", 0xd06bbbfa, 0x98868787666f048d},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(memberKey32(c.name), c.crc) << c.name;
    EXPECT_EQ(memberKey64(c.name), c.hash) << c.name;
  }
  // A '\' that is the trail byte of a double-byte character is not a separator.
  std::string so = sjis::fromUtf8("ソ.png");  // 0x83 0x5C
  EXPECT_EQ(memberFileName(so), so);
  // A drive is a letter and a colon at the start; a colon further on is part of the name.
  EXPECT_EQ(memberFileName("c:bg012.png"), "bg012.png");
  EXPECT_EQ(memberFileName("cg:bg012.png"), "cg:bg012.png");
}

TEST(LoadArchive, ReadsAllThreeVersions) {
  // Version 1: N + 1 entries, sizes from the next offset. 28 + 3 * 8 = 52.
  auto v1 = Bytes().magic(1).u32(2).u32(0).u32(0)
                .u32(testing::kCrcATxt).u32(52)
                .u32(testing::kCrcBg012Png).u32(57)
                .u32(0).u32(64)
                .text("alpha").text("PNGDATA").bytes;
  // Version 3: 64-bit keys, low word first; 28 + 2 * 16 = 60. a.txt (0x91f3...) sorts first.
  auto v3 = Bytes().magic(3).u32(2).u32(0).u32(0)
                .u64(testing::kHashATxt).u32(60).u32(5)
                .u64(testing::kHashBg012Png).u32(65).u32(7)
                .text("alpha").text("PNGDATA").bytes;
  struct Case {
    std::vector<uint8_t> bytes;
    ArchiveVersion version;
    uint64_t dataStart;
  } cases[] = {{v1, ArchiveVersion::V1, 52}, {testing::smallV2Archive(), ArchiveVersion::V2, 52},
               {v3, ArchiveVersion::V3, 60}};
  for (const Case& c : cases) {
    LoadResult result = loadBytes(c.bytes);
    ASSERT_EQ(result.status, LoadStatus::Loaded) << int(c.version);
    EXPECT_EQ(result.archive->version(), c.version);
    auto png = result.archive->find("CG/BG012.PNG");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->offset, c.dataStart + 5);
    EXPECT_EQ(png->size, 7u);
    auto text = result.archive->find("a.txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->offset, c.dataStart);
    EXPECT_EQ(text->size, 5u);
    EXPECT_FALSE(result.archive->find("b.txt"));
  }
}

TEST(LoadArchive, ReportsDamage) {
  auto v2 = testing::smallV2Archive();
  auto longer = v2;
  longer.push_back(0);
  auto shorter = v2;
  shorter.pop_back();
  auto badMagic = v2;
  badMagic[15] = ' ';  // all 16 bytes count, the zero too
  auto headerOnly = std::vector<uint8_t>(v2.begin(), v2.begin() + 27);
  auto shortTable = std::vector<uint8_t>(v2.begin(), v2.begin() + 40);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"one byte too long", longer},
      {"one byte too short", shorter},
      {"magic without its zero", badMagic},
      {"short header", headerOnly},
      {"short table", shortTable},
      {"v2 without members", Bytes().magic(2).u32(0).u32(0).u32(0).bytes},
      {"v3 without members", Bytes().magic(3).u32(0).u32(0).u32(0).bytes},
      {"count beyond the file", Bytes().magic(3).u32(0xFFFFFFFF).u32(0).u32(0).u64(1).u32(44).u32(0).bytes},
      {"v1 data ending before the file", Bytes().magic(1).u32(1).u32(0).u32(0).u32(1).u32(40).u32(36).text("abcd").bytes},
      {"member past the end", Bytes().magic(2).u32(1).u32(0).u32(0).u32(1).u32(0xFFFFFFFF).u32(0xFFFFFFFF).bytes},
  };
  for (const Case& c : cases) EXPECT_EQ(loadBytes(c.bytes).status, LoadStatus::Damaged) << c.what;

  TempFolder folder;
  EXPECT_EQ(loadArchive(folder.path / "none.arc").status, LoadStatus::Missing);
}

// Version 1 sizes are differences of offsets; data stored out of table order makes them wrap.
// Such archives load, and no member reaches past the end of the data.
TEST(LoadArchive, Version1SizesStopAtTheDataEnd) {
  // Table order a.txt, bg012.png; data order "PNGDATA" (52..59), "alpha" (59..64).
  auto reversed = Bytes().magic(1).u32(2).u32(0).u32(0)
                      .u32(testing::kCrcATxt).u32(59)
                      .u32(testing::kCrcBg012Png).u32(52)
                      .u32(0).u32(64)
                      .text("PNGDATA").text("alpha").bytes;
  // One member said to lie far beyond the data end (28 + 2 * 8 = 44 bytes, no data).
  auto beyond = Bytes().magic(1).u32(1).u32(0).u32(0).u32(testing::kCrcATxt).u32(0xFFFFFF00).u32(0).u32(44).bytes;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* name;
    uint64_t offset, size;
  } cases[] = {
      {"wrapped size", reversed, "a.txt", 59, 5},
      {"size up to the next offset", reversed, "bg012.png", 52, 12},
      {"offset past the data", beyond, "a.txt", 44, 0},
  };
  for (const Case& c : cases) {
    LoadResult result = loadBytes(c.bytes);
    ASSERT_EQ(result.status, LoadStatus::Loaded) << c.what;
    auto member = result.archive->find(c.name);
    ASSERT_TRUE(member) << c.what;
    EXPECT_EQ(member->offset, c.offset) << c.what;
    EXPECT_EQ(member->size, c.size) << c.what;
  }
}

TEST(LoadArchive, Version1TerminatorIsNeverMatched) {
  // The terminator's key is the CRC of b.txt, and it would reach no bytes anyway.
  auto v1 = Bytes().magic(1).u32(1).u32(0).u32(0)
                .u32(testing::kCrcATxt).u32(44)
                .u32(testing::kCrcBTxt).u32(49)
                .text("alpha").bytes;
  LoadResult result = loadBytes(v1);
  ASSERT_EQ(result.status, LoadStatus::Loaded);
  EXPECT_TRUE(result.archive->find("a.txt"));
  EXPECT_FALSE(result.archive->find("b.txt"));
}

TEST(LoadArchive, KeysCompareUnsigned) {
  auto v2 = Bytes().magic(2).u32(3).u32(0).u32(0)
                .u32(0x00000001).u32(64).u32(1)
                .u32(0x7FFFFFFF).u32(65).u32(1)
                .u32(0x80000000).u32(66).u32(1)
                .text("abc").bytes;
  auto v3 = Bytes().magic(3).u32(3).u32(0).u32(0)
                .u64(0x00000000FFFFFFFF).u32(76).u32(1)
                .u64(0x7FFFFFFF00000000).u32(77).u32(1)
                .u64(0x8000000000000000).u32(78).u32(1)
                .text("abc").bytes;
  for (const auto& bytes : {v2, v3}) {
    LoadResult result = loadBytes(bytes);
    ASSERT_EQ(result.status, LoadStatus::Loaded);
    const auto& entries = result.archive->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      auto member = result.archive->findKey(entries[i].key);
      ASSERT_TRUE(member) << i;
      EXPECT_EQ(member->offset, entries[0].offset + i);
    }
  }
}

}  // namespace
}  // namespace sorven::storage
