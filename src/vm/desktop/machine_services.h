#pragma once
// What the machine's own built-ins need from the rest of the runtime. The runtime fills one
// record at start-up; tests fill it with fakes. The pointers must be set; every callback has a
// harmless default.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vm/debug_log.h"

namespace sorven {
class ScriptErrors;
}
namespace sorven::platform {
class Clipboard;
class InputDialogs;
class MessageBoxes;
}  // namespace sorven::platform

namespace sorven::vm {

// One frame of the current thread: the normalised object name ("START.SVO") and its line.
struct TraceFrame {
  std::string objectName;
  int32_t line = 0;
};

struct MachineServices {
  bool developmentMode = false;

  platform::MessageBoxes* boxes = nullptr;
  platform::Clipboard* clipboard = nullptr;
  platform::InputDialogs* dialogs = nullptr;
  ScriptErrors* errors = nullptr;
  DebugLog* debugLog = nullptr;

  // The main window's title (Shift-JIS), the caption of every box.
  std::function<std::string()> windowTitle = [] { return std::string(); };
  // Frames of the current thread, innermost first.
  std::function<std::vector<TraceFrame>()> callTrace = [] { return std::vector<TraceFrame>(); };
  // Switches the skip and auto modes off.
  std::function<void()> playModesOff = [] {};
  // Around every dialog: bring the screen up to date, leave full-screen mode and bring the main
  // window to the front; afterwards enter full-screen mode again if it was left.
  std::function<void()> beginDialog = [] {};
  std::function<void()> endDialog = [] {};
  std::function<void()> leaveFullScreen = [] {};

  // The bytes of a resource text file, opened through the file access layer: exactly the
  // file's own bytes (an archive member ends at its size, not at the archive's end).
  std::function<std::optional<std::string>(const std::string& name)> readResource =
      [](const std::string&) { return std::optional<std::string>(); };
  // The machine's generator: 0 ... 32767.
  std::function<int()> random = [] { return 0; };

  // The runtime's registry section, values as text.
  std::function<std::optional<std::string>(const std::string& name)> readRegistry =
      [](const std::string&) { return std::optional<std::string>(); };
  std::function<void(const std::string& name, const std::string& value)> writeRegistry =
      [](const std::string&, const std::string&) {};
  // Called after `FullScreenFit` was written, with the new value.
  std::function<void(int32_t)> applyFullScreenFit = [](int32_t) {};

  // Opens a UTF-8 web address with the desktop's handler.
  std::function<bool(const std::string& utf8Url)> openUrl = [](const std::string&) { return false; };
  // The desktop folder as a UTF-8 path, "" when there is none.
  std::function<std::string()> desktopFolder = [] { return std::string(); };
  std::function<std::tm()> localTime = currentLocalTime;
  int32_t systemLocaleId = 0x0409;
};

// A record whose web addresses, desktop folder and locale come from the desktop; the runtime
// fills in the rest.
MachineServices desktopMachineServices();

}  // namespace sorven::vm
