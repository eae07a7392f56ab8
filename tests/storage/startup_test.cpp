/*
 * Checks the steps that prepare FileAccess for a game: patch sets are registered and decide the
 * process mode, folders for player files and cached archives are chosen, and the resource sets
 * follow. The mode must be known before the folders and resource sets, because both act
 * differently in development and distribution. The archive cache tests then compare master
 * archives with their copies by time, and the last test registers and releases sets through the
 * script built-ins. Drive properties, boxes and the boot dialog are replaced by scripted objects,
 * while files and their times are real.
 */
#include "storage/startup.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <map>

#include "common/script_errors.h"
#include "common/sjis.h"
#include "storage/archive_cache.h"
#include "storage/boot_dialog.h"
#include "storage/builtins.h"
#include "storage/fixtures.h"
#include "support/builtin_runner.h"
#include "support/scripted_boxes.h"

namespace sorven::storage {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::writeFile;

// One member, a.txt. A version 3 entry takes 16 bytes, so the data starts at 28 + 16 = 44.
std::vector<uint8_t> v3Archive() {
  return Bytes().magic(3).u32(1).u32(0).u32(0).u64(testing::kHashATxt).u32(44).u32(5).text("alpha").bytes;
}

// Gives each test an empty game folder and a FileAccess on it. files uses the two members before
// it, so it must stay declared after them.
class StartupTest : public ::testing::Test {
 protected:
  fs::path game() const { return folder_.path; }
  testing::TempFolder folder_;
  testing::ScriptedBoxes boxes;
  FileAccess files{boxes, folder_.path, testing::throwRuntimeEnded};
};

TEST(NumberedSetNames, CountDownThenTheBareName) {
  // Earlier sets override later ones, so counting down lets the highest patch number win and
  // leaves the bare name as the last resort.
  EXPECT_EQ(numberedSetNames("data", 3), (std::vector<std::string>{"data3", "data2", "data1", "data"}));
}

// A folder speaks for development and a version 3 archive for distribution. The update sets come
// before fastdata, so fastdata has the last word when both are decisive; with no decisive set the
// mode is distribution.
TEST(ProcessModeDetection, FollowsTheLastDecisiveSet) {
  struct Case {
    const char* what;
    std::vector<const char*> folders;
    std::vector<const char*> v3Archives;
    std::vector<const char*> v2Archives;
    ProcessMode mode;
  } cases[] = {
      {"update folder, fastdata v3 archive", {"update"}, {"fastdata"}, {}, ProcessMode::Distribution},
      {"fastdata folder only", {"fastdata"}, {}, {}, ProcessMode::Development},
      {"neither", {}, {}, {}, ProcessMode::Distribution},
      {"v2 archives decide nothing", {"update3"}, {}, {"fastdata"}, ProcessMode::Development},
      {"v3 update, then fastdata folder", {"fastdata"}, {"update"}, {}, ProcessMode::Development},
  };
  for (const Case& c : cases) {
    // Folder, boxes and FileAccess are new for each case, so sets and mode from one case cannot
    // carry over into the next.
    testing::TempFolder game;
    // The file matters: a folder in which nothing is kept would not be registered and could not
    // decide the mode.
    for (const char* name : c.folders) writeFile(game.path / name / "sorven.env", "x");
    for (const char* name : c.v3Archives) writeFile(game.path / (std::string(name) + ".arc"), v3Archive());
    for (const char* name : c.v2Archives) writeFile(game.path / (std::string(name) + ".arc"), testing::smallV2Archive());
    testing::ScriptedBoxes boxes;
    FileAccess files(boxes, game.path, testing::throwRuntimeEnded);
    EXPECT_EQ(registerPatchSets(files), c.mode) << c.what;
    EXPECT_EQ(files.mode(), c.mode) << c.what;
  }
}

TEST_F(StartupTest, SettingsFileBesideTheExecutableIsUsedWhenMissingHere) {
  testing::TempFolder executable;
  writeFile(executable.path / "update" / "sorven.env", "x");
  EXPECT_TRUE(registerStartupSets(files, "sorven.env", executable.path));
  // The settings file was found only beside the executable, so the whole game moves there: the
  // working folder changes, and the mode comes from the update folder in that place.
  EXPECT_EQ(files.workingFolder(), executable.path);
  EXPECT_EQ(files.mode(), ProcessMode::Development);

  testing::TempFolder empty;
  FileAccess other(boxes, game(), testing::throwRuntimeEnded);
  // Neither folder holds the settings file, which is reported by the result and not by ending the
  // runtime.
  EXPECT_FALSE(registerStartupSets(other, "sorven.env", empty.path));
}

TEST_F(StartupTest, FastReadNamesTheUserAndCacheFolder) {
  // Covers what the reader drops: the ';' line, blank lines, a '//' remark with the spaces around
  // the text, and the carriage return after "second". Three lines remain.
  writeFile(game() / "fastread.txt", "; a comment line\n\n  cache // the cache folder  \nsecond\r\nnotepad %s\n");
  EXPECT_EQ(readFastReadLines(game()), (std::vector<std::string>{"cache", "second", "notepad %s"}));
  EXPECT_EQ(fastReadEditorCommand(game()), "notepad %s");
  writeFile(game() / "fastread.inf", "other\n");  // the .inf file wins
  // The .inf file replaces the .txt file; their lines are not merged.
  EXPECT_EQ(readFastReadLines(game()), (std::vector<std::string>{"other"}));
  fs::remove(game() / "fastread.inf");

  files.setMode(ProcessMode::Development);
  // This probe and the one called fixed differ only in the answer of their second function, so
  // that answer alone decides whether the cache folder is used for archives.
  DriveProbe removable{[](const fs::path&, const fs::path&) { return false; }, [](const fs::path&) { return false; },
                       [](const fs::path&) { return true; }};
  setUpFolders(files, {}, removable);
  EXPECT_EQ(files.userDataFolder(), game() / "cache");
  // The savedata folder is created during setup, so saving does not depend on the player having
  // made it.
  EXPECT_TRUE(fs::is_directory(game() / "cache" / "savedata"));
  EXPECT_EQ(files.archiveCacheFolder(), game() / "cache");
  EXPECT_EQ(files.baseFolder(), game() / "cache");

  DriveProbe fixed{[](const fs::path&, const fs::path&) { return false; }, [](const fs::path&) { return true; },
                   [](const fs::path&) { return true; }};
  setUpFolders(files, {}, fixed);
  // Setting up again on the same FileAccess must clear the cache and base folders left by the
  // previous call, while the user folder still follows fastread.txt.
  EXPECT_TRUE(files.archiveCacheFolder().empty());
  EXPECT_TRUE(files.baseFolder().empty());
  EXPECT_EQ(files.userDataFolder(), game() / "cache");

  files.setMode(ProcessMode::Distribution);  // fastread is a development aid
  setUpFolders(files, {}, removable);
  EXPECT_EQ(files.userDataFolder(), game());
  EXPECT_EQ(files.baseFolder(), game());
}

TEST_F(StartupTest, SaveToMyDocumentsUsesTheInstallFolders) {
  files.setMode(ProcessMode::Distribution);
  UserFolderSettings settings;
  settings.saveToMyDocuments = true;
  settings.documentsFolder = game() / "Documents";
  setUpFolders(files, settings, systemDriveProbe());
  // installFolder and installTo keep their defaults here, and each adds one folder level below the
  // documents folder.
  EXPECT_EQ(files.userDataFolder(), game() / "Documents" / "SorvenGames" / "SorvenGames");
  EXPECT_TRUE(fs::is_directory(files.userDataFolder()));
}

// Game folders from discs, and install folder names a game cannot point elsewhere.
TEST_F(StartupTest, PlayerFilesLeaveAReadOnlyFolderAndInstallNamesStayBelowTheDocuments) {
  files.setMode(ProcessMode::Distribution);
  UserFolderSettings settings;
  settings.readOnlyFallback = game() / "data-home" / "SORVEN_SYSTEM" / "game";
  DriveProbe disc = systemDriveProbe();
  // Only the writable answer is replaced, so the move to the fallback folder can have no other
  // cause.
  disc.writable = [](const fs::path&) { return false; };
  setUpFolders(files, settings, disc);
  EXPECT_EQ(files.userDataFolder(), settings.readOnlyFallback);
  EXPECT_TRUE(fs::is_directory(settings.readOnlyFallback));
  // The same settings with the real probe: the temporary folder can be written to, so the fallback
  // is ignored.
  setUpFolders(files, settings, systemDriveProbe());
  EXPECT_EQ(files.userDataFolder(), game());

  settings.saveToMyDocuments = true;
  settings.documentsFolder = game() / "Documents";
  settings.installFolder = "../../outside";
  settings.installTo = "";
  setUpFolders(files, settings, systemDriveProbe());
  // The install folder becomes a single harmless path part: in "../../outside" the two leading
  // dots and both slashes turn into underscores, while the inner dots stay and mean nothing there.
  // An empty installTo falls back to the default name.
  EXPECT_EQ(files.userDataFolder(), game() / "Documents" / "___.._outside" / "SorvenGames");
}

// Keeps opening and closing in order as events but only counts progress calls, whose argument is
// ignored.
class RecordingDialog final : public BootDialog {
 public:
  void open() override { events.push_back("open"); }
  void progress(size_t) override { ++files; }
  void close() override { events.push_back("close"); }
  std::vector<std::string> events;
  size_t files = 0;
};

TEST_F(StartupTest, ResourceSetsInOrderWithTheBootDialogInDevelopmentMode) {
  writeFile(game() / "scenario" / "start.svo", "s");
  writeFile(game() / "data2" / "a.png", "data2");
  writeFile(game() / "data" / "a.png", "data");
  writeFile(game() / "voice" / "v.ogg", "v");
  writeFile(game() / "gen" / "g.png", "g");
  for (ProcessMode mode : {ProcessMode::Development, ProcessMode::Distribution}) {
    testing::ScriptedBoxes boxes;
    FileAccess files(boxes, game(), testing::throwRuntimeEnded);
    files.setMode(mode);
    RecordingDialog dialog;
    registerResourceSets(files, &dialog, false, "gen");
    // The order is the same in both modes. The extra set passed by name comes last, so it cannot
    // override the game's own sets.
    EXPECT_EQ(files.setNames(), (std::vector<std::string>{"scenario", "data2", "data", "voice", "gen"}));
    // The two files differ in length, 5 bytes in data2 and 4 in data, so the size tells which one
    // was opened.
    EXPECT_EQ(files.openResource("a.png")->size(), 5u);  // data2 wins
    if (mode == ProcessMode::Development) {
      EXPECT_EQ(dialog.events, (std::vector<std::string>{"open", "close"}));
      // One progress call for each file listed, over all five folders.
      EXPECT_EQ(dialog.files, 5u);
    } else {
      EXPECT_TRUE(dialog.events.empty());
    }
  }
}

// Starts with a master archive in the game folder and no copy in the cache, so the first refresh
// in a test has something to copy.
class ArchiveCacheTest : public StartupTest {
 protected:
  void SetUp() override {
    files.setArchiveCacheFolder(game() / "cache");
    writeFile(game() / "data.arc", testing::smallV2Archive());
  }
  // Box texts are Shift-JIS; converting them lets the tests compare with the UTF-8 literals of
  // this source.
  std::vector<std::string> texts() const {
    std::vector<std::string> all;
    for (const auto& box : boxes.shown) all.push_back(sjis::toUtf8(box.text));
    return all;
  }
  // Sets access and modification time alike, to the nanosecond, because the tests below depend on
  // a difference of a single one.
  void setTime(const fs::path& file, time_t seconds, long nanoseconds) {
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
  fs::path copy() const { return game() / "cache" / "data.arc"; }
};

TEST_F(ArchiveCacheTest, CopiesNewAndNewerMasters) {
  ArchiveCache cache(files, false);
  cache.refresh("data");
  ASSERT_TRUE(fs::exists(copy()));
  EXPECT_EQ(fs::file_size(copy()), fs::file_size(game() / "data.arc"));
  cache.refresh("data");  // the copy keeps the master's time, so it is current
  EXPECT_EQ(texts(), (std::vector<std::string>{"[data]が新規に作成されました。キャッシュします"}));
  EXPECT_EQ(boxes.shown[0].icon, platform::BoxIcon::None);
  EXPECT_TRUE(boxes.shown[0].topmost);

  setTime(copy(), 1000, 0);
  setTime(game() / "data.arc", 1000, 250000);  // within 0.25 ms: still current
  cache.refresh("data");
  EXPECT_EQ(boxes.shown.size(), 1u);
  // One nanosecond over the limit. In 100 ns steps, 250000 and 250001 both give 2500, so the
  // comparison has to work on finer times than the file times FileAccess reports.
  setTime(game() / "data.arc", 1000, 250001);
  cache.refresh("data");
  EXPECT_EQ(texts().back(), "[data]が更新されました。キャッシュします");

  // A registration with the cache as base folder reads the copy.
  files.setBaseFolder(game() / "cache");
  files.registerSet("data", false);
  // The base folder is searched before the working folder, so the copy is found although the
  // master is still there.
  EXPECT_EQ(files.locateResource("a.txt")->file, copy());
}

TEST_F(ArchiveCacheTest, MissingMasterDeletesTheCopyAfterRetries) {
  ArchiveCache(files, false).refresh("data");
  fs::remove(game() / "data.arc");
  // With the master gone the copy is stale for good, so it is deleted and the player is told.
  ArchiveCache(files, false).refresh("data");
  EXPECT_FALSE(fs::exists(copy()));
  EXPECT_EQ(texts().back(), "[data]のオリジナルファイルが開けません。キャッシュを消去します");
  size_t shown = boxes.shown.size();
  ArchiveCache(files, false).refresh("data");  // no copy, no master: nothing to say
  EXPECT_EQ(boxes.shown.size(), shown);
}

TEST_F(ArchiveCacheTest, DiscardingAfterAnAbnormalEndCopiesAfresh) {
  ArchiveCache(files, false).refresh("data");
  // The copy is current and would be left alone without a message. The flag discards it first, so
  // the refresh sees no copy and reports a new one a second time.
  ArchiveCache(files, true).refresh("data");
  EXPECT_EQ(texts(), (std::vector<std::string>{"[data]が新規に作成されました。キャッシュします",
                                               "[data]が新規に作成されました。キャッシュします"}));
}

TEST_F(StartupTest, BuiltinsRegisterAndReleaseSets) {
  writeFile(game() / "extra" / "x.png", "x");
  sorven::testing::BuiltinRunner runner;
  RecordingScriptErrors errors;
  int changes = 0;
  // The callback counts changes to the registered sets: one for the registration, one for the
  // release.
  registerStorageBuiltins(runner.machine, files, errors, [&] { ++changes; });
  EXPECT_EQ(runner.callInt("regist_arcfile", {std::string("extra")}), 0);
  EXPECT_TRUE(files.resourceExists("x.png"));
  runner.call("release_arcfile", {std::string("EXTRA")});
  EXPECT_FALSE(files.resourceExists("x.png"));
  EXPECT_EQ(changes, 2);

  // A set in a subfolder of the game is still a set of the game.
  writeFile(game() / "dlc" / "extra2" / "y.png", "y");
  runner.call("regist_arcfile", {std::string("dlc\\extra2")});
  EXPECT_TRUE(files.resourceExists("y.png"));
  EXPECT_EQ(changes, 3);

  // The call returns 0 just as a good one does, so a refused name shows only in the error report
  // and in the change count, which stays at 3.
  EXPECT_EQ(runner.callInt("regist_arcfile", {std::string("../elsewhere")}), 0);
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(sjis::toUtf8(errors.reports[0]), "regist_arcfile : セット名[../elsewhere]が不正です");
  EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace sorven::storage
