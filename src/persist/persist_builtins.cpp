/*
 * Lets scripts drive a Persistence object: handlers read their arguments from the call, act on
 * that object or directly on its slot files, and hand back a result. Saving and loading go through
 * Persistence, which keeps the switches and the pending load, while copying, deleting and
 * re-commenting work on the files here and leave the snapshot alone. One table ties script names
 * to handlers, and both the registration and the declarations are made from it.
 */
#include "persist/persist_builtins.h"

#include <chrono>
#include <ctime>
#include <system_error>

#include "common/format.h"
#include "common/sjis.h"
#include "common/whole_file.h"
#include "persist/persistence.h"

namespace sorven::persist {
namespace {

namespace fs = std::filesystem;
using vm::BuiltinCall;

// Asks only for the 528 bytes that the magic and the info field take (16 + 512), not for a whole
// header. Callers rely on this check: getSaveInfo dereferences the result of saveInfo untested,
// and setSaveInfo writes straight into the field.
std::optional<std::vector<uint8_t>> saveFile(const fs::path& path) {
  std::optional<std::vector<uint8_t>> file = readWholeFile(path);
  if (!file || !hasSaveMagic(*file) || file->size() < kInfoOffset + kInfoSize) return std::nullopt;
  return file;
}

// The error_code overload keeps a missing file from throwing; it becomes an empty result.
std::optional<fs::file_time_type> writeTime(const fs::path& path) {
  std::error_code error;
  fs::file_time_type time = fs::last_write_time(path, error);
  if (error) return std::nullopt;
  return time;
}

std::time_t timeOf(fs::file_time_type time) {
  return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time));
}

// Leaving the argument out keeps the info text of the previous call, while passing an empty string
// clears it.
void savePoint(Persistence& p, BuiltinCall& call) {
  p.savePoint(call.has(0) ? std::optional<std::string>(call.stringArg(0)) : std::nullopt);
}

// The result is the state before the call, so it has to be read before the switch goes off.
void saveDisable(Persistence& p, BuiltinCall& call) {
  call.returnInt(p.snapshotsEnabled() ? 1 : 0);
  p.setSnapshotsEnabled(false);
}

void saveForbid(Persistence& p, BuiltinCall& call) {
  call.returnInt(p.saveAllowed() ? 1 : 0);
  p.setSaveAllowed(false);
}

// A granted load only waits in Persistence until the machine stops, so the script still gets its
// 0. Both switches are turned on here, as neither reset nor loadPendingSave touches them. A
// missing file gives -1 silently, a damaged one after a message.
void doLoad(Persistence& p, BuiltinCall& call) {
  switch (p.requestLoad(p.slotPath(call.intArg(0)))) {
    case Persistence::LoadRequest::Requested:
      p.setSaveAllowed(true);
      p.setSnapshotsEnabled(true);
      call.returnInt(0);
      return;
    case Persistence::LoadRequest::Damaged:
      // Refused before anything is reset, so the game goes on where it was.
      p.tellLoadFailed();
      break;
    case Persistence::LoadRequest::Missing: break;
  }
  call.returnInt(-1);
}

// Numbered files by their own numbers: copy and delete map no slots.
void copySave(Persistence& p, BuiltinCall& call) {
  fs::path from = p.numberedPath(call.intArg(0)), to = p.numberedPath(call.intArg(1));
  std::optional<std::vector<uint8_t>> bytes = readWholeFile(from);
  // Taken before the write, so that copying a number onto itself keeps its time too.
  std::optional<fs::file_time_type> time = writeTime(from);
  if (bytes && time && !p.links().savingDisabled && writeFileAtomically(to, *bytes)) {
    std::error_code ignored;
    fs::last_write_time(to, *time, ignored);
  }
  call.returnInt(-1);
}

// As with copySave, the result is -1 in any case; a file that is not there is no error.
void deleteSave(Persistence& p, BuiltinCall& call) {
  std::error_code ignored;
  fs::remove(p.numberedPath(call.intArg(0)), ignored);
  call.returnInt(-1);
}

void getSaveInfo(Persistence& p, BuiltinCall& call) {
  std::optional<std::vector<uint8_t>> file = saveFile(p.slotPath(call.intArg(0)));
  call.returnString(file ? *saveInfo(*file) : std::string());
}

void setSaveInfo(Persistence& p, BuiltinCall& call) {
  fs::path path = p.slotPath(call.intArg(0));
  std::optional<std::vector<uint8_t>> file = saveFile(path);
  std::optional<fs::file_time_type> time = writeTime(path);
  if (file && time && !p.links().savingDisabled) {
    std::string text = cutText(call.stringArg(1), kInfoSize - 1);
    // The whole field is zeroed first, or the tail of a longer old text would show after a shorter
    // new one. With at most 511 bytes copied, the last byte stays zero and ends the text.
    std::fill(file->begin() + kInfoOffset, file->begin() + kInfoOffset + kInfoSize, 0);
    std::copy(text.begin(), text.end(), file->begin() + kInfoOffset);
    if (writeFileAtomically(path, *file)) {
      std::error_code ignored;
      fs::last_write_time(path, *time, ignored);  // a new comment is not a new save
    }
  }
  call.returnInt(0);
}

// A time alone is not enough: a file without the save magic gives an empty string as well.
void getSaveTime(Persistence& p, BuiltinCall& call) {
  fs::path path = p.slotPath(call.intArg(0));
  std::optional<fs::file_time_type> time = writeTime(path);
  call.returnString(time && saveFile(path) ? saveTimeText(timeOf(*time)) : std::string());
}

// The index a handler passes to intArg or stringArg is the position in the argument text beside
// it, so the two change together. The bracketed argument may be missing, which is why savePoint
// asks has(0) first.
constexpr vm::BuiltinDef<Persistence> kPersistBuiltins[] = {
    {"save_point", "[info$]", savePoint},
    {"save_enable", "", [](Persistence& p, BuiltinCall&) { p.setSnapshotsEnabled(true); }},
    {"save_disable", "", saveDisable},
    {"save_allow", "", [](Persistence& p, BuiltinCall&) { p.setSaveAllowed(true); }},
    {"save_forbid", "", saveForbid},
    {"is_save_forbidden", "", [](Persistence& p, BuiltinCall& call) { call.returnInt(p.saveAllowed() ? 0 : 1); }},
    {"get_save_point_info$", "", [](Persistence& p, BuiltinCall& call) { call.returnString(p.snapshot().info); }},
    {"do_save", "slot", [](Persistence& p, BuiltinCall& call) { p.saveToSlot(call.intArg(0)); }},
    {"do_load", "slot", doLoad},
    {"copy_save", "from, to", copySave},
    {"delete_save", "slot", deleteSave},
    {"get_save_info$", "slot", getSaveInfo},
    {"set_save_info", "slot, text$", setSaveInfo},
    {"get_save_time$", "slot", getSaveTime},
    {"get_current_time$", "",
     [](Persistence&, BuiltinCall& call) { call.returnString(currentTimeText(std::time(nullptr))); }},
    {"mark_seen", "name$", [](Persistence& p, BuiltinCall& call) { call.returnInt(p.seenNames().add(call.stringArg(0))); }},
    {"is_seen", "name$",
     [](Persistence& p, BuiltinCall& call) { call.returnInt(p.seenNames().contains(call.stringArg(0)) ? 1 : 0); }},
};

std::tm localTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return local;
}

}  // namespace

// 5 March 2024, 14:07:09 gives "24/03/05 14:07:09": tm_year counts from 1900 (124 % 100 = 24) and
// tm_mon from 0.
std::string saveTimeText(std::time_t time) {
  std::tm t = localTime(time);
  return format("%02d/%02d/%02d %02d:%02d:%02d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                t.tm_sec);
}

// The same moment gives "03/05/24 14:07:09" here.
std::string currentTimeText(std::time_t time) {
  std::tm t = localTime(time);
  return format("%02d/%02d/%02d %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100, t.tm_hour, t.tm_min,
                t.tm_sec);
}

void registerPersistBuiltins(vm::BuiltinRegistry& registry, Persistence& persistence) {
  registry.addTable<Persistence>(kPersistBuiltins, persistence);
}

vm::BuiltinSection persistBuiltinSection() { return {"persist", vm::declarationsOf<Persistence>(kPersistBuiltins)}; }

}  // namespace sorven::persist
