/*
 * Registers the sets of a game folder, reads its settings and its start object, and prints what it
 * finds while collecting what is missing. checkGame() sets up the file access layer and turns that
 * layer's exit callback into an exception; report() then takes the steps in order, because the
 * cache folder and the start object are both named by the settings file. The list of missing
 * things decides the verdict and the return code.
 */
#include "shell/game_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/hash.h"
#include "common/sjis.h"
#include "platform/message_box.h"
#include "shell/config_file.h"
#include "shell/config_keys.h"
#include "shell/config_places.h"
#include "storage/file_access.h"
#include "storage/startup.h"
#include "vm/loader.h"
#include "vm/object_file.h"
#include "vm/objects.h"

namespace sorven::shell {
namespace {

// The file access layer ends the runtime on a damaged archive; here that ends the check.
struct CheckEnded {
  int code;
};

const char* kindName(storage::SetKind kind) {
  switch (kind) {
    case storage::SetKind::Folder: return "folder";
    case storage::SetKind::Archive32: return "archive (32-bit names)";
    case storage::SetKind::Archive64: return "archive (64-bit names)";
  }
  return "?";
}

void listSets(const storage::FileAccess& files, std::FILE* out) {
  std::fprintf(out, "sets:\n");
  for (const auto& set : files.sets())
    std::fprintf(out, "  %-12s %-24s %s\n", sjis::toUtf8(set.name).c_str(), kindName(set.kind), set.path.c_str());
  if (files.sets().empty()) std::fprintf(out, "  none\n");
}

// Names an unknown key once even if it occurs several times, in the order of its first entry. The
// comparison is exact, so a known key in another letter case counts as unknown.
void listUnknownKeys(const Environment& env, std::FILE* out) {
  std::vector<std::string> unknown;
  for (const auto& entry : env.entries()) {
    const std::string& key = entry.first;
    bool known = std::any_of(std::begin(env::kKnownKeys), std::end(env::kKnownKeys),
                             [&](const char* name) { return key == name; });
    if (!known && std::find(unknown.begin(), unknown.end(), key) == unknown.end()) unknown.push_back(key);
  }
  std::string names;
  for (const std::string& key : unknown) names += (names.empty() ? "" : ", ") + sjis::toUtf8(key);
  std::fprintf(out, "keys the runtime does not know: %s\n", names.empty() ? "none" : names.c_str());
}

// The start object as the runtime would read it; the problems go to `missing`.
void checkStartObject(storage::FileAccess& files, const std::string& startName, std::vector<std::string>& missing,
                      std::FILE* out) {
  std::string object = vm::objectBaseName(startName) + ".svo";
  // Only the shown text is converted to UTF-8; the lookups below use the name as it is.
  std::string shown = sjis::toUtf8(object);
  std::optional<storage::Location> where = files.locateResource(object);
  if (!where) {
    std::fprintf(out, "start object: %s, not found in any set\n", shown.c_str());
    missing.push_back(shown);
    return;
  }
  std::fprintf(out, "start object: %s in %s\n", shown.c_str(), where->file.c_str());
  std::optional<std::vector<uint8_t>> bytes = files.readResource(object);
  // This text stands when the file gives no bytes; otherwise parseObject() is handed the string
  // for its own reason.
  std::string reason = "it cannot be read";
  std::optional<vm::ObjectImage> image = bytes ? vm::parseObject(*bytes, &reason) : std::nullopt;
  if (!image) {
    missing.push_back(shown + " that the runtime can read (" + reason + ")");
    return;
  }
  // The functions of an image carry a hash, so the wanted name is hashed once and compared with
  // each.
  uint32_t init = crc32("$init@GLOBAL");
  if (std::none_of(image->functions.begin(), image->functions.end(),
                   [&](const vm::FunctionEntry& function) { return function.hash == init; }))
    missing.push_back("the function $init@GLOBAL in " + shown);
  // A negative entry counts as no entry point. This test runs even if the one above failed, so one
  // object can add two lines to the missing list.
  if (image->entry < 0) missing.push_back("an entry point in " + shown);
}

int report(storage::FileAccess& files, const std::filesystem::path& executableFolder, std::FILE* out) {
  std::vector<std::string> missing;
  // Has to come before the settings are read, since these sets are where the settings file is
  // looked for.
  bool found = storage::registerStartupSets(files, kDefaultSettingsFile, executableFolder);
  std::fprintf(out, "game folder: %s\n", files.workingFolder().c_str());
  std::fprintf(out, "mode: %s\n", files.developmentMode() ? "development" : "distribution");
  if (!found) {
    // Without the settings file neither the cache folder nor the start object is known, so the
    // check stops after showing the sets it has.
    listSets(files, out);
    std::fprintf(out, "settings file: %s, not found in the start-up sets (update12 ... update, fastdata12 ... "
                      "fastdata, as folders or .arc archives)\n", kDefaultSettingsFile);
    std::fprintf(out, "missing: %s\nthe game cannot start\n", kDefaultSettingsFile);
    return 1;
  }
  Environment env = Environment::read(files, kDefaultSettingsFile);
  // The sets are listed only after this call, so that the list includes the resource sets as well
  // as the start-up sets.
  storage::registerResourceSets(files, nullptr, false, env.getString(env::CACHEFOLDER.name, ""));
  listSets(files, out);
  std::fprintf(out, "settings file: %s in %s\n", kDefaultSettingsFile,
               files.locateResource(kDefaultSettingsFile)->file.c_str());
  listUnknownKeys(env, out);
  SettingsPlace place = settingsPlace(env, files.workingFolder());
  std::fprintf(out, "player settings: $XDG_CONFIG_HOME/%s/%s.ini\n", sjis::toUtf8(place.global).c_str(),
               sjis::toUtf8(place.local).c_str());
  checkStartObject(files, env.getString(env::STARTUP.name, env::STARTUP.utf8Default), missing, out);
  if (missing.empty()) {
    std::fprintf(out, "missing: nothing\nthe game can start\n");
    return 0;
  }
  for (const std::string& what : missing) std::fprintf(out, "missing: %s\n", what.c_str());
  std::fprintf(out, "the game cannot start\n");
  return 1;
}

}  // namespace

int checkGame(const std::filesystem::path& gameFolder, const std::filesystem::path& executableFolder, std::FILE* out) {
  // Declared before `files`, which is given a reference to it, so that it is destroyed later.
  std::unique_ptr<platform::MessageBoxes> boxes = platform::makeHeadlessMessageBoxes(true);
  // Throwing unwinds out of report() to the catch below; what was already printed stays, and the
  // verdict follows it.
  storage::FileAccess files(*boxes, gameFolder, [](int code) { throw CheckEnded{code}; });
  try {
    return report(files, executableFolder, out);
  } catch (const CheckEnded&) {
    std::fprintf(out, "the game cannot start\n");
    return 1;
  }
}

}  // namespace sorven::shell
