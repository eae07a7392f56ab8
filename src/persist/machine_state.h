#pragma once
// The script machine's part of a snapshot: the main thread's frames, thread variables and value
// stack and the global variables, copied deeply (shared objects once) into records and a pool,
// and rebuilt from them into a machine that has just been reset.

#include <functional>
#include <string>

#include "persist/save_file.h"
#include "vm/machine.h"

namespace sorven::persist {

// Fills the frames, record groups and pool of `snapshot` from the main thread. When the main
// thread is the one in the built-in call, its innermost frame is stored at that call, so that a
// loaded game makes it again. False when there is no main thread.
bool takeMachineState(vm::Machine& machine, Snapshot& snapshot);

// The object of a frame record's name, read when it is not loaded yet; null when it cannot be.
using ObjectByName = std::function<vm::ScriptObject*(const std::string& name)>;

// The checks of restoreMachineState without a machine: true when the snapshot would load.
bool checkMachineState(const Snapshot& snapshot, const ObjectByName& objectByName);

// Rebuilds the main thread and the globals of a machine just reset. Checks every frame
// against its object (positions and targets inside its code) and every stack index against the
// stored stack before anything changes; false, with the machine as it was, when one fails.
bool restoreMachineState(const Snapshot& snapshot, vm::Machine& machine, const ObjectByName& objectByName);

}  // namespace sorven::persist
