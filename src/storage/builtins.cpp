/*
 * Connects the two script calls to FileAccess through one table, which serves both to register the
 * handlers and to list their declarations. Both handlers end in the same checked path and differ
 * by one flag.
 */
#include "storage/builtins.h"

#include "common/format.h"
#include "common/script_errors.h"
#include "platform/paths.h"
#include "storage/file_access.h"
#include "vm/builtin.h"

namespace sorven::storage {
namespace {

struct SetBuiltins {
  FileAccess& files;
  ScriptErrors& errors;
  std::function<void()> setsChanged;

  void change(vm::BuiltinCall& call, bool registering) {
    std::string name = call.stringArgOr(0, "");
    // Set names come from scripts: a set inside the game's folder (a subfolder is fine),
    // never a path elsewhere.
    if (!platform::pathInsideFolder(name)) {
      errors.report(message("%s : セット名[%s]が不正です", std::string(call.name()).c_str(), name.c_str()));
    } else {
      if (registering)
        files.registerSet(name, false);
      else
        files.releaseSet(name);
      // Runs even when no set was found or released, as the result of registerSet is not looked
      // at; a refused name does not get here.
      if (setsChanged) setsChanged();
    }
    call.returnInt(0);
  }
};

constexpr vm::BuiltinDef<SetBuiltins> kStorageBuiltins[] = {
    {"regist_arcfile", "set$", [](SetBuiltins& b, vm::BuiltinCall& call) { b.change(call, true); }},
    {"release_arcfile", "set$", [](SetBuiltins& b, vm::BuiltinCall& call) { b.change(call, false); }},
};

}  // namespace

void registerStorageBuiltins(vm::BuiltinRegistry& registry, FileAccess& files, ScriptErrors& errors,
                             std::function<void()> setsChanged) {
  // The handlers reach files and errors by reference, so both must outlive the registered table.
  registry.addTable<SetBuiltins>(kStorageBuiltins,
                                 std::make_shared<SetBuiltins>(SetBuiltins{files, errors, std::move(setsChanged)}));
}

vm::BuiltinSection storageBuiltinSection() {
  return {"storage", vm::declarationsOf<SetBuiltins>(kStorageBuiltins)};
}

}  // namespace sorven::storage
