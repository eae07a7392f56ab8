#pragma once
// Runs whole game folders with the sorven executable, headless and on the virtual clock: a
// temporary game folder, its script assembled by svasm, the run's status, standard error,
// settings and dumped screen. End-to-end tests of every subsystem share it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sorven::e2e {

namespace fs = std::filesystem;

namespace fs = std::filesystem;

// Removes the "YYMMDD_HHMM " stamp from every line that starts with one; returns how many.
inline int stripTimeStamps(std::string& text) {
  auto stamped = [](std::string_view line) {
    if (line.size() < 12 || line[6] != '_' || line[11] != ' ') return false;
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10})
      if (line[i] < '0' || line[i] > '9') return false;
    return true;
  };
  std::string out;
  int count = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string_view line(text.data() + pos, end - pos);
    if (stamped(line)) {
      line.remove_prefix(12);
      ++count;
    }
    out += line;
    pos = end;
  }
  text = out;
  return count;
}

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short folder names: fontconfig, which Qt starts, leaks at exit under a very long HOME.
    static int runs = 0;
    dir = fs::temp_directory_path() / ("sorven_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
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

  // The player's settings of a run (XDG_CONFIG_HOME/REG_GLOBAL/REG_LOCAL.ini).
  // A game that sets neither key is named by its folder.
  fs::path settingsFile() const { return dir / "config" / "SORVEN_SYSTEM" / "game.ini"; }
  std::string settingsText() const {
    std::ifstream in(settingsFile());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The screen written by --dump-screen: a bottom-up 640 x 480 32-bit BMP of B, G, R, X pixels
  // after a 54-byte header.
  fs::path screenFile() const { return dir / "screen.bmp"; }
  std::vector<uint8_t> dumpedScreen() const {
    std::ifstream in(screenFile(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // The first `channels` bytes of pixel (x, y) of a dumped screen.
  static std::vector<int> dumpedPixel(const std::vector<uint8_t>& bmp, int x, int y, int channels) {
    size_t at = 54 + (static_cast<size_t>(479 - y) * 640 + x) * 4;
    return std::vector<int>(bmp.begin() + at, bmp.begin() + at + channels);
  }

  // A run that goes on until it is ended, started beside the test; it has read its settings
  // once its lock is taken.
  pid_t startInBackground() {
    pid_t child = ::fork();
    if (child == 0) {
      setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
      setenv("HOME", dir.c_str(), 1);
      if (!std::freopen("/dev/null", "w", stderr)) ::_exit(126);
      ::execl(SORVEN_EXECUTABLE, SORVEN_EXECUTABLE, "--headless", "--virtual-clock", "--max-ms", "100000000000",
              (dir / "game").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 200 && !lockTaken(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return child;
  }
  bool lockTaken() const {
    for (const auto& entry : fs::directory_iterator(dir / "run"))
      if (entry.path().extension() == ".lock") return true;
    return false;
  }

  fs::path dir;
  std::string errors;
};

}  // namespace sorven::e2e
