#pragma once
// Saving and loading under a name the player chooses in a file dialog: the proposed name, the
// folder remembered between dialogs, and the built-ins save_by_name_dialog and
// load_by_name_dialog. The menus' save and load by name use the same two operations.

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vm/builtin.h"

namespace sorven::persist {

class Persistence;

// A file dialog as the platform shows it (texts Shift-JIS, paths UTF-8).
struct FileDialogRequest {
  bool open = false;  // the open-file dialog; else the save-file dialog, which confirms overwriting
  std::string caption;
  std::string filterName, filterPattern, defaultSuffix;
  std::string proposedPath;  // the folder, and for saving the proposed name in it
};

struct NameDialogLinks {
  // The chosen path, or nothing when the player cancelled.
  std::function<std::optional<std::string>(const FileDialogRequest&)> choose;
  std::function<void(const std::string&)> errorBox;
  std::function<std::time_t()> now;
};

// The proposed file name for an info text: its part before the first "㊥", then the date and
// time as "（YY年MM月DD日 HH時MM分）.sav"; characters a file name cannot hold become their
// full-width forms. Shift-JIS.
std::string proposedSaveName(std::string_view info, const std::tm& time);

class NamedSaves {
 public:
  // `folder`: where the first dialog opens (the save folder).
  NamedSaves(Persistence& persistence, NameDialogLinks links, std::filesystem::path folder);

  // 0 when the snapshot was written to the chosen file, -1 otherwise.
  int saveByName();
  // 0 when a load of the chosen file was requested, -1 otherwise.
  int loadByName();

 private:
  // The chosen path when it is short enough; the folder is remembered for the next dialog.
  std::optional<std::filesystem::path> choose(FileDialogRequest request);

  Persistence& persistence_;
  NameDialogLinks links_;
  std::filesystem::path folder_;
};

void registerNameDialogBuiltins(vm::BuiltinRegistry& registry, NamedSaves& saves);
vm::BuiltinSection nameDialogBuiltinSection();

}  // namespace sorven::persist
