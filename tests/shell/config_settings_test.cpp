/*
 * Checks how settings are looked up and how a run begins and ends, with an in-memory store in
 * place of the real registry. Settings reads from the registry and from an Environment parsed from
 * a temporary settings file, and keeps what it has read. The session tests pass a Registry over
 * the same kind of store to the start and end functions, then look at the stored text and the
 * number of flushes. Scripted boxes record the questions and errors a user would see.
 */
#include "shell/config_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/sjis.h"
#include "platform/settings_store.h"
#include "shell/config_session.h"
#include "storage/file_access.h"
#include "storage/fixtures.h"
#include "support/scripted_boxes.h"

namespace sorven::shell {
namespace {

using platform::MemorySettingsStore;

// The folder, the boxes and the file access are locals that end with this call, so the Environment
// returned must not depend on them for later lookups.
Environment environmentOf(const std::string& text) {
  testing::TempFolder folder;
  testing::writeFile(folder.path / "update" / "sorven.env", text);
  testing::ScriptedBoxes boxes;
  storage::FileAccess files(boxes, folder.path, testing::throwRuntimeEnded);
  files.registerSet("update", false);
  return Environment::read(files, "sorven.env");
}

// A stored value is clamped to the range of its key: NANIDO turns 9 into 4 and -3 into 0. With
// nothing stored, MojiSpeed takes 300 from the MOJISPEED line, while a stored 20 wins over that
// line. A stored "fast" gives 0 and not the default -9999, because the value is present.
TEST(Settings, RegistryValuesAreClampedAndDefaultFromTheSettingsFile) {
  Environment env = environmentOf("MOJISPEED 300\nFITTOSCREEN 2\n");
  struct Case {
    const RegIntKey& key;
    const char* stored;  // nullptr: absent
    int value;
  } cases[] = {
      {reg::NANIDO, "9", 4},       {reg::NANIDO, "-3", 0},          {reg::NANIDO, nullptr, 1},
      {reg::GameSpeed, "7", 3},    {reg::MojiSpeed, nullptr, 300},  {reg::MojiSpeed, "20", 20},
      {reg::MusicVolume, nullptr, 650}, {reg::WinPosX, nullptr, -9999},
      // Every value is text: a present one reads as its leading integer, like the settings file.
      {reg::WinPosX, "fast", 0}, {reg::WinPosX, "12px", 12},
      {reg::FullScreenFit, nullptr, 1}, {reg::QuickloadFailsafe, nullptr, 2},
  };
  for (const Case& c : cases) {
    // Each case needs its own store and Settings, since a Settings object keeps the first value it
    // reads for a key.
    MemorySettingsStore store;
    if (c.stored) store.write(c.key.name, c.stored, false);
    Registry registry(store);
    Settings settings(env, registry);
    EXPECT_EQ(settings.get(c.key), c.value) << c.key.name << " " << (c.stored ? c.stored : "absent");
  }
}

// With the height left at its default, the answer changes between widths 652 and 653. An explicit
// DEFAULTISWIDE overrides the shape, so 1280 gives 1 there, and a height of 0 must give 0 without
// failing.
TEST(Settings, WideDefaultFollowsTheScreenShape) {
  struct Case {
    const char* env;
    int wide;
  } cases[] = {{"", 1}, {"CLIENT_WIDTH 800\nCLIENT_HEIGHT 600\n", 1}, {"CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\n", 0},
               {"CLIENT_WIDTH 652\n", 1}, {"CLIENT_WIDTH 653\n", 0}, {"CLIENT_WIDTH 1280\nDEFAULTISWIDE 1\n", 1},
               {"CLIENT_HEIGHT 0\n", 0}};
  for (const Case& c : cases) {
    Environment env = environmentOf(c.env);
    MemorySettingsStore store;
    Registry registry(store);
    Settings settings(env, registry);
    EXPECT_EQ(settings.get(env::DEFAULTISWIDE), c.wide) << c.env;
  }
}

TEST(Settings, EachValueIsReadOnceAndKept) {
  Environment env = environmentOf("");
  MemorySettingsStore store;
  store.write("Editor", "vi", false);
  Registry registry(store);
  Settings settings(env, registry);
  EXPECT_EQ(settings.get(reg::TOPMOST), 0);
  EXPECT_EQ(settings.get(reg::Editor), "vi");
  // These writes go to the store directly, past the Settings object, which has already read both
  // keys. TOPMOST was absent at that first read, and its default is kept just like a stored value.
  store.write("TOPMOST", "1", false);
  store.write("Editor", "emacs", false);
  EXPECT_EQ(settings.get(reg::TOPMOST), 0);
  EXPECT_EQ(settings.get(reg::Editor), "vi");

  // The value is clamped before it is kept and stored, so the object and the store both hold 4.
  settings.set(reg::NANIDO, 12);
  EXPECT_EQ(settings.get(reg::NANIDO), 4);
  EXPECT_EQ(store.read("NANIDO"), "4");
  settings.setVoiceSetupLevel(29, 300);
  EXPECT_EQ(settings.voiceSetupLevel(29), 300);
  // Levels are held per index: setting index 29 leaves index 0 at its default of 1000.
  EXPECT_EQ(settings.voiceSetupLevel(0), 1000);
  EXPECT_EQ(settings.get(env::TITLEBAR), sjis::fromUtf8("ＳＯＲＶＥＮ　スクリプトエンジン"));
  EXPECT_EQ(settings.get(env::STARTUP), "start");
}

// Gives a fixed answer and records each name it was asked about, so a test can tell a wrong
// question from one that was never asked.
class FixedProbe final : public InstanceProbe {
 public:
  explicit FixedProbe(bool running) : running_(running) {}
  bool otherInstanceRuns(const std::string& name) override {
    asked.push_back(name);
    return running_;
  }
  std::vector<std::string> asked;

 private:
  bool running_;
};

TEST(Session, TitlesWithTheMultiplePrefix) {
  for (bool running : {false, true}) {
    MemorySettingsStore store;
    Registry registry(store);
    FixedProbe probe(running);
    // The "(*)" prefix stays in the title only if another instance runs. The probe is asked for
    // the bare name in both cases, and its answer is stored as MULTIPLE_EXEC.
    EXPECT_EQ(resolveWindowTitle("(*)Game", registry, probe), running ? "(*)Game" : "Game");
    EXPECT_EQ(probe.asked, std::vector<std::string>{"Game"});
    EXPECT_EQ(store.read("MULTIPLE_EXEC"), running ? "1" : "0");
  }
  MemorySettingsStore store;
  Registry registry(store);
  FixedProbe probe(true);
  EXPECT_EQ(resolveWindowTitle("Game", registry, probe), "Game");
  // Without the prefix the probe is not consulted and MULTIPLE_EXEC is left unwritten.
  EXPECT_TRUE(probe.asked.empty());
  EXPECT_FALSE(store.read("MULTIPLE_EXEC"));
}

// The question needs three things together: a flag of 1 left by the run before, development mode,
// and MULTIPLE_EXEC not set to 1. An absent flag counts as a normal end.
TEST(Session, AbnormalEndQuestionOnlyInDevelopmentMode) {
  struct Case {
    const char* flag;
    const char* multiple;
    bool development;
    bool asked;
  } cases[] = {{"1", nullptr, true, true}, {"1", nullptr, false, false}, {"0", nullptr, true, false},
               {nullptr, nullptr, true, false}, {"1", "1", true, false}};
  for (const Case& c : cases) {
    MemorySettingsStore store;
    if (c.flag) store.write("AbnormalTerminateFlg", c.flag, false);
    if (c.multiple) store.write("MULTIPLE_EXEC", c.multiple, false);
    Registry registry(store);
    testing::ScriptedBoxes boxes;
    EXPECT_EQ(beginRun(registry, c.development, boxes), c.asked);
    ASSERT_EQ(boxes.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(sjis::toUtf8(boxes.shown[0].caption), "異常終了の検出");
      EXPECT_EQ(boxes.shown[0].icon, platform::BoxIcon::Warning);
    }
    // Whatever the old flag was, it is 1 from now on, and it is flushed at once so that a crash at
    // any later point leaves it behind.
    EXPECT_EQ(store.read("AbnormalTerminateFlg"), "1");
    EXPECT_EQ(store.flushCount(), 1);
  }
}

TEST(Session, SecondInstanceEndsUnlessMultipleExecAllowsIt) {
  testing::TempFolder runtimeFolder;
  std::filesystem::permissions(runtimeFolder.path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  // XDG_RUNTIME_DIR is set before the first lock is taken and stays set for the rest of the
  // process.
  setenv("XDG_RUNTIME_DIR", runtimeFolder.path.c_str(), 1);
  // The process id keeps test runs that go on at the same time from blocking each other.
  const std::string title = "Lock test " + std::to_string(::getpid());

  InstanceLockResult first = acquireInstanceLock(title);
  ASSERT_EQ(first.state, LockState::Acquired);
  EXPECT_EQ(acquireInstanceLock(title + "2").state, LockState::Acquired);  // other titles run freely
  for (const char* multiple : {"0", "1"}) {
    MemorySettingsStore store;
    store.write("MULTIPLE_EXEC", multiple, false);
    Registry registry(store);
    testing::ScriptedBoxes boxes;
    InstanceLockResult second = acquireInstanceLock(title);
    // The first lock belongs to this same process, so the lock must exclude by holder; a POSIX
    // record lock, which belongs to the process, would be granted again here.
    EXPECT_EQ(second.state, LockState::HeldElsewhere);
    EXPECT_FALSE(second.lock);
    bool allowed = std::string(multiple) == "1";
    EXPECT_EQ(mayStartBeside(second.state, registry, boxes, title), allowed);
    ASSERT_EQ(boxes.shown.size(), allowed ? 0u : 1u);
    if (!allowed) {
      EXPECT_EQ(sjis::toUtf8(boxes.shown[0].text), "既に起動中です");
      EXPECT_EQ(boxes.shown[0].caption, title);
      EXPECT_EQ(boxes.shown[0].icon, platform::BoxIcon::Error);
    }
  }
  // The lock goes with the run that held it.
  first.lock.reset();
  EXPECT_EQ(acquireInstanceLock(title).state, LockState::Acquired);
}

TEST(Session, CrashInFullScreenStartsWindowedAndShutdownStoresTheWindow) {
  MemorySettingsStore store;
  Registry registry(store);
  store.write("WinStat", "2", false);
  testing::ScriptedBoxes boxes;
  beginRun(registry, false, boxes);
  EXPECT_EQ(takeWindowState(registry), 2);
  EXPECT_EQ(store.read("WinStat"), "0");  // flushed at once, before any crash
  // One flush comes from beginRun and one from takeWindowState.
  EXPECT_EQ(store.flushCount(), 2);
  // The crashed run never ends; the next one finds WinStat 0.
  EXPECT_EQ(takeWindowState(registry), 0);

  WindowRecord window;
  window.winStat = 1;
  window.nanido = 3;
  window.winPosX = 10;
  // beginRun set the flag to 1, so this end counts as the first one: it stores the window values
  // and clears the flag.
  endRun(registry, window, false);
  EXPECT_EQ(store.read("WinStat"), "1");
  EXPECT_EQ(store.read("NANIDO"), "3");
  EXPECT_EQ(store.read("WinPosX"), "10");
  EXPECT_EQ(store.read("AbnormalTerminateFlg"), "0");

  window.winStat = 2;
  endRun(registry, window, false);  // the flag is already clear: window values stay
  EXPECT_EQ(store.read("WinStat"), "1");

  registry.setInt("AbnormalTerminateFlg", 1);
  // The exit handler has no window record to store; it clears the flag and leaves WinStat as it
  // was.
  endRunFromExitHandler(registry);
  EXPECT_EQ(store.read("AbnormalTerminateFlg"), "0");
  EXPECT_EQ(store.read("WinStat"), "1");

  // With true as the last argument, all stored values are removed, even though the flag is already
  // clear.
  endRun(registry, window, true);
  EXPECT_TRUE(store.values().empty());
}

}  // namespace
}  // namespace sorven::shell
