/*
 * Lets the player save and load under a name chosen in a file dialog, offered to scripts as two
 * built-ins. Both go through choose(), which sets the file filter, refuses overlong paths and
 * remembers the folder for the next dialog. The built-ins return 0 on success and -1 for
 * everything else, a cancelled dialog included. Text is Shift-JIS inside, while paths to and from
 * the dialog are UTF-8.
 */
#include "persist/name_dialogs.h"

#include "common/format.h"
#include "common/sjis.h"
#include "common/whole_file.h"
#include "persist/persistence.h"
#include "persist/save_file.h"

namespace sorven::persist {
namespace {

constexpr size_t kLongestPath = 191;  // Shift-JIS bytes

// Characters a file name cannot hold and their full-width stand-ins.
std::string fullWidthFor(char c) {
  // Takes single-byte characters only; the caller copies longer ones unchanged.
  switch (c) {
    case '\\': return sjis::fromUtf8("￥");
    case '/': return sjis::fromUtf8("／");
    case ':': return sjis::fromUtf8("：");
    case ',': return sjis::fromUtf8("，");
    case ';': return sjis::fromUtf8("；");
    case '*': return sjis::fromUtf8("＊");
    case '?': return sjis::fromUtf8("？");
    case '\'': return sjis::fromUtf8("”");
    case '<': return sjis::fromUtf8("＜");
    case '>': return sjis::fromUtf8("＞");
    case '|': return sjis::fromUtf8("｜");
    default: return std::string(1, c);
  }
}

// tm_year counts from 1900, so 124 becomes "24".
std::string twoDigits(int value) { return format("%02d", value % 100); }

}  // namespace

std::string proposedSaveName(std::string_view info, const std::tm& t) {
  const std::string mark = sjis::fromUtf8("㊥");
  // Drops the mark and all that follows: "abc㊥def" leaves "abc". Stepping by whole characters
  // keeps the mark from matching in the middle of one.
  for (size_t i = 0; i < info.size(); i += sjis::charLength(info, i))
    if (info.substr(i, mark.size()) == mark) {
      info = info.substr(0, i);
      break;
    }
  std::string name = message("%s（%s年%s月%s日 %s時%s分）.sav", std::string(info).c_str(), twoDigits(t.tm_year).c_str(),
                             twoDigits(t.tm_mon + 1).c_str(), twoDigits(t.tm_mday).c_str(),
                             twoDigits(t.tm_hour).c_str(), twoDigits(t.tm_min).c_str());
  std::string proposal;
  for (size_t i = 0; i < name.size();) {
    // The second byte of a Shift-JIS character can equal an ASCII one: ソ is 0x83 0x5C, and 0x5C
    // alone is the backslash. Replacing byte by byte would break such characters.
    size_t length = sjis::charLength(name, i);
    proposal += length == 1 ? fullWidthFor(name[i]) : name.substr(i, length);
    i += length;
  }
  return proposal;
}

NamedSaves::NamedSaves(Persistence& persistence, NameDialogLinks links, std::filesystem::path folder)
    : persistence_(persistence), links_(std::move(links)), folder_(std::move(folder)) {}

std::optional<std::filesystem::path> NamedSaves::choose(FileDialogRequest request) {
  request.filterName = sjis::fromUtf8("ゲームデータ");
  request.filterPattern = "*.sav";
  request.defaultSuffix = "sav";
  std::optional<std::string> chosen = links_.choose(request);
  if (!chosen) return std::nullopt;
  // Measured in Shift-JIS, not in the UTF-8 the dialog returns: 64 kana take 128 bytes here and
  // pass, though they are 192 bytes in UTF-8.
  if (sjis::fromUtf8(*chosen).size() > kLongestPath) {
    links_.errorBox(sjis::fromUtf8("ファイル名が長すぎます"));
    return std::nullopt;
  }
  std::filesystem::path path(*chosen);
  // Remembered only for an accepted path, but even when the save or load then fails.
  folder_ = path.parent_path();
  return path;
}

int NamedSaves::saveByName() {
  std::time_t now = links_.now();
  std::tm local{};
  localtime_r(&now, &local);
  std::string name = sjis::toUtf8(proposedSaveName(persistence_.snapshot().info, local));
  FileDialogRequest request;
  request.caption = sjis::fromUtf8("データに名前を指定してセーブ");
  request.proposedPath = (folder_ / name).string();
  std::optional<std::filesystem::path> path = choose(request);
  if (!path) return -1;
  return persistence_.writeSave(*path) ? 0 : -1;
}

int NamedSaves::loadByName() {
  FileDialogRequest request;
  request.open = true;
  request.caption = sjis::fromUtf8("データの名前を指定してロード");
  request.proposedPath = folder_.string();
  std::optional<std::filesystem::path> path = choose(request);
  if (!path) return -1;
  std::optional<std::vector<uint8_t>> file = readWholeFile(*path);
  // Tested before requestLoad, so picking some other file brings no message about a damaged save.
  if (!file || !hasSaveMagic(*file)) return -1;  // not a save: nothing happens
  // 0 means the load was requested. Of the failures here, only a damaged save is told to the
  // player.
  switch (persistence_.requestLoad(*path)) {
    case Persistence::LoadRequest::Requested: return 0;
    case Persistence::LoadRequest::Damaged:
      persistence_.tellLoadFailed();
      return -1;
    case Persistence::LoadRequest::Missing: return -1;
  }
  return -1;
}

namespace {

// Registration and the declarations in the section both read this table, so the two cannot differ.
constexpr vm::BuiltinDef<NamedSaves> kNameDialogBuiltins[] = {
    {"load_by_name_dialog", "", [](NamedSaves& s, vm::BuiltinCall& call) { call.returnInt(s.loadByName()); }},
    {"save_by_name_dialog", "", [](NamedSaves& s, vm::BuiltinCall& call) { call.returnInt(s.saveByName()); }},
};

}  // namespace

void registerNameDialogBuiltins(vm::BuiltinRegistry& registry, NamedSaves& saves) {
  registry.addTable<NamedSaves>(kNameDialogBuiltins, saves);
}

vm::BuiltinSection nameDialogBuiltinSection() {
  return {"persist", vm::declarationsOf<NamedSaves>(kNameDialogBuiltins)};
}

}  // namespace sorven::persist
