#pragma once
// The persistence built-ins: the save point and its switches, the slot operations and the
// seen names. The dialogs and the thumbnails come with the runtime's adapter.

#include <ctime>
#include <string>

#include "vm/builtin.h"

namespace sorven::persist {

class Persistence;

void registerPersistBuiltins(vm::BuiltinRegistry& registry, Persistence& persistence);
vm::BuiltinSection persistBuiltinSection();

// "%02d/%02d/%02d %02d:%02d:%02d" of a local time: year mod 100 first (a save's time) or the
// month first (the current time).
std::string saveTimeText(std::time_t time);
std::string currentTimeText(std::time_t time);

}  // namespace sorven::persist
