/*
 * Registers the resource sets in priority order and picks the process mode and the folders for the
 * player's files. The shared state lives in the FileAccess passed through: registerPatchSets sets
 * the mode, which setUpFolders reads to decide on fastread.inf and registerResourceSets reads to
 * decide on the dialog, so the patch sets have to be registered first. Questions about drives go
 * through DriveProbe, which lets a caller of setUpFolders supply other answers than the system's.
 */
#include "storage/startup.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "common/safe_name.h"
#include "platform/paths.h"
#include "storage/archive_cache.h"
#include "storage/boot_dialog.h"
#include "common/folded_path.h"

namespace sorven::storage {
namespace fs = std::filesystem;

namespace {

constexpr int kHighestSetNumber = 12;
constexpr size_t kFastReadLineLimit = 511;

// Cuts at the first ';', then at the first "//", then strips bytes up to 0x20 at both ends, which
// takes the line ending too: " D:\game ; x\r\n" becomes "D:\game". The uint8_t casts keep
// Shift-JIS bytes from 0x80 up from comparing as negative and being stripped as blanks.
std::string trimFastReadLine(std::string line) {
  line = line.substr(0, line.find(';'));
  line = line.substr(0, line.find("//"));
  size_t begin = 0, end = line.size();
  while (begin < end && uint8_t(line[begin]) <= 0x20) ++begin;
  while (end > begin && uint8_t(line[end - 1]) <= 0x20) --end;
  return line.substr(begin, end - begin);
}

fs::path resolved(const fs::path& workingFolder, std::string_view sjisPath) {
  fs::path path = platform::toFileSystemPath(sjisPath);
  return path.is_absolute() ? path : workingFolder / path;
}

}  // namespace

std::vector<std::string> numberedSetNames(std::string_view base, int highest) {
  std::vector<std::string> names;
  for (int number = highest; number >= 1; --number) names.push_back(std::string(base) + std::to_string(number));
  names.emplace_back(base);
  return names;
}

ProcessMode registerPatchSets(FileAccess& files) {
  ProcessMode mode = ProcessMode::Unset;
  for (const char* base : {"update", "fastdata"}) {
    for (const std::string& name : numberedSetNames(base, kHighestSetNumber)) {
      RegisterResult result = files.registerSet(name, false);
      // The last decisive result wins, in registration order: a folder for update12 followed by an
      // Archive64 for fastdata ends as Distribution. Other results leave the mode as it is.
      if (result == RegisterResult::Folder) mode = ProcessMode::Development;
      if (result == RegisterResult::Archive64) mode = ProcessMode::Distribution;
    }
  }
  if (mode == ProcessMode::Unset) mode = ProcessMode::Distribution;
  files.setMode(mode);
  return mode;
}

bool registerStartupSets(FileAccess& files, std::string_view settingsFile, const fs::path& executableFolder) {
  registerPatchSets(files);
  if (files.resourceExists(settingsFile)) return true;
  files.setWorkingFolder(executableFolder);
  registerPatchSets(files);
  return files.resourceExists(settingsFile);
}

void reportMissingSettingsFile(std::string_view settingsFile, const fs::path& gameFolder,
                               const fs::path& executableFolder) {
  std::fprintf(stderr,
               "sorven: %.*s was not found in the start-up sets update, update1 ... update%d and fastdata, "
               "fastdata1 ... fastdata%d (folders or .arc archives) of %s, nor of the runtime's folder %s\n",
               static_cast<int>(settingsFile.size()), settingsFile.data(), kHighestSetNumber, kHighestSetNumber,
               gameFolder.c_str(), executableFolder.c_str());
}

std::vector<std::string> readFastReadLines(const fs::path& workingFolder) {
  std::ifstream file(findFolded(workingFolder, "fastread.inf"), std::ios::binary);
  if (!file) file.open(findFolded(workingFolder, "fastread.txt"), std::ios::binary);
  std::vector<std::string> lines;
  if (!file) return lines;
  // Read as the runtime always has: pieces of at most 511 bytes, each cut on its own.
  std::string line;
  char c;
  // A line of 600 bytes becomes pieces of 511 and 89, so a ';' in the first does not hide text in
  // the second.
  auto finish = [&] {
    if (std::string kept = trimFastReadLine(line); !kept.empty()) lines.push_back(kept);
    line.clear();
  };
  while (file.get(c)) {
    line.push_back(c);
    if (c == '\n' || line.size() == kFastReadLineLimit) finish();
  }
  finish();
  return lines;
}

DriveProbe systemDriveProbe() {
  DriveProbe probe;
  probe.sameDrive = [](const fs::path& a, const fs::path& b) {
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
  };
  probe.fixedDisk = [](const fs::path& folder) {
    struct statvfs info;
    // A failed query counts as a fixed disk, whereas sameDrive answers false on failure; with both
    // failing, setUpFolders sets up no archive cache.
    return ::statvfs(folder.c_str(), &info) != 0 || !(info.f_flag & ST_RDONLY);
  };
  probe.writable = [](const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; };
  return probe;
}

void setUpFolders(FileAccess& files, const UserFolderSettings& settings, const DriveProbe& drives) {
  const fs::path& working = files.workingFolder();
  std::vector<std::string> lines;
  if (files.developmentMode()) lines = readFastReadLines(working);
  files.setUserDataFolder(working);
  files.setBaseFolder(working);
  if (!lines.empty()) {
    fs::path folder = resolved(working, lines.front());
    std::error_code error;
    fs::create_directories(folder / "savedata", error);
    files.setUserDataFolder(folder);
    // With the system probe this needs both a working folder on a read-only file system and a
    // fastread folder on another device. Otherwise the cache and base folders become empty paths,
    // replacing the base folder set above.
    bool cached = !drives.sameDrive(working, folder) && !drives.fixedDisk(working);
    files.setArchiveCacheFolder(cached ? folder : fs::path());
    files.setBaseFolder(cached ? folder : fs::path());
  }
  if (settings.saveToMyDocuments) {
    // Two folder names from the game, each kept to one component below the documents folder.
    fs::path folder = settings.documentsFolder /
                      platform::toFileSystemPath(safePathComponent(settings.installFolder, "SorvenGames")) /
                      platform::toFileSystemPath(safePathComponent(settings.installTo, "SorvenGames"));
    std::error_code error;
    fs::create_directories(folder, error);
    files.setUserDataFolder(folder);
  }
  // Comes last so that it tests the folder finally chosen. The creations above do not throw; a
  // folder that could not be made is caught here, since access fails on a missing path.
  if (!settings.readOnlyFallback.empty() && !drives.writable(files.userDataFolder())) {
    std::error_code error;
    fs::create_directories(settings.readOnlyFallback, error);
    files.setUserDataFolder(settings.readOnlyFallback);
  }
}

void registerResourceSets(FileAccess& files, BootDialog* dialog, bool discardCachedArchives,
                          std::string_view cacheFolderSet) {
  bool showDialog = dialog && files.developmentMode();
  if (showDialog) {
    dialog->open();
    files.setWalkProgress([dialog](size_t indexed) { dialog->progress(indexed); });
  }
  for (const std::string& name : numberedSetNames("scenario", kHighestSetNumber)) files.registerSet(name, false);
  ArchiveCache cache(files, discardCachedArchives);
  // Only the first element names std::pair; the list's element type is deduced from it and the
  // other braces convert to it.
  for (const auto& [base, streamSet] : {std::pair{"data", false}, {"slowdata", false}, {"stream", true}, {"voice", true}}) {
    for (const std::string& name : numberedSetNames(base, kHighestSetNumber)) {
      cache.refresh(name);
      files.registerSet(name, streamSet);
    }
  }
  if (!cacheFolderSet.empty()) files.registerSet(cacheFolderSet, false);
  if (showDialog) {
    // The callback holds the raw dialog pointer, so it is removed before the dialog closes.
    files.setWalkProgress(nullptr);
    dialog->close();
  }
}

std::optional<std::string> fastReadEditorCommand(const fs::path& workingFolder) {
  std::vector<std::string> lines = readFastReadLines(workingFolder);
  // Counts the lines left after cutting, so a comment line in between does not shift the editor
  // command; with two lines left there is none.
  if (lines.size() < 3) return std::nullopt;
  return lines[2];
}

}  // namespace sorven::storage
