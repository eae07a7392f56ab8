#pragma once
// Persistence as the runtime owns it: the snapshot, the save and system files and the load
// path, with the machine's loader for the objects a save names, the graphics pages for the
// thumbnails, the registry's QuickNum and the message boxes. The other subsystems' parts of a save reach it through their save and
// load steps, which the assembly walks (`collectRecord`).

#include <functional>
#include <memory>
#include <optional>

#include "persist/name_dialogs.h"
#include "persist/persistence.h"
#include "shell/config_keys.h"
#include "shell/runtime_graphics.h"
#include "shell/runtime_machine.h"
#include "shell/runtime_services.h"
#include "shell/subsystem.h"

namespace sorven::platform {
class InputDialogs;
class SlotDialog;
}

namespace sorven::shell {

class RuntimePersist final : public Subsystem {
 public:
  RuntimePersist(const RuntimeServices& services, RuntimeMachine& machine, RuntimeGraphics& graphics,
                 std::function<void(persist::SaveRecord&)> collectRecord);

  ~RuntimePersist() override;

  persist::Persistence& persistence() { return persistence_; }

  // The menu side (called where menu commands are carried out). Quick save asks first when
  // QuicksaveFailsafe is set, writes the next of the eight quick saves and makes it the newest;
  // quick load asks when QuickloadFailsafe is set and requests a load of the newest.
  void quickSave();
  void quickLoad();
  int saveByName() { return named_->saveByName(); }
  int loadByName() { return named_->loadByName(); }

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
  int32_t quickNum() const;
  bool failsafe(const RegIntKey& key) const;

  RuntimeServices services_;
  RuntimeGraphics& graphics_;
  persist::Persistence persistence_;
  std::unique_ptr<platform::InputDialogs> dialogs_;
  std::unique_ptr<platform::SlotDialog> slotDialog_;
  std::unique_ptr<persist::NamedSaves> named_;
};

}  // namespace sorven::shell
