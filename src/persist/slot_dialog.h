#pragma once
// The slot dialog's pages and the built-in loadsave_dialog. Ten pages of numbered slots (page
// n lists slots n * 100 + 1 to n * 100 + 10, numbered 10n - 9 to 10n) and, when loading, an
// "Auto / Quick" page with the automatic save and the eight quick saves, newest first. The
// dialog itself is the platform's; this decides what it lists and what a choice means.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "persist/save_file.h"
#include "vm/builtin.h"

namespace sorven::persist {

class Persistence;

inline constexpr int kNumberedPages = 10;
inline constexpr int32_t kAutoQuickBase = 1101;

struct SlotRow {
  int32_t slot = 0;  // what choosing the row answers
  std::string label, chapter, comment, time;
  bool marked = false;  // "NEW"
};

// The first slot of page `tab` (101, 201, ... 1001, and 1101 for "Auto / Quick").
int32_t pageBase(int tab);
// The page shown first for the stored base: a save never opens on "Auto / Quick".
int firstPage(int32_t storedBase, bool load);
// The ten rows of the page starting at `base`; `markSlot` gets the NEW mark on numbered pages.
std::vector<SlotRow> slotPage(const Persistence& persistence, int32_t base, int32_t markSlot);

struct SlotDialogSpec {
  bool load = false;
  std::string caption, prompt, okText;  // Shift-JIS
  std::vector<std::string> tabs;
  int firstTab = 0;
  std::function<std::vector<SlotRow>(int tab)> rows;
  std::function<std::optional<Thumbnail>(int32_t slot)> thumbnail;
};

struct SlotDialogLinks {
  // Shows the dialog; the chosen slot (-1 when cancelled) and the page shown last.
  std::function<std::pair<int32_t, int>(const SlotDialogSpec&)> show;
  std::function<int32_t()> storedBase;           // LOADSAVEDLG_NumBase
  std::function<void(int32_t base)> storeBase;
};

void registerSlotDialogBuiltins(vm::BuiltinRegistry& registry, Persistence& persistence, SlotDialogLinks links);
vm::BuiltinSection slotDialogBuiltinSection();

// The spec of a dialog in load (true) or save mode, marking `markSlot`.
SlotDialogSpec slotDialogSpec(const Persistence& persistence, bool load, int32_t markSlot, int32_t storedBase);

}  // namespace sorven::persist
