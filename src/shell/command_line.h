#pragma once
// The sorven command line: options, their checks, and the messages for what is wrong.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "shell/runtime.h"

namespace sorven::shell {

struct CommandLine {
  RuntimeOptions options;
  std::string gameFolder;  // as typed; empty for the current folder
  bool check = false;      // --check: report on the game instead of running it
  std::optional<int> exitNow;  // --help, --version or an error: end with this status
};

// `currentFolder` anchors a relative --dump-screen path (the runtime changes into the game
// folder before it writes). Help and version go to `out`, complaints to `err`.
CommandLine parseCommandLine(const std::vector<std::string>& args, const std::filesystem::path& currentFolder,
                             std::FILE* out, std::FILE* err);

}  // namespace sorven::shell
