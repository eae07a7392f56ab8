#pragma once
// The built-ins of threads, events and object calls.

#include <functional>
#include <string>

namespace sorven::vm {

class Machine;
class ObjectLoader;

// What `exit`, `restart` and `restart_keep` hand to the runtime's main loop.
struct RestartHooks {
  std::function<void(const std::string& objectName)> setRestartObject = [](const std::string&) {};
  // The next reset of the machine leaves the sound playing.
  std::function<void()> keepSound = [] {};
};

void registerThreadBuiltins(Machine& m, ObjectLoader& loader, RestartHooks hooks);

}  // namespace sorven::vm
