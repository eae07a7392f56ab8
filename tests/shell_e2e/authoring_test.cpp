// docs/authoring.md, as an author follows it: every `sh` block of the page runs in a fresh
// folder with the built tools on the PATH, and what the page says they print is checked.

#include <sys/wait.h>

#include "game_run.h"

namespace {

using namespace sorven::e2e;

// The commands of every ```sh block of a Markdown page, in order.
std::vector<std::string> shellBlocks(const fs::path& page) {
  std::ifstream in(page);
  std::vector<std::string> blocks;
  std::string line, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line == "```sh") {
      inside = true;
      block.clear();
    } else if (inside && line == "```") {
      inside = false;
      blocks.push_back(block);
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}

TEST_F(GameRun, TheAuthoringWalkThroughRunsAsWritten) {
  std::vector<std::string> blocks = shellBlocks(fs::path(SORVEN_SOURCE_DIR) / "docs" / "authoring.md");
  ASSERT_GE(blocks.size(), 5u);
  fs::path work = dir / "author";
  fs::create_directories(work);
  std::string path;
  for (const char* tool : {SORVEN_EXECUTABLE, SVASM_EXECUTABLE, SVARC_EXECUTABLE, SVDEBUG_EXECUTABLE})
    path += fs::path(tool).parent_path().string() + ":";
  std::string output;
  for (size_t i = 0; i < blocks.size(); ++i) {
    fs::path script = dir / ("block" + std::to_string(i) + ".sh");
    std::ofstream(script) << "set -e\n" << blocks[i];
    // A window on Qt's offscreen platform, and no sound device.
    std::string command = "cd '" + work.string() + "' && PATH='" + path + "'\"$PATH\" QT_QPA_PLATFORM=offscreen " +
                          "SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME='" + (dir / "config").string() +
                          "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' HOME='" + dir.string() + "' bash '" +
                          script.string() + "' >'" + (dir / "out.txt").string() + "' 2>&1";
    int status = std::system(command.c_str());
    std::ifstream in(dir / "out.txt");
    std::string said(std::istreambuf_iterator<char>(in), {});
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "block " << i << ":\n" << blocks[i] << said;
    output += said;
  }
  EXPECT_TRUE(fs::exists(work / "shot.bmp"));
  for (const char* said : {"mode: development", "local 0 = 3", "@score@GLOBAL = 3", "stopped at START.SVO(3)",
                           "mode: distribution", "the game can start"})
    EXPECT_NE(output.find(said), std::string::npos) << said << "\n" << output;
}

}  // namespace
