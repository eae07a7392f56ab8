#pragma once
// The built-ins of threads, events, object calls, restarts and the end of the run.

#include <functional>
#include <string>

#include "vm/builtin.h"
#include "vm/machine.h"

namespace sorven::vm {

class Machine;
class ObjectLoader;

// What `exit`, `restart` and `restart_keep` hand to the runtime's main loop.
struct RestartHooks {
  std::function<void(const std::string& objectName)> setRestartObject = [](const std::string&) {};
  // The next reset of the machine leaves the sound playing.
  std::function<void()> keepSound = [] {};
  // `system_end`: the runtime shuts down first; without a runtime the run just ends.
  std::function<void()> systemEnd = [] { throw RuntimeExit{0, false}; };
};

void registerThreadBuiltins(Machine& m, ObjectLoader& loader, RestartHooks hooks);
BuiltinSection threadBuiltinSection();

}  // namespace sorven::vm
