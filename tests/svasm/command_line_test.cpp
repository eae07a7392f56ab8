/*
 * Tests the assembler from three sides: runCommandLine() in-process with captured streams, the
 * built svasm executable as a process of its own, and the demo game's assembled object. In the
 * in-process tests the fixture's write() puts a source into the test's folder, run() gives the
 * status and fills the streams, and read() fetches the object for comparison. The executable and
 * demo tests need the build tree under SORVEN_BINARY_DIR to hold the finished tool and demo.
 */
#include "svasm/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "svasm/test_util.h"

namespace sorven::svasm {
namespace {

namespace fs = std::filesystem;

// The folder bears the test's name, so tests running side by side in separate processes stay
// apart. SetUp removes it first because a run that was killed leaves its files behind.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("svasm_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the path is handed out.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  int run(std::vector<std::string> args) {
    // Both streams are emptied, so checks see the latest run alone; output needed later must be
    // copied before the next call.
    out_.str({});
    err_.str({});
    return runCommandLine(args, out_, err_);
  }

  fs::path dir_;
  std::ostringstream out_, err_;
};

constexpr const char* kGood = ".entry main\nmain:\n    builtin.pop system_end, 0\n    return\n";

TEST_F(CommandLine, CompilerCommandLineWritesTheObjectBesideTheSource) {
  fs::path source = write("start.svs", kGood);
  EXPECT_EQ(run({"/f", "/t", "/d", "/txt", "/s" + source.string()}), 0) << err_.str();
  std::string object = read(dir_ / "start.svo");
  auto expected = vm::serializeObject(testing::assembleOk(kGood));
  EXPECT_EQ(object, std::string(expected.begin(), expected.end()));
  EXPECT_FALSE(fs::exists(dir_ / "start.svo.tmp"));
}

TEST_F(CommandLine, FaultySourceWritesNothingAndFails) {
  fs::path source = write("broken.txt", "return\n    jmp missing\n");
  EXPECT_NE(run({"/f", "/t", "/d", "/txt", "/s" + source.string()}), 0);
  EXPECT_NE(err_.str().find(source.string() + ":2: label 'missing' is not defined"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(dir_ / "broken.svo"));

  EXPECT_NE(run({source.string(), "-o", (dir_ / "out.svo").string()}), 0);
  EXPECT_FALSE(fs::exists(dir_ / "out.svo"));
  EXPECT_NE(run({"/f", "/t", "/d", "/txt", "/s" + (dir_ / "absent.svs").string()}), 0);
  EXPECT_NE(err_.str().find("cannot open"), std::string::npos);
}

TEST_F(CommandLine, AssembleScrambledThenDisassemble) {
  fs::path source = write("game.svs", kGood);
  fs::path object = dir_ / "game.svo";
  ASSERT_EQ(run({source.string(), "-o", object.string(), "--scramble"}), 0) << err_.str();
  EXPECT_EQ(read(object).substr(0, 16), std::string("SorvenObjX1.000\0", 16));

  ASSERT_EQ(run({"--disassemble", object.string()}), 0) << err_.str();
  // The listing carries a .scrambled directive, so the second assembly gives the same bytes
  // without --scramble.
  fs::path listing = write("listing.svs", out_.str());
  fs::path again = dir_ / "again.svo";
  ASSERT_EQ(run({listing.string(), "-o", again.string()}), 0) << err_.str();
  EXPECT_EQ(read(again), read(object));
}

TEST_F(CommandLine, RejectsBadUsageAndBadObjects) {
  EXPECT_NE(run({}), 0);
  EXPECT_NE(run({"only.svs"}), 0);
  EXPECT_NE(run({"--frobnicate"}), 0);
  fs::path junk = write("junk.svo", "NotAnObjectFile.....................");
  EXPECT_NE(run({"--disassemble", junk.string()}), 0);
  EXPECT_NE(err_.str().find("unknown signature"), std::string::npos) << err_.str();
}

// Sources saved in Shift-JIS by Windows editors are read as such; other bytes are refused.
TEST_F(CommandLine, ShiftJisSourcesAreRecognised) {
  // "; 開始" in Shift-JIS: 0x8A 0x4A 0x8E 0x6E.
  fs::path sjisSource = write("sjis.svs", std::string("; \x8A\x4A\x8E\x6E\n") + kGood);
  ASSERT_EQ(run({sjisSource.string(), "-o", (dir_ / "sjis.svo").string()}), 0) << err_.str();
  EXPECT_NE(err_.str().find("is Shift-JIS text"), std::string::npos) << err_.str();
  // 0x80 can start neither a UTF-8 character nor a Shift-JIS one, so the file is refused. That is
  // status 1, while the missing output file below is a usage mistake with status 2.
  fs::path binary = write("binary.svs", std::string("\x80\xFF\xFE\n") + kGood);
  EXPECT_EQ(run({binary.string(), "-o", (dir_ / "binary.svo").string()}), 1);
  EXPECT_NE(err_.str().find("is not UTF-8 text"), std::string::npos) << err_.str();
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out_.str(), "svasm 0.1.0\n");
  EXPECT_EQ(run({"game.svs"}), 2);
  EXPECT_NE(err_.str().find("svasm: no output file"), std::string::npos) << err_.str();
}

// The runtime starts the compiler as a process and looks only at its exit status.
TEST_F(CommandLine, ExecutableExitStatus) {
  fs::path tool = fs::path(SORVEN_BINARY_DIR) / "tools/svasm/svasm";
  ASSERT_TRUE(fs::exists(tool));
  fs::path good = write("good.svs", kGood);
  fs::path bad = write("bad.svs", "nonsense\n");
  auto status = [&](const fs::path& source) {
    // /s and the path share one pair of quotes, so the shell passes them as one argument even when
    // the path holds spaces. system() returns a wait status rather than the plain exit code, so
    // callers compare it with zero only.
    std::string command = "'" + tool.string() + "' /f /t /d /txt '/s" + source.string() + "' 2>/dev/null";
    return std::system(command.c_str());
  };
  EXPECT_EQ(status(good), 0);
  EXPECT_TRUE(fs::exists(dir_ / "good.svo"));
  EXPECT_NE(status(bad), 0);
  EXPECT_FALSE(fs::exists(dir_ / "bad.svo"));
}

// The built demo: objects, settings and pictures in the update set, no sources beside them.
TEST(DemoGame, BuiltCopyHoldsNoSources) {
  fs::path update = fs::path(SORVEN_BINARY_DIR) / "examples/demo/update";
  std::ifstream in(update / "start.svo", std::ios::binary);
  std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto image = vm::parseObject(file);
  ASSERT_TRUE(image.has_value());
  // "$init@GLOBAL", then the voice line's thread "$demo_voice@GLOBAL", the message window's
  // event handlers "$demo_window@GLOBAL", "$demo_name@GLOBAL" and "$demo_wait@GLOBAL", then the
  // three area functions.
  ASSERT_EQ(image->functions.size(), 8u);
  // The function table keeps source order, so a function added ahead of these shifts the indexes.
  // The three area functions are counted in the 1 + 1 + 3 + 3 = 8 above, but their hashes are not
  // compared.
  EXPECT_EQ(image->functions[0].hash, 0xB1BB8ADCu);
  EXPECT_EQ(image->functions[1].hash, 0x0DFB8C6Eu);
  EXPECT_EQ(image->functions[2].hash, 0x49475BD4u);
  EXPECT_EQ(image->functions[3].hash, 0xB0526907u);
  EXPECT_EQ(image->functions[4].hash, 0x8814F3F0u);
  // An object without an entry point has -1 here; cast to size_t below, that would put subspan far
  // out of range, so the test has to stop.
  ASSERT_GE(image->entry, 0);
  // The entry point starts with its line; the scene begins with the call of get_frontbuffer
  // ("$get_frontbuffer@SORVEN_INTER"), after the opening movie.
  auto entry = std::span(image->code).subspan(static_cast<size_t>(image->entry));
  EXPECT_EQ(std::vector<uint8_t>(entry.begin(), entry.begin() + 4), testing::hexBytes("3A08 0100"));
  // The key stands in little-endian order. The search compares plain bytes from the entry point to
  // the end of the code, so the call may stand anywhere after the movie.
  std::vector<uint8_t> call = testing::hexBytes("3408 1B98471E 0000");
  EXPECT_NE(std::search(entry.begin(), entry.end(), call.begin(), call.end()), entry.end());
  EXPECT_TRUE(fs::exists(update / "sorven.env"));
  EXPECT_TRUE(fs::exists(update / "logo.png"));
  // parent_path() widens the walk from the update set to the whole demo folder.
  for (const auto& found : fs::recursive_directory_iterator(update.parent_path()))
    EXPECT_NE(found.path().extension(), ".svs") << found.path();
}

}  // namespace
}  // namespace sorven::svasm
