// The editor jump of a script error: the configured editor is started with the source file and
// the line as arguments of their own, in a game folder whose name holds blanks and quotes.

#include <sys/wait.h>

#include "game_run.h"

namespace {

using namespace sorven::e2e;

class EditorJump : public GameRun {
 protected:
  // The game lives in a folder whose name a shell line would split; the runtime is started
  // without one. Returns the exit status.
  int runAwkwardGame() {
    pid_t child = ::fork();
    if (child == 0) {
      setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
      setenv("HOME", dir.c_str(), 1);
      if (!std::freopen((dir / "stderr.txt").c_str(), "w", stderr)) ::_exit(126);
      ::execl(SORVEN_EXECUTABLE, SORVEN_EXECUTABLE, "--headless", "--virtual-clock", "--max-ms", "20000",
              game().c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path game() const { return dir / "the \"quoted\" game's folder"; }
  void writeSettings(const std::string& values) {
    fs::create_directories(dir / "config" / "EDTEST");
    std::ofstream(dir / "config" / "EDTEST" / "RUN.ini") << "[General]\n" << values;
  }
  // Each argument the stand-in editor got, one a line, for every start.
  std::string recorded() const {
    // The editor runs on its own: give it a moment to write.
    for (int i = 0; i < 200 && !fs::exists(dir / "done"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir / "arguments.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// A development-mode error at line 7 of start, answered Retry twice and then Cancel.
constexpr const char* kErrorAtLineSeven = R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 7
    builtin.pop no_such_builtin, 0
    push.i 0
    return
)";

TEST_F(EditorJump, AScriptErrorOpensItsLineInTheConfiguredEditor) {
  script(kErrorAtLineSeven);
  fs::rename(dir / "game", game());
  std::ofstream(game() / "update" / "sorven.env") << "TITLEBAR\tEDITOR\nREG_GLOBAL\tEDTEST\nREG_LOCAL\tRUN\n[EOF]\n";
  std::ofstream(game() / "Start.txt") << "; the source\n";
  fs::path editor = dir / "editor.sh";
  std::ofstream(editor) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << (dir / "arguments.txt").string()
                        << "'\ntouch '" << (dir / "done").string() << "'\n";
  fs::permissions(editor, fs::perms::owner_all);
  writeSettings("Editor=" + editor.string() + " -n %line% %fn%\n");

  EXPECT_EQ(runAwkwardGame(), 255);
  std::string once = "-n\n7\n" + (game() / "Start.txt").string() + "\n";
  std::string arguments = recorded();
  EXPECT_EQ(arguments.substr(0, once.size()), once) << arguments;

  // Switched off, the error opens nothing.
  fs::remove(dir / "arguments.txt");
  fs::remove(dir / "done");
  writeSettings("Editor=" + editor.string() + " -n %line% %fn%\nAutoOpenErrorLine=0\n");
  EXPECT_EQ(runAwkwardGame(), 255);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(dir / "arguments.txt"));
}

}  // namespace
