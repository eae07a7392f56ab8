/*
 * Drives FileAccess against real files in a temporary game folder: sets are registered as folders
 * or archives, then names are located, opened, measured and released through it. A set's files
 * must be written before it is registered, because a folder is listed at that moment, and lookups
 * then go through the sets in registration order. Message boxes go to a scripted object that
 * records them and gives prepared answers. Ending the runtime becomes a thrown RuntimeEnded, so
 * the fatal paths can be checked without leaving the process.
 */
#include "storage/file_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/sjis.h"
#include "storage/fixtures.h"
#include "support/scripted_boxes.h"

namespace sorven::storage {
namespace {

namespace fs = std::filesystem;
using platform::BoxAnswer;
using testing::RuntimeEnded;
using testing::writeFile;

// The member order matters: files is built from boxes and folder_.path, so both must be declared
// before it, and they also outlive it on destruction.
class FileAccessTest : public ::testing::Test {
 protected:
  fs::path game() const { return folder_.path; }
  // Reads up to the given number of bytes and cuts the text to what the stream delivered, so a
  // short read shows up as a shorter string. A name that cannot be opened gives "<missing>", which
  // no file content here equals.
  std::string read(std::string_view name, size_t bytes) {
    auto stream = files.openResource(name);
    if (!stream) return "<missing>";
    std::string text(bytes, '\0');
    text.resize(stream->read(text.data(), bytes));
    return text;
  }

  testing::TempFolder folder_;
  testing::ScriptedBoxes boxes;
  FileAccess files{boxes, folder_.path, testing::throwRuntimeEnded};
};

TEST_F(FileAccessTest, EarlierSetsOverrideLaterOnes) {
  writeFile(game() / "update" / "bg012.png", "UPDATE!");
  writeFile(game() / "data1" / "a.txt", "data1");
  writeFile(game() / "data.arc", testing::smallV2Archive());
  EXPECT_EQ(files.registerSet("update", false), RegisterResult::Folder);
  EXPECT_EQ(files.registerSet("data1", false), RegisterResult::Folder);
  // smallV2Archive has 32-bit keys, hence Archive32. It holds both names written above, so each
  // lookup below has two candidates and the order decides.
  EXPECT_EQ(files.registerSet("data", false), RegisterResult::Archive32);
  EXPECT_EQ(files.registerSet("nothing", false), RegisterResult::NotFound);
  // The set that was not found leaves no name behind.
  EXPECT_EQ(files.setNames(), (std::vector<std::string>{"update", "data1", "data"}));

  EXPECT_EQ(read("bg012.png", 7), "UPDATE!");
  EXPECT_EQ(read("a.txt", 5), "data1");
  // Set names are released regardless of letter case. With both folders gone, the same requests
  // reach the archive's members.
  files.releaseSet("UPDATE");
  files.releaseSet("Data1");
  EXPECT_EQ(read("bg012.png", 7), "PNGDATA");
  EXPECT_EQ(read("a.txt", 5), "alpha");
}

TEST_F(FileAccessTest, RequestFormsAndMemberStreams) {
  writeFile(game() / "data.arc", testing::smallV2Archive());
  files.registerSet("data", false);
  EXPECT_EQ(read("BG012.PNG", 7), "PNGDATA");
  EXPECT_EQ(read("cg/bg012.png", 7), "PNGDATA");
  // Opening and locating refuse a backslash, while the forward slash above is accepted and its
  // folder part dropped.
  EXPECT_EQ(read("cg\\bg012.png", 7), "<missing>");
  EXPECT_FALSE(files.locateResource("cg\\bg012.png"));
  EXPECT_EQ(files.resourceSize("cg\\bg012.png"), 7u);  // sizes do not refuse backslashes

  // The stream runs on past the member into whatever follows.
  EXPECT_EQ(read("a.txt", 12), "alphaPNGDATA");
  auto location = files.locateResource("bg012.png");
  ASSERT_TRUE(location);
  EXPECT_EQ(location->file, game() / "data.arc");
  // The header takes 28 bytes and the two table entries 12 each, so data starts at 52; "alpha"
  // fills 5 bytes and bg012.png follows at 57.
  EXPECT_EQ(location->offset, 57u);
  EXPECT_TRUE(location->inArchive);
  // Unlike the stream, readResource stops at the member's own size: 5 bytes, without the "PNGDATA"
  // behind them.
  auto bytes = files.readResource("a.txt");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "alpha");
  EXPECT_EQ(files.resourceFileTime("a.txt"), 0u);  // archive members have no time
}

TEST_F(FileAccessTest, FolderWalkSkipsAndBracketPrefixes) {
  fs::path data = game() / "data";
  writeFile(data / "[bg]" / "012.png", "bracket");
  // Bracketed text in folder names is put before the file name, outermost folder first, and text
  // outside the brackets adds nothing: "[ev]" and "sub[01]" make a.png into ev01a.png.
  writeFile(data / "[ev]" / "sub[01]" / "a.png", "nested");
  // The next four are left out because of their folder's name, the three after them because of the
  // file's own name or extension. The mixed case in Debuginfo, .EXE and .Log shows that case does
  // not matter to these rules.
  writeFile(data / "backup_old" / "b.png", "x");
  writeFile(data / "Debuginfo" / "c.png", "x");
  writeFile(data / "sdb" / "d.png", "x");
  writeFile(data / "e." / "e.png", "x");
  writeFile(data / ".hidden.png", "x");
  writeFile(data / "tool.EXE", "x");
  writeFile(data / "notes.Log", "x");
  writeFile(data / "keep.txt", "kept");
  ASSERT_EQ(files.registerSet("data", false), RegisterResult::Folder);

  EXPECT_EQ(read("bg012.png", 7), "bracket");
  // The prefix replaces the plain name; the file is not reachable under both.
  EXPECT_EQ(read("012.png", 7), "<missing>");
  EXPECT_EQ(read("ev01a.png", 6), "nested");
  for (const char* skipped : {"b.png", "c.png", "d.png", "e.png", ".hidden.png", "tool.exe", "notes.log"})
    EXPECT_FALSE(files.resourceExists(skipped)) << skipped;
  EXPECT_EQ(read("KEEP.TXT", 4), "kept");
  auto location = files.locateResource("keep.txt");
  ASSERT_TRUE(location);
  EXPECT_EQ(location->file, data / "keep.txt");

  struct stat info;
  ASSERT_EQ(::stat((data / "keep.txt").c_str(), &info), 0);
  // Unix time turned into Windows file time, which counts 100 ns steps from 1601: the seconds are
  // shifted to that epoch and scaled by 10000000, the nanoseconds divided by 100. A remainder of
  // 250 ns therefore adds 2.
  uint64_t expected = uint64_t(info.st_mtim.tv_sec + 11644473600LL) * 10000000u + info.st_mtim.tv_nsec / 100;
  EXPECT_EQ(files.resourceFileTime("keep.txt"), expected);
}

// A folder counts as a set only if the walk keeps at least one file; otherwise the result is the
// same as for a folder that does not exist.
TEST_F(FileAccessTest, FolderWithOnlySkippedFilesIsNotRegistered) {
  writeFile(game() / "scenario" / "backup" / "start.svo", "x");
  writeFile(game() / "scenario" / "run.bat", "x");
  EXPECT_EQ(files.registerSet("scenario", false), RegisterResult::NotFound);
  EXPECT_TRUE(files.setNames().empty());
}

TEST_F(FileAccessTest, UnicodeFileNamesAreFoundByTheirShiftJisNames) {
  writeFile(game() / "data" / "背景.png", "haikei");
  files.registerSet("data", false);
  // Requests carry Shift-JIS names while the disk holds UTF-8 ones, so the name must be converted
  // before the lookup.
  EXPECT_EQ(read(sjis::fromUtf8("背景.png"), 6), "haikei");
}

TEST_F(FileAccessTest, DuplicatesAskRetryOrCancel) {
  // Folders are listed without regard to letter case: "a" comes before "B".
  writeFile(game() / "data" / "a" / "x.png", "first");
  writeFile(game() / "data" / "B" / "X.PNG", "second");
  writeFile(game() / "data" / "a" / "readme.txt", "1");
  writeFile(game() / "data" / "B" / "readme.txt", "2");
  ASSERT_EQ(files.registerSet("data", false), RegisterResult::Folder);
  ASSERT_EQ(boxes.shown.size(), 1u);  // .txt files are exempt
  EXPECT_EQ(boxes.shown[0].buttons, platform::BoxButtons::RetryCancel);
  // The box names the file as the later duplicate spells it, then the folder of the earlier one,
  // then that of the later one.
  std::string expected = "ファイル[ X.PNG ]が[ " + (game() / "data" / "a").string() + " ]と[ " +
                         (game() / "data" / "B").string() + " ]に存在します";
  // The box shows Windows separators, so the slashes of the temporary path must be turned before
  // comparing.
  std::replace(expected.begin(), expected.end(), '/', '\\');
  EXPECT_EQ(sjis::toUtf8(boxes.shown[0].text), expected);
  EXPECT_EQ(read("x.png", 5), "first");  // Retry keeps both, the earlier first

  // The index still lists the removed file. Opening it fails, and the lookup moves on to the next
  // entry of the same name instead of giving up.
  fs::remove(game() / "data" / "a" / "x.png");  // the later duplicate is tried next
  EXPECT_EQ(read("x.png", 6), "second");

  testing::ScriptedBoxes cancelling;
  cancelling.answers = {BoxAnswer::Cancel};
  // The file removed above is written again, or there would be no duplicate to ask about.
  writeFile(game() / "data" / "a" / "x.png", "first");
  FileAccess other(cancelling, game(), testing::throwRuntimeEnded);
  try {
    other.registerSet("data", false);
    FAIL() << "Cancel must end the runtime";
  } catch (const RuntimeEnded& ended) {
    EXPECT_EQ(ended.exitCode, -1);
  }
}

// Registering a known set again depends on its kind: a folder is listed anew, an archive keeps the
// table already loaded.
TEST_F(FileAccessTest, ReRegisteringRescansFoldersButKeepsArchives) {
  writeFile(game() / "scenario" / "a.svo", "1");
  writeFile(game() / "data.arc", testing::smallV2Archive());
  files.registerSet("data", false);
  files.registerSet("scenario", true);
  writeFile(game() / "scenario" / "b.svo", "2");
  // Lookups use the listing made at registration, so a file added later stays unknown until the
  // set is registered again.
  EXPECT_FALSE(files.resourceExists("b.svo"));
  EXPECT_EQ(files.registerSet("SCENARIO", false), RegisterResult::Folder);
  EXPECT_TRUE(files.resourceExists("b.svo"));
  EXPECT_EQ(files.setNames(), (std::vector<std::string>{"data", "scenario"}));  // kept its place

  fs::remove(game() / "data.arc");
  // The result still says Archive32 although the file is gone, because the loaded table is reused
  // and the disk is not consulted.
  EXPECT_EQ(files.registerSet("data", false), RegisterResult::Archive32);
  EXPECT_FALSE(files.resourceExists("a.txt"));  // an archive that cannot be opened is passed over
}

// The second argument of registerSet marks a set as a stream folder. Size queries pass over such
// sets unless the name is a sound's.
TEST_F(FileAccessTest, SizesSkipStreamFoldersForOtherThanSounds) {
  writeFile(game() / "voice" / "v.ogg", "oggdata");
  writeFile(game() / "voice" / "v.png", "png");
  writeFile(game() / "data" / "v.png", "longer png");
  files.registerSet("voice", true);
  files.registerSet("data", false);
  // "longer png" has 10 bytes; the voice folder's v.png, registered first, would have given 3.
  EXPECT_EQ(files.resourceSize("v.png"), 10u);
  EXPECT_EQ(files.resourceSize("V.OGG"), 7u);
  EXPECT_EQ(files.resourceSize("none.png"), 0u);
  EXPECT_EQ(read("v.png", 3), "png");  // opening does not skip them
}

// No set is registered here, so whatever is found comes from the base folder alone, and only
// sounds are looked for there.
TEST_F(FileAccessTest, SoundsFallBackToTheBaseFolder) {
  writeFile(game() / "base" / "bgm01.ogg", "ogg");
  writeFile(game() / "base" / "pic.png", "png");
  writeFile(game() / "secret.ogg", "no");
  files.setBaseFolder(game() / "base");
  EXPECT_EQ(read("bgm01.ogg", 3), "ogg");
  EXPECT_EQ(read("pic.png", 3), "<missing>");
  // secret.ogg does exist one level above the base folder, so reading "no" here would mean that a
  // name can climb out of it.
  EXPECT_EQ(read("../secret.ogg", 2), "<missing>");
}

TEST_F(FileAccessTest, BaseFolderIsSearchedBeforeTheWorkingFolder) {
  writeFile(game() / "base" / "data" / "a.txt", "base");
  writeFile(game() / "data" / "a.txt", "work");
  files.setBaseFolder(game() / "base");
  files.registerSet("data", false);
  // Both folders hold data/a.txt, and the one set name resolves below the base folder first.
  EXPECT_EQ(read("a.txt", 4), "base");
}

TEST_F(FileAccessTest, FfopenAsksAgainAfterEachRetry) {
  boxes.answers = {BoxAnswer::Retry, BoxAnswer::Retry, BoxAnswer::Cancel};
  try {
    files.ffopen("sorven.env");
    FAIL() << "Cancel must end the runtime";
  } catch (const RuntimeEnded& ended) {
    EXPECT_EQ(ended.exitCode, -1);
  }
  // One box for each failed attempt: two answered with Retry, the third with Cancel, which ends
  // the runtime.
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(sjis::toUtf8(boxes.shown[2].text), "Ffopen : ファイル[sorven.env]の読み込みで失敗しました");

  writeFile(game() / "update" / "sorven.env", "x");
  files.registerSet("update", false);
  EXPECT_TRUE(files.ffopen("sorven.env"));
}

TEST_F(FileAccessTest, DamagedArchiveEndsTheRuntime) {
  auto bytes = testing::smallV2Archive();
  // A single byte after the last member is enough, since the data must end exactly where the file
  // does.
  bytes.push_back(0);
  writeFile(game() / "data.arc", bytes);
  files.setCaption("title");
  try {
    files.registerSet("data", false);
    FAIL() << "a damaged archive must end the runtime";
  } catch (const RuntimeEnded& ended) {
    EXPECT_EQ(ended.exitCode, -1);
  }
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].icon, platform::BoxIcon::Error);
  EXPECT_TRUE(boxes.shown[0].topmost);
  // The message gives the set's name as registered, without the .arc extension.
  EXPECT_EQ(sjis::toUtf8(boxes.shown[0].text), "ファイル[data]が破損しています。再インストールしてください");
}

// A folder that happens to be named like an archive is no archive: the set's folder is used.
TEST_F(FileAccessTest, FolderNamedLikeAnArchiveIsPassedOver) {
  // The folder holds a file, so x.png would be there to find if data.arc were wrongly taken as the
  // set.
  writeFile(game() / "data.arc" / "x.png", "x");
  writeFile(game() / "data" / "a.txt", "data");
  EXPECT_EQ(files.registerSet("data", false), RegisterResult::Folder);
  EXPECT_EQ(read("a.txt", 4), "data");
  EXPECT_TRUE(boxes.shown.empty());
}

// Backslashes in script paths become separators of this platform. Until a user folder is set, the
// path stays relative.
TEST_F(FileAccessTest, UserDataPath) {
  EXPECT_EQ(files.userDataPath("savedata\\a.sav"), fs::path("savedata/a.sav"));
  files.setUserDataFolder("/home/u/game");
  EXPECT_EQ(files.userDataPath("savedata\\a.sav"), fs::path("/home/u/game/savedata/a.sav"));
}

}  // namespace
}  // namespace sorven::storage

namespace sorven::storage {
namespace {

// Copies from Windows or discs: set folders, archives and the player's files are found
// whatever their letter case; the exact name wins, then the first in byte order.
TEST_F(FileAccessTest, SetsAndUserFilesAreFoundRegardlessOfCase) {
  writeFile(game() / "UPDATE" / "Sorven.ENV", "env");
  writeFile(game() / "Data.ARC", testing::smallV2Archive());
  writeFile(game() / "Voice" / "exact.ogg", "upper");
  // Two folders differing only in case need a case-sensitive file system. The exact spelling wins,
  // although "Voice" comes first in byte order.
  writeFile(game() / "voice" / "exact.ogg", "lower");
  writeFile(game() / "SaveData" / "Sorven_ReadMark.svd", "marks");
  EXPECT_EQ(files.registerSet("update", false), RegisterResult::Folder);
  EXPECT_EQ(files.registerSet("data", false), RegisterResult::Archive32);
  EXPECT_EQ(files.registerSet("voice", true), RegisterResult::Folder);
  // Ignoring case does not loosen the rest of the name: Voice is no match for Voice1.
  EXPECT_EQ(files.registerSet("Voice1", true), RegisterResult::NotFound);
  EXPECT_TRUE(files.resourceExists("sorven.env"));
  EXPECT_EQ(read("bg012.png", 7), "PNGDATA");
  EXPECT_EQ(read("exact.ogg", 5), "lower");
  files.setUserDataFolder(game());
  EXPECT_EQ(files.userDataPath("savedata\\sorven_readmark.svd"), game() / "SaveData" / "Sorven_ReadMark.svd");
  // Matching goes part by part: the existing folder gives its own spelling, and a file that does
  // not exist yet keeps the requested one. Without this, new saves would land in a second folder
  // beside SaveData.
  EXPECT_EQ(files.userDataPath("savedata\\new.sav"), game() / "SaveData" / "new.sav");
  EXPECT_EQ(files.userDataPath("nothing\\new.sav"), game() / "nothing" / "new.sav");
}

}  // namespace
}  // namespace sorven::storage
