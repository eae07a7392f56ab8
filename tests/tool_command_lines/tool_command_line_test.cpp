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

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `command` through the shell in `folder`, with a headless Qt.
Outcome runIn(const fs::path& folder, const std::string& command) {
  std::string line = "cd '" + folder.string() + "' && QT_QPA_PLATFORM=offscreen " + command + " >out.txt 2>err.txt";
  int status = std::system(line.c_str());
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
    EXPECT_EQ(outcome.status, 1) << command << "\n" << outcome.err;
    EXPECT_EQ(outcome.err.rfind(prefix, 0), 0u) << command << "\n" << outcome.err;
  }
  // A names file that is a folder: the object must exist for the names to be read.
  ASSERT_EQ(runIn(folder.path, svasm + " " + SORVEN_SOURCE_DIR "/examples/demo/update/start.svs -o demo.svo").status, 0);
  Outcome names = runIn(folder.path, svasm + " --disassemble demo.svo --names DIR");
  EXPECT_EQ(names.status, 1) << names.err;
  EXPECT_EQ(names.err.rfind("svasm: ", 0), 0u) << names.err;
}

}  // namespace
