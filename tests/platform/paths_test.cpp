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

}  // namespace
}  // namespace sorven::platform
