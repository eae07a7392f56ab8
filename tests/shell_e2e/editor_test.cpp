// The editor jump of a script error and of F11: the configured editor is started with the
// source file and the line as arguments of their own, in a game folder whose name holds blanks
// and quotes; the letter key C copies the script trace.

#include <sys/wait.h>

#include "game_run.h"

#include "common/sjis.h"

namespace {

using namespace sorven::e2e;

class EditorJump : public GameRun {
 protected:
  // The game lives in a folder whose name a shell line would split; the runtime is started
  // without one. Returns the exit status.
  int runAwkwardGame(const std::string& input = "") {
    pid_t child = ::fork();
    if (child == 0) {
      setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
      setenv("HOME", dir.c_str(), 1);
      if (!std::freopen((dir / "stderr.txt").c_str(), "w", stderr)) ::_exit(126);
      std::vector<std::string> args{SORVEN_EXECUTABLE, "--headless", "--virtual-clock", "--max-ms", "20000"};
      if (!input.empty()) {
        std::ofstream(dir / "input.txt") << input;
        args.insert(args.end(), {"--input", (dir / "input.txt").string()});
      }
      args.push_back(game().string());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(SORVEN_EXECUTABLE, argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path game() const { return dir / "the \"quoted\" game's folder"; }
  // The game of `source` in the awkward folder, with its settings and a stand-in editor.
  void awkwardGame(const std::string& source) {
    script(source);
    fs::rename(dir / "game", game());
    std::ofstream(game() / "update" / "sorven.env") << "TITLEBAR\tEDITOR\nREG_GLOBAL\tEDTEST\nREG_LOCAL\tRUN\n[EOF]\n";
    std::ofstream(game() / "Start.txt") << "; the source\n";
    std::ofstream(editor()) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                            << (dir / "arguments.txt").string() << "'\ntouch '" << (dir / "done").string() << "'\n";
    fs::permissions(editor(), fs::perms::owner_all);
  }
  fs::path editor() const { return dir / "editor.sh"; }
  void writeSettings(const std::string& values) {
    fs::create_directories(dir / "config" / "EDTEST");
    std::ofstream(dir / "config" / "EDTEST" / "RUN.ini") << "[General]\n" << values;
  }
  std::string readErrors() const {
    std::ifstream in(dir / "stderr.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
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
  awkwardGame(kErrorAtLineSeven);
  writeSettings("Editor=" + editor().string() + " -n %line% %fn%\n");

  EXPECT_EQ(runAwkwardGame(), 255);
  std::string once = "-n\n7\n" + (game() / "Start.txt").string() + "\n";
  std::string arguments = recorded();
  EXPECT_EQ(arguments.substr(0, once.size()), once) << arguments;

  // Switched off, the error opens nothing.
  fs::remove(dir / "arguments.txt");
  fs::remove(dir / "done");
  writeSettings("Editor=" + editor().string() + " -n %line% %fn%\nAutoOpenErrorLine=0\n");
  EXPECT_EQ(runAwkwardGame(), 255);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(dir / "arguments.txt"));
}

// A message begun at line 5 and never shown; the keys C and F11 while the script waits at line
// 6; then the clipboard into the debug log.
TEST_F(EditorJump, KeyCCopiesTheTraceAndF11OpensTheCurrentLineBeforeAnyMessageIsShown) {
  awkwardGame(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 5
    textctl "w"
    text "台詞"
    line 6
    push.i 500
    builtin.pop wait, 1
    builtin clipboard_get$, 0
    builtin.pop debugout, 1
    builtin.pop system_end, 0
)");
  writeSettings("Editor=" + editor().string() + " -n %line% %fn%\n");
  EXPECT_EQ(runAwkwardGame("100 key-down 67\n110 key-up 67\n120 key-down 122\n130 key-up 122\n"), 0) << readErrors();
  EXPECT_EQ(recorded(), "-n\n6\n" + (game() / "Start.txt").string() + "\n");
  std::ifstream in(game() / "debugout.log", std::ios::binary);
  std::string log = sorven::sjis::toUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_NE(log.find("START.svs(5)\n台詞\r\n\r\n"), std::string::npos) << log;
}

// drag_accept_files from a real script: 0, and a headless window that takes drops runs on.
TEST_F(GameRun, DragAcceptFilesAnswersZero) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 1
    push.i 2
    builtin drag_accept_files, 1
    jf fine
    builtin.pop no_such_builtin, 0
fine:
    push.i 0
    builtin.pop drag_accept_files, 1
    builtin.pop system_end, 0
)");
  EXPECT_EQ(run(), 0) << errors;
}

}  // namespace
