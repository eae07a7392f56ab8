/*
 * Prepares what the slot dialog shows and runs it for the script. A page is known by its tab index
 * in the dialog and by the number of its first slot, its base, in storage and when rows are built;
 * pageBase and firstPage convert between them. Rows and thumbnails are read from the slot files
 * when the dialog asks for them, through the callbacks in the spec.
 */
#include "persist/slot_dialog.h"

#include <chrono>
#include <memory>
#include <system_error>

#include "common/format.h"
#include "common/sjis.h"
#include "common/whole_file.h"
#include "persist/persist_builtins.h"
#include "persist/persistence.h"
#include "persist/slots.h"

namespace sorven::persist {
namespace {

namespace fs = std::filesystem;

// Chapter title and comment: the info text split at its first "∵"; without one, all comment.
void splitInfo(const std::string& info, SlotRow& row) {
  // Walking by whole characters keeps the second byte of one character and the first of the next
  // from being taken for the mark. Later marks stay in the comment.
  const std::string mark = sjis::fromUtf8("∵");
  for (size_t i = 0; i < info.size(); i += sjis::charLength(info, i))
    if (info.compare(i, mark.size(), mark) == 0) {
      row.chapter = info.substr(0, i);
      row.comment = info.substr(i + mark.size());
      return;
    }
  row.comment = info;
}

// Info text and time of a slot file with the save magic.
void describe(const Persistence& persistence, SlotRow& row) {
  // A missing or foreign file leaves the texts and the time empty, so a filled time tells
  // autoQuickPage that a save is there.
  fs::path path = persistence.slotPath(row.slot);
  std::optional<std::vector<uint8_t>> file = readWholeFile(path);
  std::optional<std::string> info = file ? saveInfo(*file) : std::nullopt;
  if (!info) return;
  splitInfo(*info, row);
  std::error_code error;
  fs::file_time_type time = fs::last_write_time(path, error);
  if (!error)
    row.time = saveTimeText(std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time)));
}

std::vector<SlotRow> autoQuickPage(const Persistence& persistence) {
  std::vector<SlotRow> rows(10);
  rows[0].slot = kAutomaticSlot;
  rows[0].label = "Auto";
  rows[1].slot = kAutoQuickBase + 1;  // an empty row that names no file
  // Rows 2 to 9 are the eight quick saves, newest first: row 2 is kNewestQuickSlot with "Q 01",
  // row 9 is seven slots further with "Q 08".
  for (int r = 2; r < 10; ++r) {
    rows[r].slot = kNewestQuickSlot + r - 2;
    rows[r].label = format("Q %02d", r - 1);
  }
  for (SlotRow& row : rows)
    if (row.slot != kAutoQuickBase + 1) describe(persistence, row);
  // The automatic save is marked only if it has an info text; for the newest quick save a time is
  // enough.
  rows[0].marked = !rows[0].chapter.empty() || !rows[0].comment.empty();
  rows[2].marked = !rows[2].time.empty();
  return rows;
}

struct SlotDialogBuiltins {
  Persistence& persistence;
  SlotDialogLinks links;

  // The page is stored whatever slot comes back, so the next dialog opens on the tab last shown.
  void run(vm::BuiltinCall& call) {
    SlotDialogSpec spec = slotDialogSpec(persistence, call.intArg(0) == 1, call.intArg(1), links.storedBase());
    auto [slot, tab] = links.show(spec);
    links.storeBase(pageBase(tab));
    call.returnInt(slot);
  }
};

constexpr vm::BuiltinDef<SlotDialogBuiltins> kSlotDialogBuiltins[] = {
    {"loadsave_dialog", "mode, slot", [](SlotDialogBuiltins& b, vm::BuiltinCall& call) { b.run(call); }},
};

}  // namespace

// Tab 0 gives 101, tab 1 gives 201. The tab after the numbered pages has to come out as
// kAutoQuickBase, by which slotPage knows it.
int32_t pageBase(int tab) { return tab * 100 + 101; }

// The inverse of pageBase, with page 0 for a base it could not have made: 301 gives tab 2, but 350
// gives 0. The Auto / Quick page stored by a load dialog also falls back to 0 when saving, which
// has no such tab.
int firstPage(int32_t storedBase, bool load) {
  int pages = load ? kNumberedPages + 1 : kNumberedPages;
  int tab = (storedBase - 101) / 100;
  if (storedBase < 101 || (storedBase - 101) % 100 != 0 || tab >= pages) return 0;
  return tab;
}

std::vector<SlotRow> slotPage(const Persistence& persistence, int32_t base, int32_t markSlot) {
  if (base == kAutoQuickBase) return autoQuickPage(persistence);
  std::vector<SlotRow> rows(10);
  for (int r = 0; r < 10; ++r) {
    rows[r].slot = base + r;
    // Labels run on across the pages: base 101 gives 1 to 10 (101 / 10 - 9 = 1), base 201 gives 11
    // to 20.
    rows[r].label = format("%3d", base / 10 - 9 + r);
    rows[r].marked = rows[r].slot == markSlot;
    describe(persistence, rows[r]);
  }
  return rows;
}

SlotDialogSpec slotDialogSpec(const Persistence& persistence, bool load, int32_t markSlot, int32_t storedBase) {
  SlotDialogSpec spec;
  spec.load = load;
  spec.caption = sjis::fromUtf8(load ? "データのロード" : "データのセーブ");
  spec.prompt = sjis::fromUtf8(load ? "ロードするデータを選択してください" : "セーブする場所を選択してください");
  spec.okText = sjis::fromUtf8(load ? "ロード" : "セーブ");
  for (int page = 1; page <= kNumberedPages; ++page) spec.tabs.push_back(format("Page %d", page));
  if (load) spec.tabs.push_back("Auto / Quick");
  spec.firstTab = firstPage(storedBase, load);
  // Both callbacks hold the Persistence by reference, so the spec must not outlive it. The marked
  // slot is copied.
  spec.rows = [&persistence, markSlot](int tab) { return slotPage(persistence, pageBase(tab), markSlot); };
  spec.thumbnail = [&persistence](int32_t slot) -> std::optional<Thumbnail> {
    std::optional<std::vector<uint8_t>> file = readWholeFile(persistence.slotPath(slot));
    return file ? saveThumbnail(*file) : std::nullopt;
  };
  return spec;
}

// The links need an owner that outlasts this call, hence the shared object given to the registry.
// It only refers to the Persistence, which must live as long.
void registerSlotDialogBuiltins(vm::BuiltinRegistry& registry, Persistence& persistence, SlotDialogLinks links) {
  registry.addTable<SlotDialogBuiltins>(
      kSlotDialogBuiltins, std::make_shared<SlotDialogBuiltins>(SlotDialogBuiltins{persistence, std::move(links)}));
}

vm::BuiltinSection slotDialogBuiltinSection() {
  return {"persist", vm::declarationsOf<SlotDialogBuiltins>(kSlotDialogBuiltins)};
}

}  // namespace sorven::persist
