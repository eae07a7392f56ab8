#pragma once
// The storage built-ins: regist_arcfile and release_arcfile.

#include <functional>

#include "vm/builtin.h"

namespace sorven {
class ScriptErrors;
}

namespace sorven::storage {

class FileAccess;

// `setsChanged` runs after every registration or release (the picture cache empties itself).
void registerStorageBuiltins(vm::BuiltinRegistry& registry, FileAccess& files, ScriptErrors& errors,
                             std::function<void()> setsChanged);
vm::BuiltinSection storageBuiltinSection();

}  // namespace sorven::storage
