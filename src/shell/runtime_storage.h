#pragma once
// The file access layer's side of the scripts: the set built-ins. The layer itself is a service
// the runtime makes first; a change of the sets empties the picture cache, since other sets may
// hold other pictures under the cached names.

#include "shell/runtime_graphics.h"
#include "shell/subsystem.h"
#include "storage/file_access.h"

namespace sorven::shell {

class RuntimeStorage final : public Subsystem {
 public:
  RuntimeStorage(storage::FileAccess& files, ScriptErrors& errors, RuntimeGraphics& pictures)
      : files_(files), errors_(errors), pictures_(pictures) {}

  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  // The sets a script registered stay across resets, as the loaded objects do.
  void reset(const ResetRequest&) override {}
  // Open streams close with the layer, which the runtime owns.
  void shutdown(bool) override {}

 private:
  storage::FileAccess& files_;
  ScriptErrors& errors_;
  RuntimeGraphics& pictures_;
};

}  // namespace sorven::shell
