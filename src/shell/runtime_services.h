#pragma once
// What the runtime makes before any subsystem and every subsystem may use: the platform seams,
// the file access layer, the settings file and the registry, the error report and the two
// process-wide values of the scripts, their clock and their random generator.

#include <string>

#include "common/random.h"

namespace sorven::platform {
class Clock;
class MessageBoxes;
}  // namespace sorven::platform
namespace sorven::storage {
class FileAccess;
}
namespace sorven::vm {
class ErrorReport;
}

namespace sorven::shell {

class Environment;
class Registry;
class ScriptClock;

struct RuntimeServices {
  platform::MessageBoxes& boxes;
  platform::Clock& clock;
  storage::FileAccess& files;
  const Environment& env;  // each subsystem reads its own keys once
  Registry& registry;
  vm::ErrorReport& report;
  ScriptClock& scriptClock;
  ScriptRandom& random;  // the one generator of `rand`, `frand%` and the drawing effects
  std::string title;
  bool headless = false;
};

}  // namespace sorven::shell
