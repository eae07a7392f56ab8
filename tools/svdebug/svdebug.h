#pragma once
// svdebug: a command-line debugger for sorven games. It starts the runtime on a game folder with
// the debugger link, and at each stop reads commands: breakpoints by object and line, steps over,
// into and out, variables, continue and quit.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace sorven::svdebug {

struct Options {
  std::string runtime;                        // the sorven executable
  std::string gameFolder;
  std::vector<std::string> runtimeArguments;  // after "--", before the game folder
  std::vector<std::string> breakpoints;       // OBJECT:LINE, set at the handshake
  std::string commandFile;                    // empty: standard input
};

// Nothing when the run is over before it starts (help, or a fault: `status` says which).
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                                    int& status);
// Debugs one run; returns the runtime's exit status.
int debug(const Options& options, std::FILE* out, std::FILE* err);
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace sorven::svdebug
