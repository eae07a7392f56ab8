#include "storage/builtins.h"

#include "common/format.h"
#include "common/script_errors.h"
#include "platform/paths.h"
#include "storage/file_access.h"
#include "vm/builtin.h"

namespace sorven::storage {
namespace {

// Set names come from scripts: they name a set beside the game, never a path elsewhere.
bool isPlainSetName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  std::string path = platform::toFileSystemPath(name);
  return path.find('/') == std::string::npos;
}

}  // namespace

void registerStorageBuiltins(vm::BuiltinRegistry& registry, FileAccess& files, ScriptErrors& errors,
                             std::function<void()> setsChanged) {
  auto changeSets = [&files, &errors, setsChanged](const char* builtin, bool registering) {
    return [&files, &errors, setsChanged, builtin, registering](vm::BuiltinCall& call) {
      std::string name = call.stringArgOr(0, "");
      if (!isPlainSetName(name)) {
        errors.report(message("%s : セット名[%s]が不正です", builtin, name.c_str()));
      } else {
        if (registering)
          files.registerSet(name, false);
        else
          files.releaseSet(name);
        if (setsChanged) setsChanged();
      }
      call.returnInt(0);
    };
  };
  registry.addPlain("regist_arcfile", changeSets("regist_arcfile", true));
  registry.addPlain("release_arcfile", changeSets("release_arcfile", false));
}

}  // namespace sorven::storage
