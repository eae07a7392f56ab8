// Runs whole game folders with the sorven executable, headless and on the virtual clock.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("sorven_e2e_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "game" / "update");
    // Each run gets its own single-instance lock folder, so parallel tests never meet.
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(dir / "game" / "update" / "sorven.env") << "TITLEBAR\tE2E TEST\nSTARTUP\tstart\n[EOF]\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  void script(const std::string& source) {
    fs::path svs = dir / "start.svs";
    std::ofstream(svs) << source;
    std::string command = std::string(SVASM_EXECUTABLE) + " " + svs.string() + " -o " +
                          (dir / "game" / "update" / "start.svo").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Exit status of the runtime, with its standard error in `errors`.
  int run(const std::string& extra = "") {
    std::string command = "XDG_CONFIG_HOME=" + (dir / "config").string() + " XDG_RUNTIME_DIR=" +
                          (dir / "run").string() + " HOME=" + dir.string() + " " +
                          SORVEN_EXECUTABLE + " --headless --virtual-clock --max-ms 20000 " + extra + " " +
                          (dir / "game").string() + " 2>" + (dir / "stderr.txt").string();
    int status = std::system(command.c_str());
    std::ifstream in(dir / "stderr.txt");
    errors.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
  std::string errors;
};

// $init@GLOBAL marks a persistent variable; the entry ends through system_end only when the
// mark is there, and otherwise returns, which restarts the start object until --max-ms ends it.
constexpr const char* kInitThenEntry = R"(
.entry main
.function $init@GLOBAL
    push.i 1
    set.i.pop #booted@GLOBAL
    push.i 0
    return
main:
    line 1
    push.var #booted@GLOBAL
    jf restart
    builtin.pop system_end, 0
restart:
    push.i 0
    return
)";

TEST_F(GameRun, InitRunsBeforeTheEntryWhichEndsThroughSystemEnd) {
  script(kInitThenEntry);
  EXPECT_EQ(run(), 0) << errors;
}

TEST_F(GameRun, AnEntryThatReturnsIsStartedAgainUntilTheTimeGuard) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    push.var #runs@GLOBAL post++
    push.i 0
    return
)");
  EXPECT_EQ(run("--max-ms 50"), 3) << errors;
}

TEST_F(GameRun, MissingInitFunctionIsReported) {
  script(".entry main\nmain:\n    push.i 0\n    return\n");
  EXPECT_EQ(run(), 0);
  EXPECT_NE(errors.find("$init@GLOBAL"), std::string::npos) << errors;
}

TEST_F(GameRun, ScriptErrorCancelledEndsWithMinusOne) {
  // Development mode (the update folder set) shows the retryable box; headless answers Cancel
  // at the third identical box, and the runtime ends with -1.
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 7
    builtin.pop no_such_builtin, 0
    push.i 0
    return
)");
  EXPECT_EQ(run(), 255) << errors;
  EXPECT_NE(errors.find("START.SVO(7) : "), std::string::npos) << errors;
}

TEST_F(GameRun, MissingSettingsFileEndsAtOnce) {
  fs::remove(dir / "game" / "update" / "sorven.env");
  script(kInitThenEntry);
  EXPECT_EQ(run(), 255);
  EXPECT_NE(errors.find("起動に必要なファイルが不足しています"), std::string::npos) << errors;
}

}  // namespace
