// svdebug drives a headless run through the debugger link; a socket from anyone but the
// process that started the runtime is refused.

#include <sys/socket.h>
#include <sys/wait.h>

#include "game_run.h"

namespace {

using namespace sorven::e2e;

// main (depth 0) calls helper (depth 1), which calls inner (depth 2).
constexpr const char* kCalls = R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 1
    push.i 5
    set.i.pop @count@GLOBAL
    line 2
    push.s "こんにちは"
    set.s.pop @greeting$@GLOBAL
    line 3
    push.i 7
    call.pop $helper@GLOBAL, 1
    line 4
    push.i 9
    set.i.pop @count@GLOBAL
    line 5
    push.i 7
    call.pop $helper@GLOBAL, 1
    line 6
    builtin.pop system_end, 0
.function $helper@GLOBAL
    params int
    locals int
    line 10
    push.var arg 1
    push.i 2
    mul.i
    set.i.pop local 0
    line 11
    call.pop $inner@GLOBAL, 0
    line 12
    push.i 0
    return
.function $inner@GLOBAL
    line 20
    push.i 0
    return
)";

class Debugger : public GameRun {
 protected:
  // svdebug's exit status (the runtime's), with its transcript in `transcript`.
  int debug(const std::string& commands, const std::string& options = "") {
    std::ofstream(dir / "commands.txt") << commands;
    std::string command = "XDG_CONFIG_HOME=" + (dir / "config").string() + " XDG_RUNTIME_DIR=" + (dir / "run").string() +
                          " HOME=" + dir.string() + " " + SVDEBUG_EXECUTABLE + " --runtime " + SORVEN_EXECUTABLE +
                          " -x " + (dir / "commands.txt").string() + " " + options + " " + (dir / "game").string() +
                          " -- --headless --virtual-clock --max-ms 20000 >" + (dir / "transcript.txt").string() +
                          " 2>" + (dir / "stderr.txt").string();
    int status = std::system(command.c_str());
    transcript = readText(dir / "transcript.txt");
    errors = readText(dir / "stderr.txt");
    // The first line names the runtime's process, which differs from run to run.
    if (transcript.starts_with("connected to the runtime (process "))
      transcript.replace(0, transcript.find('\n'), "connected");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string transcript;
};

TEST_F(Debugger, BreaksStepsOverIntoAndOutAndReadsVariables) {
  script(kCalls);
  int status = debug(
      "print @count\n"
      "continue\n"            // to the breakpoint of the command line
      "print @count\n"
      "print @greeting$\n"
      "next\n"                // over helper's lines at depths 1 and 2
      "break start 11\n"
      "next\n"
      "step\n"                // into helper
      "local -2\n"            // its argument
      "next\n"
      "local 0\n"
      "step\n"                // into inner
      "finish\n"              // out to helper, past the rest of inner
      "finish\n"              // out to main
      "print @nothing\n"
      "continue\n",
      "-b start:3");
  EXPECT_EQ(status, 0) << transcript << errors;
  EXPECT_EQ(transcript,
            "connected\n"
            "breakpoint at START.SVO(3)\n"
            "stopped at START.SVO(1)\n"
            "(svdebug) print @count\n"
            "@count@GLOBAL: no such variable\n"
            "(svdebug) continue\n"
            "stopped at START.SVO(3)\n"
            "(svdebug) print @count\n"
            "@count@GLOBAL = 5\n"
            "(svdebug) print @greeting$\n"
            "@greeting$@GLOBAL = \"こんにちは\"\n"
            "(svdebug) next\n"
            "stopped at START.SVO(4)\n"
            "(svdebug) break start 11\n"
            "breakpoint at START.SVO(11)\n"
            "(svdebug) next\n"
            "stopped at START.SVO(5)\n"
            "(svdebug) step\n"
            "stopped at START.SVO(10)\n"
            "(svdebug) local -2\n"
            "local -2 = 7\n"
            "(svdebug) next\n"
            "stopped at START.SVO(11)\n"
            "(svdebug) local 0\n"
            "local 0 = 14\n"
            "(svdebug) step\n"
            "stopped at START.SVO(20)\n"
            "(svdebug) finish\n"
            "stopped at START.SVO(12)\n"
            "(svdebug) finish\n"
            "stopped at START.SVO(6)\n"
            "(svdebug) print @nothing\n"
            "@nothing@GLOBAL: no such variable\n"
            "(svdebug) continue\n"
            "the runtime is ending\n"
            "the runtime ended with status 0\n");
}

TEST_F(Debugger, TheEndOfTheCommandsQuitsTheGame) {
  script(kCalls);
  EXPECT_EQ(debug("next\n"), 0) << transcript << errors;
  EXPECT_NE(transcript.find("stopped at START.SVO(2)\n(svdebug) quit\nthe runtime is ending\n"), std::string::npos)
      << transcript;
}

// The runtime is started by a process that did not make the socket: its parent did.
TEST_F(Debugger, ASocketFromAnotherProcessIsRefusedAndTheGameRunsWithoutIt) {
  script(kCalls);
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  pid_t starter = ::fork();
  if (starter == 0) {
    ::close(ends[0]);
    pid_t runtime = ::fork();
    if (runtime == 0) {
      setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
      setenv("HOME", dir.c_str(), 1);
      if (!std::freopen((dir / "stderr.txt").c_str(), "w", stderr)) ::_exit(126);
      std::string link = "/DEBUG:" + std::to_string(ends[1]);
      ::execl(SORVEN_EXECUTABLE, SORVEN_EXECUTABLE, "--headless", "--virtual-clock", "--max-ms", "20000",
              link.c_str(), (dir / "game").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(runtime, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  }
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(starter, &status, 0), starter);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  char byte;
  EXPECT_EQ(::read(ends[0], &byte, 1), 0) << "nothing was sent on a refused link";
  ::close(ends[0]);
  errors = readText(dir / "stderr.txt");
  EXPECT_NE(errors.find("refused, running without the debugger: the socket's peer is not the process that started "
                        "the runtime"),
            std::string::npos)
      << errors;
}

TEST_F(Debugger, DebugZeroIsNoLinkAndADescriptorThatIsNotOpenIsRefused) {
  script(kCalls);
  EXPECT_EQ(run("/DEBUG:0"), 0) << errors;
  EXPECT_EQ(errors.find("/DEBUG"), std::string::npos) << errors;
  EXPECT_EQ(run("/DEBUG:999"), 0) << errors;
  EXPECT_NE(errors.find("/DEBUG:999 refused, running without the debugger: descriptor 999 is not open"),
            std::string::npos)
      << errors;
}

}  // namespace
