/*
 * Carries a game from save point to file and back. A save point fills the snapshot, and writing a
 * save encodes that snapshot, not the machine as it stands at that moment. Loading takes two
 * steps: requestLoad checks a file and keeps it pending while the machine is asked to stop, then
 * loadPendingSave puts it into the machine after the reset.
 */
#include "persist/persistence.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include "common/format.h"
#include "common/sjis.h"
#include "common/whole_file.h"
#include "persist/machine_state.h"
#include "persist/slots.h"

namespace sorven::persist {

namespace fs = std::filesystem;

// Steps over whole characters and stops before the one that would pass the limit. Two double-byte
// characters cut to 3 bytes leave 2: the first ends at 2, the second would end at 4.
std::string cutText(std::string_view text, size_t bytes) {
  size_t end = 0;
  while (end < text.size()) {
    size_t next = end + sjis::charLength(text, end);
    if (next > bytes) break;
    end = next;
  }
  return std::string(text.substr(0, end));
}

Persistence::Persistence(vm::Machine& machine, PersistenceLinks links) : machine_(machine), links_(std::move(links)) {}

// The info text changes even when a switch then prevents the snapshot. The record starts afresh
// once the machine state is taken, so nothing of an earlier save point stays in fields the other
// subsystems leave alone.
void Persistence::savePoint(const std::optional<std::string>& info) {
  if (info) snapshot_.info = cutText(*info, kInfoSize - 1);
  if (!snapshotsEnabled_ || !saveAllowed_) return;
  if (!takeMachineState(machine_, snapshot_)) return;
  snapshot_.record = SaveRecord{};
  if (links_.collectRecord) links_.collectRecord(snapshot_.record);
}

fs::path Persistence::slotPath(int32_t slot) const {
  return links_.userDataPath(slotFileName(slot, links_.quickNum ? links_.quickNum() : 0));
}

fs::path Persistence::numberedPath(int32_t number) const { return links_.userDataPath(numberedFileName(number)); }

void Persistence::saveToSlot(int32_t slot) {
  if (!saveAllowed_) return;
  // Only a negative slot or the automatic one uses up the skip. A save to another slot goes
  // through, and writeSave clears the flag.
  if ((slot < 0 || slot == kAutomaticSlot) && justLoaded_) {
    justLoaded_ = false;
    return;
  }
  writeSave(slotPath(slot));
}

// Disabled saving and a missing save point return false without a message box; only a failed write
// shows one. The check for an empty snapshot also protects encodeSave, which stores the frame
// count minus one. The system file is written even when the save itself failed.
bool Persistence::writeSave(const fs::path& path) {
  if (links_.savingDisabled) return false;
  justLoaded_ = false;
  if (snapshot_.empty()) {
    // A save without a save point would hold no game to load.
    std::fprintf(stderr, "sorven: no save point has been passed yet; %s is not written\n", path.c_str());
    return false;
  }
  std::error_code ignored;
  fs::create_directories(links_.userDataPath(kSaveFolder), ignored);
  bool written = writeFileAtomically(path, encodeSave(snapshot_));
  if (!written) links_.errorBox(sjis::fromUtf8("ファイルの書き込みでエラーが発生しました"));
  writeSystemFile();
  return written;
}

void Persistence::writeSystemFile() {
  if (links_.savingDisabled) return;
  // Seen names alone are kept too: a game without persistent variables must not lose them.
  bool anySeen = seen_.entries()[0] != 0;
  if (machine_.persistent().size() == 0 && !anySeen) return;
  std::error_code ignored;
  fs::create_directories(links_.userDataPath(kSaveFolder), ignored);
  fs::path path = links_.userDataPath(kSystemFileName);
  if (!writeFileAtomically(path, encodeSystemFile(machine_.persistent().records(), machine_.heap(), seen_)))
    std::fprintf(stderr, "sorven: the system file %s cannot be written\n", path.c_str());
}

void Persistence::readSystemFile() {
  std::vector<uint8_t> file = readWholeFile(links_.userDataPath(kSystemFileName)).value_or(std::vector<uint8_t>{});
  if (decodeSystemFile(file, machine_.heap(), machine_.persistent(), seen_) == SystemFileState::Damaged &&
      links_.debuggerOutput)
    links_.debuggerOutput(sjis::fromUtf8("エターナルフラグの読み込みに失敗しました"));
}

// Nothing changes until the file has passed the checks, so a refused load leaves an earlier
// pending one in place. A file that exists but cannot be read counts as Damaged, not Missing.
Persistence::LoadRequest Persistence::requestLoad(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return LoadRequest::Missing;
  std::optional<std::vector<uint8_t>> file = readWholeFile(path);
  std::optional<Snapshot> snapshot = file ? decodeSave(*file) : std::nullopt;
  if (!snapshot || !checkMachineState(*snapshot, links_.objectByName)) return LoadRequest::Damaged;
  pending_ = std::move(snapshot);
  justLoaded_ = true;
  machine_.setStopCode(vm::kLoadSave);
  return LoadRequest::Requested;
}

void Persistence::tellLoadFailed() const { links_.infoBox(sjis::fromUtf8("ロードに失敗しました")); }

std::optional<SaveRecord> Persistence::loadPendingSave() {
  // Emptied before the restore is tried, so a load that fails is not tried again. Moving from the
  // optional alone would leave it engaged.
  std::optional<Snapshot> pending = std::exchange(pending_, std::nullopt);
  if (!pending || !restoreMachineState(*pending, machine_, links_.objectByName)) return std::nullopt;
  snapshot_ = std::move(*pending);
  return snapshot_.record;
}

// The switches and justLoaded_ survive a reset; the latter must, to skip the automatic save after
// the load.
void Persistence::reset(bool first, bool beforeLoad) {
  if (first) readSystemFile();
  snapshot_ = Snapshot{};
  if (!beforeLoad) pending_.reset();
}

}  // namespace sorven::persist
