// Runs whole game folders with the sorven executable, headless and on the virtual clock.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "common/sjis.h"

namespace {

namespace fs = std::filesystem;

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("sorven_e2e_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "game" / "update");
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
    std::string command = "XDG_CONFIG_HOME=" + (dir / "config").string() + " HOME=" + dir.string() + " " +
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

// The debug log of a development-mode run: a `debugout` from inside a function, then an error
// whose box is answered Retry, then the end.
TEST_F(GameRun, DebugLogHoldsDebugoutAndTheErrorWithItsLocation) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 2
    call.pop $report@GLOBAL, 0
    line 9
    builtin.pop no_such_builtin, 0
    builtin.pop system_end, 0
    push.i 0
    return
.function $report@GLOBAL
    line 5
    push.s "a"
    push.f 2.5
    push.i 1
    builtin.pop debugout, 3
    push.i 0
    return
)");
  ASSERT_EQ(run(), 0) << errors;
  fs::path log;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.path().filename() == "debugout.log") log = entry.path();
  ASSERT_FALSE(log.empty()) << errors;
  std::ifstream in(log, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // The key is CRC-32("$no_such_builtin@SORVEN_INTER"). Each entry starts with the local time as YYMMDD_HHMM and a blank.
  std::regex stamp("(^|\n)[0-9]{6}_[0-9]{4} ");
  std::string plain = std::regex_replace(text, stamp, "$1");
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), stamp), std::sregex_iterator()), 2) << text;
  std::string error = sorven::sjis::fromUtf8("START.SVO(9) : 組み込み関数[8C75D946]は定義されていません");
  EXPECT_EQ(plain, "1 2.500000 a \nstart.svs(5)\nstart.svs(2)\n-------------------\n" + error + "\n");
}

// A worker thread marks a global after its wait; the main thread, waiting longer, ends the run
// only when the mark is there (otherwise it returns and the time guard ends the run with 3).
TEST_F(GameRun, ThreadsAndWaitsRunOnTheScriptClock) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    push.i 0x02CED9CD          ; CRC-32("$worker@GLOBAL")
    builtin.pop thread_begin, 1
    push.i 40
    builtin.pop wait, 1
    push.var @done@GLOBAL
    jf fail
    builtin.pop system_end, 0
fail:
    push.i 0
    return
.function $worker@GLOBAL
    push.i 20
    builtin.pop wait, 1
    push.i 1
    set.i.pop @done@GLOBAL
    push.i 0
    return
)");
  EXPECT_EQ(run("--max-ms 2000"), 0) << errors;
}

TEST_F(GameRun, MissingSettingsFileEndsAtOnce) {
  fs::remove(dir / "game" / "update" / "sorven.env");
  script(kInitThenEntry);
  EXPECT_EQ(run(), 255);
  EXPECT_NE(errors.find("起動に必要なファイルが不足しています"), std::string::npos) << errors;
}

}  // namespace
