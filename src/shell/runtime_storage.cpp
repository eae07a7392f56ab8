/*
 * Registers the set built-ins over the file layer, with a callback that empties the picture cache.
 */
#include "shell/runtime_storage.h"

#include "storage/builtins.h"

namespace sorven::shell {

void RuntimeStorage::registerBuiltins(vm::BuiltinRegistry& registry) {
  storage::registerStorageBuiltins(registry, files_, errors_, [&pictures = pictures_] { pictures.clearPictureCache(); });
}

}  // namespace sorven::shell
