#pragma once
// Persistence as the runtime owns it: the snapshot, the save and system files and the load
// path, with the machine's loader for the objects a save names, the registry's QuickNum and
// the message boxes. The other subsystems' parts of a save reach it through their save and
// load steps, which the assembly walks (`collectRecord`).

#include <functional>
#include <optional>

#include "persist/persistence.h"
#include "shell/runtime_machine.h"
#include "shell/runtime_services.h"
#include "shell/subsystem.h"

namespace sorven::shell {

class RuntimePersist final : public Subsystem {
 public:
  RuntimePersist(const RuntimeServices& services, RuntimeMachine& machine,
                 std::function<void(persist::SaveRecord&)> collectRecord);

  persist::Persistence& persistence() { return persistence_; }

  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  // The first reset reads the system file; every reset drops the snapshot, and the pending
  // load unless it is the reset before loading.
  void reset(const ResetRequest& request) override;
  // The system file is written once more.
  void shutdown(bool normal) override;

  // The main loop's load point, after the reset: the requested save into the machine. Its
  // record for the other subsystems, or nothing when it could not be loaded after all (the
  // player has been told, and the game goes back to its title).
  std::optional<persist::SaveRecord> loadRequestedSave();

 private:
  RuntimeServices services_;
  persist::Persistence persistence_;
};

}  // namespace sorven::shell
