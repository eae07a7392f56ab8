// The executables as a user meets them: what they print and how they end for inputs that are
// wrong in the ways people get them wrong.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Status stays -1 unless the shell itself exits, so no expected exit status can match it by
// accident.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Binary mode keeps the bytes as the tool wrote them. A file that cannot be opened reads as an
// empty string, so a missing output file shows up as a failed comparison, not as an exception.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `command` through the shell in `folder`, with a headless Qt.
Outcome runIn(const fs::path& folder, const std::string& command) {
  // The `cd` makes the relative names in `command` resolve inside `folder`, and out.txt and
  // err.txt land there too. Each run overwrites both files, which is why their text is copied into
  // the Outcome. The folder's path stands in single quotes and must not contain one itself.
  std::string line = "cd '" + folder.string() + "' && QT_QPA_PLATFORM=offscreen " + command + " >out.txt 2>err.txt";
  int status = std::system(line.c_str());
  // std::system returns a wait status, not an exit code: on Linux, exit 1 arrives as 256 and
  // WEXITSTATUS turns it back into 1. A tool killed by a signal is normally reported by the shell
  // as 128 plus the signal, so an abort shows as 134 and still fails a check for 1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(folder / "out.txt"), slurp(folder / "err.txt")};
}

struct FolderCase {
  const char* command;  // "DIR" stands for a folder where a file is expected
  const char* tool;
};

// A folder given as a file is an error with the tool's own prefix and exit 1, never an abort.
TEST(ToolCommandLines, AFolderWhereAFileBelongsIsAClearError) {
  sorven::testing::TempFolder folder;
  fs::create_directories(folder.path / "DIR");
  const std::string svasm = SVASM_EXECUTABLE, svpic = SVPIC_EXECUTABLE, svarc = SVARC_EXECUTABLE;
  // The name DIR is relative, which works because runIn changes into the folder that holds it. The
  // prefix is listed with each command since three different tools are run.
  const std::pair<std::string, std::string> cases[] = {
      {svasm + " DIR -o out.svo", "svasm: "},
      {svasm + " --disassemble DIR", "svasm: "},
      {svasm + " /f /t /d /txt /sDIR", "svasm: "},
      {svpic + " from-png DIR out.rct", "svpic: "},
      {svarc + " unpack DIR out", "svarc: "},
      {svarc + " list DIR", "svarc: "},
  };
  for (const auto& [command, prefix] : cases) {
    Outcome outcome = runIn(folder.path, command);
    // Exit 1 is for input that cannot be used. The tests further down expect 2 when the command
    // line itself is wrong, so the two must not be mixed up.
    EXPECT_EQ(outcome.status, 1) << command << "\n" << outcome.err;
    // rfind with position 0 can match only at the very start, so 0 means "begins with the prefix"
    // and a prefix later in the text gives npos.
    EXPECT_EQ(outcome.err.rfind(prefix, 0), 0u) << command << "\n" << outcome.err;
  }
  // A names file that is a folder: the object must exist for the names to be read.
  ASSERT_EQ(runIn(folder.path, svasm + " " + SORVEN_SOURCE_DIR "/examples/demo/update/start.svs -o demo.svo").status, 0);
  Outcome names = runIn(folder.path, svasm + " --disassemble demo.svo --names DIR");
  EXPECT_EQ(names.status, 1) << names.err;
  EXPECT_EQ(names.err.rfind("svasm: ", 0), 0u) << names.err;
}

}  // namespace

namespace {

// Commands run after a change of folder, so this path must not be relative to the folder the test
// was started in.
const std::string kSorven = SORVEN_EXECUTABLE;

// A game folder for the runtime: settings and a start object with $init@GLOBAL whose entry
// runs `main` (by default, ends at once).
void writeGame(const fs::path& game, const std::string& settings,
               const std::string& main = "    builtin.pop system_end, 0\n    push.i 0\n    return\n") {
  // Makes the game folder and its update folder in one call, so callers may pass a path that does
  // not exist yet.
  fs::create_directories(game / "update");
  // The unnamed stream is destroyed at the end of the statement, which closes the file. The
  // settings and the source below are therefore complete on disk before the assembler starts.
  std::ofstream(game / "update" / "sorven.env") << settings;
  // `main` is pasted directly after the label, so it must be whole lines of assembly, each ended
  // by a newline. It may begin with a label of its own, as the endless loop further down does.
  std::ofstream(game / "start.s") << ".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n" << main;
  std::string assemble = std::string(SVASM_EXECUTABLE) + " " + (game / "start.s").string() + " -o " +
                         (game / "update" / "start.svo").string();
  // ASSERT_EQ needs a function that returns void, and on failure it leaves only this helper, not
  // the calling test. The paths are not quoted here, so they must contain no blanks.
  ASSERT_EQ(std::system(assemble.c_str()), 0);
  // With the source gone, the folder holds just the settings and the object when a test starts the
  // runtime on it.
  fs::remove(game / "start.s");
}

// The runtime's own command line: what is wrong is named, and nothing starts.
TEST(ToolCommandLines, TheRuntimeNamesWhatIsWrongOnItsCommandLine) {
  sorven::testing::TempFolder folder;
  struct Case {
    std::string arguments;
    int status;
    const char* said;  // on standard error, or on standard output for status 0
  };
  // None of the game folders named here is created, so each refusal has to come from the arguments
  // alone. "-5" must be taken as the value of --max-ms and not as an unknown option, and "10s"
  // must be refused whole and not read as 10.
  const Case cases[] = {
      {"--frobnicate", 2, "sorven: unknown option '--frobnicate'"},
      {"-x", 2, "sorven: unknown option '-x'"},
      {"--max-ms", 2, "sorven: --max-ms needs a value"},
      {"--max-ms -5 game", 2, "sorven: --max-ms takes a number of milliseconds, not '-5'"},
      {"--max-ms 10s game", 2, "not '10s'"},
      {"--answer maybe game", 2, "sorven: --answer takes yes or no, not 'maybe'"},
      {"a b", 2, "one game folder only"},
      {"-h", 0, "usage: sorven"},
      {"--help", 0, "usage: sorven"},
      {"--version", 0, "sorven 0.1.0"},
  };
  for (const Case& c : cases) {
    Outcome outcome = runIn(folder.path, kSorven + " " + c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << outcome.err;
    // Help and version text go to standard output and complaints to standard error, so the
    // expected status also decides which stream is searched.
    const std::string& text = c.status == 0 ? outcome.out : outcome.err;
    EXPECT_NE(text.find(c.said), std::string::npos) << c.arguments << "\n" << text;
  }
}

// The debugger's command line: what is wrong is named; a runtime that cannot start says so.
TEST(ToolCommandLines, SvdebugNamesWhatIsWrongOnItsCommandLine) {
  sorven::testing::TempFolder folder;
  const std::string svdebug = SVDEBUG_EXECUTABLE;
  struct Case {
    std::string arguments;
    int status;
    const char* said;  // on standard error, or on standard output for status 0
  };
  // "start" lacks the colon and "start:x" has no number after it; both must be refused. Status 127
  // is what shells return for a command they cannot start, and here it sets a missing runtime
  // apart from a wrong argument, which gives 2.
  const Case cases[] = {
      {"--frobnicate game", 2, "svdebug: unknown option '--frobnicate'"},
      {"", 2, "svdebug: which game folder?"},
      {"-b start game", 2, "svdebug: --break takes OBJECT:LINE, such as start:12, not 'start'"},
      {"-b start:x game", 2, "not 'start:x'"},
      {"-x no_such_file game", 2, "svdebug: cannot read no_such_file: No such file or directory"},
      {"--runtime ./no_such_runtime game", 127, "svdebug: cannot start ./no_such_runtime"},
      {"--help", 0, "usage: svdebug"},
      {"--version", 0, "svdebug 0.1.0"},
  };
  for (const Case& c : cases) {
    // With /dev/null as its input, a debugger that gets as far as reading commands meets the end
    // of input at once and does not wait for a terminal.
    Outcome outcome = runIn(folder.path, svdebug + " " + c.arguments + " </dev/null");
    EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << outcome.err;
    const std::string& text = c.status == 0 ? outcome.out : outcome.err;
    EXPECT_NE(text.find(c.said), std::string::npos) << c.arguments << "\n" << text;
  }
}

// A headless run of the game folder "game" in `folder`, with its own settings and lock places.
Outcome runHeadless(const fs::path& folder, const std::string& options) {
  // runIn puts its own assignment in front of this text, and the shell takes the whole row of
  // assignments as the environment of the one command that follows. They must stay before the
  // program's name.
  std::string environment = "XDG_CONFIG_HOME=config XDG_RUNTIME_DIR=" + folder.string() + " ";
  // The folder name comes last, so an option that takes a value must bring it along, as in
  // "--max-ms 100".
  return runIn(folder, environment + kSorven + " --headless --virtual-clock " + options + " game");
}

TEST(ToolCommandLines, WithoutADisplayTheRuntimeSuggestsHeadless) {
  sorven::testing::TempFolder folder;
  writeGame(folder.path / "game", "TITLEBAR\tNO DISPLAY\n[EOF]\n");
  // env -u removes the display variables and the Qt platform of whatever session runs the tests,
  // so a desktop and a build machine give the same result.
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + kSorven + " game";
  std::string line = "cd '" + folder.path.string() + "' && " + command + " >out.txt 2>err.txt";
  int status = std::system(line.c_str());
  // WEXITSTATUS has a meaning only for a process that exited, so this has to be settled before the
  // next check.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::string err = slurp(folder.path / "err.txt");
  EXPECT_NE(err.find("sorven: no display"), std::string::npos) << err;
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
}

// A relative --dump-screen path is where the user typed it, and a failed dump is a failed run.
TEST(ToolCommandLines, DumpScreenPathsAreRelativeToWhereTheyWereTyped) {
  sorven::testing::TempFolder folder;
  writeGame(folder.path / "game", "TITLEBAR\tDUMP\nREG_GLOBAL\tDUMPTEST\n[EOF]\n");
  Outcome written = runHeadless(folder.path, "--dump-screen shot.bmp");
  EXPECT_EQ(written.status, 0) << written.err;
  // The picture must be beside the game folder, where the command was typed, and not inside it.
  EXPECT_TRUE(fs::exists(folder.path / "shot.bmp"));
  // The folder no/such does not exist. The same game has just ended with 0, so the 1 expected here
  // can come only from the dump.
  Outcome failed = runHeadless(folder.path, "--dump-screen no/such/shot.bmp");
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_NE(failed.err.find("sorven: cannot write the screen to"), std::string::npos) << failed.err;
}

// --max-ms ends a script that never waits, on the virtual clock too.
TEST(ToolCommandLines, MaxMsEndsAScriptThatNeverWaits) {
  sorven::testing::TempFolder folder;
  writeGame(folder.path / "game", "TITLEBAR\tLOOP\nREG_GLOBAL\tLOOPTEST\n[EOF]\n", "spin:\n    jmp spin\n");
  // runIn waits without a limit of its own, so if --max-ms did not work, this test would hang, not
  // fail.
  Outcome outcome = runHeadless(folder.path, "--max-ms 100");
  // Status 3 tells a run ended by the time limit from a normal end (0), a failure (1) and a wrong
  // command line (2).
  EXPECT_EQ(outcome.status, 3) << outcome.err;
  EXPECT_NE(outcome.err.find("--max-ms 100 passed"), std::string::npos) << outcome.err;
}

TEST(ToolCommandLines, CheckTellsWhatTheGameHoldsAndWhetherItCanStart) {
  sorven::testing::TempFolder folder;
  fs::path game = folder.path / "game";
  // NOSUCHKEY is the one key that the check must list. The text expected below has a newline
  // directly after it, so naming CLIENT_WIDTH behind it would fail. An unknown key does not stop
  // the game from starting.
  writeGame(game, "TITLEBAR\tCHECKED\nNOSUCHKEY\t1\nCLIENT_WIDTH\t800\n[EOF]\n");
  fs::create_directories(game / "Data");
  std::ofstream(game / "Data" / "a.txt") << "a";
  Outcome good = runIn(folder.path, "env -u DISPLAY -u WAYLAND_DISPLAY " + kSorven + " --check game");
  EXPECT_EQ(good.status, 0) << good.out << good.err;
  for (const char* said : {"mode: development", "update", "folder", "Data", "settings file: sorven.env",
                           "keys the runtime does not know: NOSUCHKEY\n", "start object: start.svo in ",
                           "player settings: $XDG_CONFIG_HOME/SORVEN_SYSTEM/game.ini", "the game can start"})
    EXPECT_NE(good.out.find(said), std::string::npos) << said << "\n" << good.out;

  // From here one file more is taken away before each run: first the start object with the
  // settings still present, then the settings as well.
  fs::remove(game / "update" / "start.svo");
  Outcome noStart = runIn(folder.path, kSorven + " --check game");
  EXPECT_EQ(noStart.status, 1) << noStart.out;
  EXPECT_NE(noStart.out.find("missing: start.svo"), std::string::npos) << noStart.out;

  fs::remove(game / "update" / "sorven.env");
  Outcome noSettings = runIn(folder.path, kSorven + " --check game");
  EXPECT_EQ(noSettings.status, 1) << noSettings.out;
  EXPECT_NE(noSettings.out.find("missing: sorven.env"), std::string::npos) << noSettings.out;
}

}  // namespace

namespace {

const std::string kSvpic = SVPIC_EXECUTABLE;
// The trailing slash lets a file name be appended directly.
const std::string kPictures = SORVEN_SOURCE_DIR "/tests/graphics/pictures/data/";

void patchLe32(const fs::path& file, size_t offset, uint32_t value) {
  // Opening for both reading and writing keeps the content and overwrites in place; writing alone
  // would empty the file first.
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(std::streamoff(offset));
  // Lowest byte first, whatever the host's own order: 70000 is 0x00011170 and is written as 70 11
  // 01 00.
  for (int i = 0; i < 4; ++i) io.put(static_cast<char>(value >> (8 * i)));
}

// The picture tool tells what its decoders pass over in silence.
TEST(ToolCommandLines, SvpicRefusesWrongKeysAndWarnsOfShortPictures) {
  sorven::testing::TempFolder folder;
  ASSERT_EQ(runIn(folder.path, kSvpic + " to-png " + kPictures + "rgb24.bmp a.png").status, 0);
  ASSERT_EQ(runIn(folder.path, kSvpic + " from-png a.png k.rct --scramble --key right").status, 0);
  const std::pair<std::string, std::string> refused[] = {
      {"to-png k.rct out.png", "svpic: k.rct is scrambled and the key is missing"},
      {"to-png k.rct out.png --key wrong", "svpic: k.rct is scrambled and the key is wrong"},
      {"to-png missing.rct out.png", "svpic: cannot open missing.rct: No such file or directory"},
  };
  for (const auto& [arguments, said] : refused) {
    Outcome outcome = runIn(folder.path, kSvpic + " " + arguments);
    EXPECT_EQ(outcome.status, 1) << arguments;
    EXPECT_EQ(outcome.err.rfind(said, 0), 0u) << arguments << "\n" << outcome.err;
    // A refusal must leave no output behind. The run with the right key writes this same out.png,
    // so it has to come after the loop.
    EXPECT_FALSE(fs::exists(folder.path / "out.png")) << arguments;
  }
  EXPECT_EQ(runIn(folder.path, kSvpic + " to-png k.rct out.png --key right").status, 0);

  ASSERT_EQ(runIn(folder.path, kSvpic + " from-png a.png short.rct").status, 0);
  // Cutting eight bytes off the end leaves the header whole. Such a picture is still converted,
  // with status 0 and a warning, unlike the refusals above.
  fs::resize_file(folder.path / "short.rct", fs::file_size(folder.path / "short.rct") - 8);
  Outcome shortened = runIn(folder.path, kSvpic + " to-png short.rct short.png");
  EXPECT_EQ(shortened.status, 0) << shortened.err;
  EXPECT_NE(shortened.err.find("svpic: warning: short.rct is truncated"), std::string::npos) << shortened.err;

  fs::copy_file(folder.path / "short.rct", folder.path / "huge.rct");
  patchLe32(folder.path / "huge.rct", 8, 70000);  // the width word of the header
  Outcome huge = runIn(folder.path, kSvpic + " to-png huge.rct huge.png");
  EXPECT_EQ(huge.status, 1);
  EXPECT_NE(huge.err.find("huge.rct is 70000 x "), std::string::npos) << huge.err;
}

TEST(ToolCommandLines, SvpicWritesTheAlphaMapOfATransparentPng) {
  sorven::testing::TempFolder folder;
  Outcome outcome = runIn(folder.path, kSvpic + " from-png " + kPictures + "grey_trns.png t.rct");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::string map = slurp(folder.path / "t_.rc8");
  // slurp gives an empty string for a missing file, and substr(4, 4) would throw on that, so the
  // size is asserted first.
  ASSERT_GE(map.size(), 788u) << outcome.err;
  EXPECT_EQ(map.substr(4, 4), "8_00");
  EXPECT_NE(outcome.err.find("t_.rc8"), std::string::npos) << outcome.err;
}

// Every tool: help on standard output, a version, and mistakes named with the tool's prefix.
TEST(ToolCommandLines, EveryToolHelpsAndNamesUnknownCommands) {
  sorven::testing::TempFolder folder;
  for (const std::string tool : {"svasm", "svarc", "svpic", "sorven"}) {
    std::string path = tool == "svasm" ? SVASM_EXECUTABLE : tool == "svarc" ? SVARC_EXECUTABLE
                     : tool == "svpic" ? SVPIC_EXECUTABLE : SORVEN_EXECUTABLE;
    for (const char* help : {"--help", "-h"}) {
      Outcome outcome = runIn(folder.path, path + " " + help);
      EXPECT_EQ(outcome.status, 0) << tool << help;
      EXPECT_EQ(outcome.out.rfind("usage: " + tool, 0), 0u) << tool << help << "\n" << outcome.out;
    }
    Outcome version = runIn(folder.path, path + " --version");
    EXPECT_EQ(version.status, 0) << tool;
    // The whole output is compared, so a new version number must be changed here and in the two
    // tables above.
    EXPECT_EQ(version.out, tool + " 0.1.0\n");
    Outcome unknown = runIn(folder.path, path + " --frobnicate");
    EXPECT_EQ(unknown.status, 2) << tool;
    EXPECT_EQ(unknown.err.rfind(tool + ": ", 0), 0u) << tool << "\n" << unknown.err;
    EXPECT_NE(unknown.err.find("--frobnicate"), std::string::npos) << tool << "\n" << unknown.err;
  }
  // Here `path` holds a complete command line: the first word after the tool is a command it does
  // not have.
  for (const std::string& path : {std::string(SVARC_EXECUTABLE) + " pak a b", std::string(SVPIC_EXECUTABLE) + " to-jpg a b"}) {
    Outcome outcome = runIn(folder.path, path);
    EXPECT_EQ(outcome.status, 2) << path;
    EXPECT_NE(outcome.err.find("unknown command"), std::string::npos) << path << "\n" << outcome.err;
  }
}

}  // namespace
