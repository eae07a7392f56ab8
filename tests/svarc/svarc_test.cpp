/*
 * Runs svarc's command line in-process, through run() with string streams, and checks exit status,
 * printed text and the files left on disk. Some archives come from pack and others from bytes
 * built by hand, so list, unpack and check are also held to a layout that pack did not write. The
 * first test opens packed archives with the runtime's storage::FileAccess as well. Status 0 is
 * expected for success, 1 for a failed operation and 2 for a mistake on the command line.
 */
#include "svarc.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/sjis.h"
#include "storage/file_access.h"
#include "storage/fixtures.h"
#include "support/scripted_boxes.h"

namespace sorven::svarc {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `arguments` leaves out the program's name. The streams are new for each call and the results are
// assigned, not appended, so one string can serve several calls; a null pointer drops that output.
int runWith(std::vector<std::string> arguments, std::string* out = nullptr, std::string* err = nullptr) {
  std::ostringstream outStream, errStream;
  int code = run(arguments, outStream, errStream);
  if (out) *out = outStream.str();
  if (err) *err = errStream.str();
  return code;
}

TEST(Svarc, PackedArchivesAreReadByTheRuntime) {
  testing::TempFolder folder;
  fs::path source = folder.path / "src";
  writeFile(source / "start.svo", "script");
  writeFile(source / "cg" / "BG012.png", "picture");
  writeFile(source / "ＢＧ013.png", "fullwidth");
  writeFile(source / "empty.txt", "");
  for (const char* version : {"1", "2", "3"}) {
    fs::path archive = folder.path / "data.arc";
    std::string err;
    ASSERT_EQ(runWith({"pack", source.string(), archive.string(), "--version", version}, nullptr, &err), 0) << err;
    EXPECT_FALSE(fs::exists(folder.path / "data.arc.tmp"));
    testing::ScriptedBoxes boxes;
    storage::FileAccess files(boxes, folder.path, testing::throwRuntimeEnded);
    ASSERT_NE(files.registerSet("data", false), storage::RegisterResult::NotFound);
    // A member that is not found reads as "<missing>", which keeps it apart from empty.txt, whose
    // content must read as "".
    auto read = [&](const std::string& name) {
      auto bytes = files.readResource(name);
      return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
    };
    EXPECT_EQ(read("start.svo"), "script") << version;
    // The runtime asks by bare file name: the member packed from cg/BG012.png is found without its
    // folder and in another letter case. The next name shows that case folding covers fullwidth
    // letters too.
    EXPECT_EQ(read("bg012.png"), "picture") << version;
    EXPECT_EQ(read(sjis::fromUtf8("ｂｇ013.PNG")), "fullwidth") << version;
    EXPECT_EQ(read("empty.txt"), "") << version;
    std::string listing;
    ASSERT_EQ(runWith({"list", archive.string()}, &listing), 0);
    EXPECT_EQ(listing.substr(0, 20), std::string("version ") + version + "\nmembers 4\n");
  }
  EXPECT_EQ(runWith({"pack", source.string(), (folder.path / "x.arc").string()}), 0);
  // The explicit length of 16 keeps the zero that ends the signature; built from the literal
  // alone, the string would stop after 15 characters.
  EXPECT_EQ(slurp(folder.path / "x.arc").substr(0, 16), std::string("SorvenArcV3.000\0", 16));  // default version
}

// Keys come from the file name without its folder and letter case, so a/Bg.png and b/bG.PNG would
// become one member. The error has to name both, and no archive may be left.
TEST(Svarc, SameKeyIsAnErrorNamingBothFiles) {
  testing::TempFolder folder;
  writeFile(folder.path / "src" / "a" / "Bg.png", "1");
  writeFile(folder.path / "src" / "b" / "bG.PNG", "2");
  std::string err;
  EXPECT_EQ(runWith({"pack", (folder.path / "src").string(), (folder.path / "o.arc").string()}, nullptr, &err), 1);
  EXPECT_NE(err.find("a/Bg.png"), std::string::npos) << err;
  EXPECT_NE(err.find("b/bG.PNG"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(folder.path / "o.arc"));
}

TEST(Svarc, ListsAndUnpacksHandWrittenArchives) {
  testing::TempFolder folder;
  fs::path archive = folder.path / "data.arc";
  writeFile(archive, testing::smallV2Archive());
  std::string listing;
  ASSERT_EQ(runWith({"list", archive.string()}, &listing), 0);
  EXPECT_EQ(listing, "version 2\nmembers 2\nc1ebf7ba 52 5\ncea28c1d 57 7\n");

  fs::path v3 = folder.path / "v3.arc";
  // The member's data starts at 44: 16 bytes of signature, three 32-bit words (12), then one entry
  // of a 64-bit hash, an offset and a size (16). The wider hash is why the key is listed with 16
  // digits.
  writeFile(v3, testing::Bytes().magic(3).u32(1).u32(0).u32(0).u64(testing::kHashATxt).u32(44).u32(5).text("alpha").bytes);
  ASSERT_EQ(runWith({"list", v3.string()}, &listing), 0);
  EXPECT_EQ(listing, "version 3\nmembers 1\n91f37413e5ec9166 44 5\n");

  // The first line ends in CR LF; with the CR left on, the name would hash differently and match
  // no member.
  writeFile(folder.path / "names.txt", "A.TXT\r\n../../escape.png\nnot-there.png\n");
  fs::path out = folder.path / "out";
  ASSERT_EQ(runWith({"unpack", archive.string(), out.string(), "--names", (folder.path / "names.txt").string()}), 0);
  // The file takes its spelling from the names list; the member that no listed name matches is
  // written as its key with .bin.
  EXPECT_EQ(slurp(out / "A.TXT"), "alpha");
  EXPECT_EQ(slurp(out / "cea28c1d.bin"), "PNGDATA");
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 2);
}

TEST(Svarc, CheckRunsTheRuntimeChecks) {
  testing::TempFolder folder;
  fs::path archive = folder.path / "voice.arc";
  writeFile(archive, testing::smallV2Archive());
  std::string out;
  EXPECT_EQ(runWith({"check", archive.string()}, &out), 0);
  EXPECT_EQ(out, "ok\n");
  auto bytes = testing::smallV2Archive();
  // The last member ends at 57 + 7 = 64, so with 63 bytes it is cut, while the first, ending at
  // 57, is still whole.
  bytes.pop_back();
  writeFile(archive, bytes);
  EXPECT_EQ(runWith({"check", archive.string()}, &out), 1);
  EXPECT_EQ(out, "ファイル[voice]が破損しています。再インストールしてください\nsvarc: " + archive.string() +
                     " is damaged: the members end at offset " + std::to_string(bytes.size() + 1) +
                     ", but the file is " + std::to_string(bytes.size()) + " bytes long\n"
                     "svarc: unpack --salvage recovers 1 of 2 members\n");
  EXPECT_EQ(runWith({"pack", "x"}), 2);
  EXPECT_EQ(runWith({"pack", "a", "b", "--version", "4"}), 2);
}

// What pack writes beside the archive gives the names back to list and unpack, and unpack
// keeps what is already there unless told otherwise.
TEST(Svarc, TheNamesListTravelsWithTheArchive) {
  testing::TempFolder folder;
  writeFile(folder.path / "src" / "a.txt", "alpha");
  writeFile(folder.path / "src" / "cg" / "bg012.png", "PNGDATA");
  fs::path archive = folder.path / "data.arc";
  std::string out, err;
  ASSERT_EQ(runWith({"pack", (folder.path / "src").string(), archive.string(), "--version", "2"}, nullptr, &err), 0);
  EXPECT_NE(err.find("flattened"), std::string::npos) << err;
  // Sorted by key: CRC-32 of "a.txt" is c1ebf7ba, of "bg012.png" cea28c1d.
  EXPECT_EQ(slurp(folder.path / "data.arc.names"), "a.txt\nbg012.png\n");
  // Without --names, list picks up data.arc.names beside the archive.
  ASSERT_EQ(runWith({"list", archive.string()}, &out), 0);
  EXPECT_EQ(out, "version 2\nmembers 2\nc1ebf7ba 52 5 a.txt\ncea28c1d 57 7 bg012.png\n");

  fs::path unpacked = folder.path / "out";
  ASSERT_EQ(runWith({"unpack", archive.string(), unpacked.string()}), 0);
  EXPECT_EQ(slurp(unpacked / "bg012.png"), "PNGDATA");
  writeFile(unpacked / "a.txt", "edited");
  EXPECT_EQ(runWith({"unpack", archive.string(), unpacked.string()}, nullptr, &err), 1);
  EXPECT_NE(err.find("--force"), std::string::npos) << err;
  EXPECT_EQ(slurp(unpacked / "a.txt"), "edited");
  ASSERT_EQ(runWith({"unpack", archive.string(), unpacked.string(), "--force"}), 0);
  EXPECT_EQ(slurp(unpacked / "a.txt"), "alpha");

  EXPECT_EQ(runWith({"list", archive.string(), "--names", (folder.path / "none.txt").string()}, nullptr, &err), 1);
  EXPECT_EQ(err.rfind("svarc: cannot open", 0), 0u) << err;
}

// One byte short: a.txt (offset 52, 5 bytes) is still whole, bg012.png (57, 7) is not.
TEST(Svarc, ADamagedArchiveGivesUpWhatItStillHolds) {
  testing::TempFolder folder;
  fs::path archive = folder.path / "data.arc";
  auto bytes = testing::smallV2Archive();
  bytes.pop_back();
  writeFile(archive, bytes);
  writeFile(folder.path / "names.txt", "a.txt\nbg012.png\n");
  std::string out, err;
  EXPECT_EQ(runWith({"check", archive.string()}, &out), 1);
  EXPECT_NE(out.find("svarc: unpack --salvage recovers 1 of 2 members\n"), std::string::npos) << out;
  fs::path unpacked = folder.path / "out";
  // Without --salvage a damaged archive is refused as a whole, before even the output folder is
  // made.
  EXPECT_EQ(runWith({"unpack", archive.string(), unpacked.string()}, nullptr, &err), 1);
  EXPECT_FALSE(fs::exists(unpacked));
  // This archive was written by hand and has no .names file beside it, so a.txt gets its name back
  // only through --names.
  ASSERT_EQ(runWith({"unpack", archive.string(), unpacked.string(), "--salvage", "--names",
                     (folder.path / "names.txt").string()}, nullptr, &err), 0) << err;
  EXPECT_NE(err.find("salvaging 1 of 2 members"), std::string::npos) << err;
  EXPECT_EQ(slurp(unpacked / "a.txt"), "alpha");
  EXPECT_FALSE(fs::exists(unpacked / "bg012.png"));
}

TEST(Svarc, CommandLineMistakesAreNamed) {
  std::string out, err;
  EXPECT_EQ(runWith({"--help"}, &out), 0);
  EXPECT_EQ(out.rfind("usage: svarc", 0), 0u);
  EXPECT_EQ(runWith({"--version"}, &out), 0);
  EXPECT_EQ(out, "svarc 0.1.0\n");
  EXPECT_EQ(runWith({"pak", "a", "b"}, nullptr, &err), 2);
  EXPECT_EQ(err.rfind("svarc: unknown command 'pak'", 0), 0u) << err;
  EXPECT_EQ(runWith({"list", "a.arc", "--name", "x"}, nullptr, &err), 2);
  EXPECT_NE(err.find("'--name'"), std::string::npos) << err;
}

}  // namespace
}  // namespace sorven::svarc
