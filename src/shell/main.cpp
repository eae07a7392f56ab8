// sorven [options] [GAMEDIR]: runs the game in GAMEDIR (default: the current folder).

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "shell/command_line.h"
#include "shell/game_check.h"
#include "shell/runtime.h"

namespace {

// Without a display Qt aborts with a message about platform plugins; say it plainly instead.
bool displayMissing(const sorven::shell::RuntimeOptions& options) {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as not set.
    return value && *value;
  };
  // A value in QT_QPA_PLATFORM is enough, since it can name a Qt platform that needs no display.
  return !options.headless && !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code ec;
  // Taken before the `chdir` below, so the parser still gets the folder the command was typed in.
  std::filesystem::path typedIn = std::filesystem::current_path(ec);
  sorven::shell::CommandLine line =
      sorven::shell::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), typedIn, stdout, stderr);
  if (line.exitNow) return *line.exitNow;
  sorven::shell::RuntimeOptions& options = line.options;
  options.executableFolder = std::filesystem::canonical("/proc/self/exe", ec).parent_path();
  // An empty game folder means staying in the current one.
  if (!line.gameFolder.empty() && chdir(line.gameFolder.c_str()) != 0) {
    std::fprintf(stderr, "sorven: cannot enter %s: %s\n", line.gameFolder.c_str(), std::strerror(errno));
    return 2;
  }
  // Read back after the `chdir`, which turns a relative argument into an absolute path.
  options.gameFolder = std::filesystem::current_path(ec);
  // The check comes before the display test, so it also runs on a machine without one.
  if (line.check) return sorven::shell::checkGame(options.gameFolder, options.executableFolder, stdout);
  if (displayMissing(options)) {
    std::fprintf(stderr, "sorven: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                         "run with --headless to play without a window\n");
    return 1;
  }
  return sorven::shell::Runtime(std::move(options)).run();
}
