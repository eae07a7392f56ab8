#pragma once
// The persistence state of a run: the snapshot of the last save point and its switches, the
// pending load, the system file's persistent variables and seen names, and the slot files.
// What it needs of the rest of the runtime comes in as links, so tests give their own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "persist/save_file.h"
#include "persist/system_file.h"
#include "vm/machine.h"

namespace sorven::persist {

struct PersistenceLinks {
  // A resource-style name under the user data folder ("savedata\\sorven_0001.sav"), found
  // regardless of case.
  std::function<std::filesystem::path(std::string_view)> userDataPath;
  // The other subsystems' part of a snapshot (the sound and the text).
  std::function<void(SaveRecord&)> collectRecord;
  // The object a frame record names, read when needed; null when it cannot be read.
  std::function<vm::ScriptObject*(const std::string&)> objectByName;
  // Message boxes (Shift-JIS texts).
  std::function<void(const std::string&)> errorBox;
  std::function<void(const std::string&)> infoBox;
  // Where a damaged system file is told (the platform's debugger output).
  std::function<void(const std::string&)> debuggerOutput;
  // The index of the newest quick save (QuickNum).
  std::function<int32_t()> quickNum;
  bool savingDisabled = false;  // LOADSAVEDISABLE 1: nothing is ever written
};

class Persistence {
 public:
  Persistence(vm::Machine& machine, PersistenceLinks links);

  // --- the save point and its switches
  // With `info`, copies it (at most 511 bytes) into the info text; then takes a snapshot if
  // snapshots are enabled and saving is allowed.
  void savePoint(const std::optional<std::string>& info);
  bool snapshotPresent() const { return !snapshot_.empty(); }
  bool saveAllowed() const { return saveAllowed_; }
  void setSaveAllowed(bool allowed) { saveAllowed_ = allowed; }
  bool snapshotsEnabled() const { return snapshotsEnabled_; }
  void setSnapshotsEnabled(bool enabled) { snapshotsEnabled_ = enabled; }
  bool justLoaded() const { return justLoaded_; }
  Snapshot& snapshot() { return snapshot_; }

  // --- files
  std::filesystem::path slotPath(int32_t slot) const;
  std::filesystem::path numberedPath(int32_t number) const;
  // `do_save`: the snapshot to the slot file, unless saving is forbidden; the automatic save
  // right after a load is skipped once.
  void saveToSlot(int32_t slot);
  // The snapshot to `path`, then the system file. False when nothing could be written (the
  // error box has told the player).
  bool writeSave(const std::filesystem::path& path);
  void writeSystemFile();
  void readSystemFile();

  // --- loading
  enum class LoadRequest { Requested, Missing, Damaged };
  // Reads and checks the file whole (the objects its frames name included); a good one is
  // kept as the pending load and the machine is asked to stop at its next safe point.
  LoadRequest requestLoad(const std::filesystem::path& path);
  bool loadPending() const { return pending_.has_value(); }
  // "ロードに失敗しました", for a load that was refused.
  void tellLoadFailed() const;
  // At the main loop's load point, the machine just reset: the pending load into the machine
  // and the snapshot. Its record for the other subsystems, or nothing when it no longer fits
  // (the objects changed since the request).
  std::optional<SaveRecord> loadPendingSave();

  // A reset of the game state: the snapshot goes, and the pending load unless this reset is
  // the one before loading it. The first reset reads the system file.
  void reset(bool first, bool beforeLoad);

  SeenNames& seenNames() { return seen_; }
  vm::Machine& machine() { return machine_; }
  const PersistenceLinks& links() const { return links_; }

 private:
  vm::Machine& machine_;
  PersistenceLinks links_;
  Snapshot snapshot_;
  bool saveAllowed_ = true;
  bool snapshotsEnabled_ = true;
  bool justLoaded_ = false;
  std::optional<Snapshot> pending_;
  SeenNames seen_;
};

// Text cut to at most `bytes` bytes without splitting a double-byte character.
std::string cutText(std::string_view text, size_t bytes);

}  // namespace sorven::persist
