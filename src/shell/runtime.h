#pragma once
// The runtime: start-up in its fixed order, the main loop that restarts the start object, the
// frame loop that runs every script thread once per pass, and shutdown.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "shell/input/input_script.h"
#include "shell/script_clock.h"

namespace sorven::shell {

struct RuntimeOptions {
  std::filesystem::path gameFolder = ".";
  std::filesystem::path executableFolder = ".";
  bool headless = false;
  bool virtualClock = false;
  bool answerNo = false;
  std::optional<int64_t> maxMs;  // end with exit status 3 once the script clock passes it
  std::string dumpScreen;
  int debuggerSocket = 0;  // /DEBUG:<descriptor>; 0 for no debugger
  std::vector<input::ScriptedEvent> scriptedInput;  // --input: the player's events by virtual-clock time
  std::vector<std::pair<int64_t, std::filesystem::path>> dumpScreenAt;  // --dump-screen-at MS:FILE
  std::string dumpAudio;  // --dump-audio: what the device would have played, as a WAV file
};

// Exit status when the --max-ms guard ends a run.
inline constexpr int kMaxTimeExit = 3;

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options);
  ~Runtime();
  // Runs until the game ends; returns the process exit status.
  int run();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace sorven::shell
