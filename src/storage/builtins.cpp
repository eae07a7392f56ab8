#include "storage/builtins.h"

#include "common/format.h"
#include "common/script_errors.h"
#include "platform/paths.h"
#include "storage/file_access.h"
#include "vm/builtin.h"

namespace sorven::storage {

void registerStorageBuiltins(vm::BuiltinRegistry& registry, FileAccess& files, ScriptErrors& errors,
                             std::function<void()> setsChanged) {
  auto changeSets = [&files, &errors, setsChanged](const char* builtin, bool registering) {
    return [&files, &errors, setsChanged, builtin, registering](vm::BuiltinCall& call) {
      std::string name = call.stringArgOr(0, "");
      // Set names come from scripts: a set inside the game's folder (a subfolder is fine),
      // never a path elsewhere.
      if (!platform::pathInsideFolder(name)) {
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
