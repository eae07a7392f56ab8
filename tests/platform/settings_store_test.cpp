/*
 * Checks that what the INI store writes can be read by a second store opened on the same names,
 * and that removing everything takes the file and its folder away too.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "common/sjis.h"

namespace sorven::platform {
namespace {

TEST(IniSettingsStore, ValuesSurviveAndLandUnderXdgConfigHome) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // Set before the store is made, so that its file lands in the temporary folder.
  setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
  std::string text = sjis::fromUtf8("メモ帳");
  {
    // The block destroys this store before the next one opens, so the values must come from the
    // file.
    auto store = makeIniSettingsStore("SORVEN_SYSTEM", "SORVEN_RUNTIME");
    store->write("WinStat", "0", true);
    store->write("Editor", text, true);
    EXPECT_EQ(store->read("Missing"), std::nullopt);
  }
  QString file = home.path() + "/SORVEN_SYSTEM/SORVEN_RUNTIME.ini";
  EXPECT_TRUE(QFile::exists(file));
  auto reopened = makeIniSettingsStore("SORVEN_SYSTEM", "SORVEN_RUNTIME");
  EXPECT_EQ(reopened->read("WinStat"), "0");
  EXPECT_EQ(reopened->read("Editor"), text);
  reopened->removeAll();
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_FALSE(QDir(home.path() + "/SORVEN_SYSTEM").exists());
}

TEST(MemorySettingsStore, CountsFlushes) {
  MemorySettingsStore store;
  store.write("a", "1", false);
  store.write("b", "2", true);
  EXPECT_EQ(store.read("a"), "1");
  // Two writes but one flush: only the write whose last argument is true counts.
  EXPECT_EQ(store.flushCount(), 1);
}

}  // namespace
}  // namespace sorven::platform
