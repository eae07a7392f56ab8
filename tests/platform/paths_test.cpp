#include "platform/paths.h"

#include <gtest/gtest.h>

#include "common/sjis.h"

namespace sorven::platform {
namespace {

TEST(Paths, BackslashesBecomeSlashesButNotInsideCharacters) {
  // 表 is 0x95 0x5C: its trail byte is a backslash and must stay text.
  std::string resource = sjis::fromUtf8("savedata\\表示\\a.sav");
  EXPECT_EQ(toFileSystemPath(resource), "savedata/表示/a.sav");
  EXPECT_EQ(toResourceName("savedata/表示/a.sav"), resource);
}

TEST(Paths, OnlyNamesThatStayInsideTheirFolderGiveAPath) {
  EXPECT_EQ(pathInsideFolder("voice\\a.ogg"), std::filesystem::path("voice/a.ogg"));
  EXPECT_EQ(pathInsideFolder("a\\..b\\c"), std::filesystem::path("a/..b/c"));  // ".." only as a whole part
  for (const char* outside : {"", "/etc/passwd", "\\etc\\passwd", "..", "..\\x", "a\\..\\..\\x", "a/../b"})
    EXPECT_FALSE(pathInsideFolder(outside)) << outside;
}

}  // namespace
}  // namespace sorven::platform
