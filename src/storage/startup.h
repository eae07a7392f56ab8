#pragma once
// Start-up registration of the resource sets, the process mode, fastread.inf and the three
// folders of the layer, in the order start-up runs them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_access.h"

namespace sorven::storage {

class BootDialog;

// "name12" ... "name1", "name": the numbered sets are registered first, so they override.
std::vector<std::string> numberedSetNames(std::string_view base, int highest);

// update12 ... update, fastdata12 ... fastdata. A folder set makes development mode, a version 3
// archive distribution mode; nothing decisive leaves distribution mode.
ProcessMode registerPatchSets(FileAccess& files);

// The patch sets; when they hold no settings file, the working folder becomes the executable's
// folder and they are registered once more. False when the settings file is still missing.
bool registerStartupSets(FileAccess& files, std::string_view settingsFile,
                         const std::filesystem::path& executableFolder);

// The English line on standard error that follows the box about missing start-up files: what
// was looked for, and where.
void reportMissingSettingsFile(std::string_view settingsFile, const std::filesystem::path& gameFolder,
                               const std::filesystem::path& executableFolder);

// The lines of fastread.inf (else fastread.txt) in the working folder that remain after
// comments and blanks are cut; nothing when neither exists.
std::vector<std::string> readFastReadLines(const std::filesystem::path& workingFolder);

// Whether a folder lies on the same drive as another, and whether a drive is a fixed disk.
struct DriveProbe {
  std::function<bool(const std::filesystem::path&, const std::filesystem::path&)> sameDrive;
  std::function<bool(const std::filesystem::path&)> fixedDisk;
  std::function<bool(const std::filesystem::path&)> writable;
};
// Same device number; a read-only file system (a disc) is not a fixed disk.
DriveProbe systemDriveProbe();

struct UserFolderSettings {
  bool saveToMyDocuments = false;        // env SAVETOMYDOC = 1
  std::string installFolder = "SorvenGames";  // INSTFOL, Shift-JIS
  std::string installTo = "SorvenGames";      // INSTTO, Shift-JIS
  std::filesystem::path documentsFolder;
  // Where the player's files go when the folder chosen for them cannot be written (a disc, a
  // read-only install); empty keeps that folder.
  std::filesystem::path readOnlyFallback;
};

// Sets the user data, archive cache and base folders (development mode reads fastread.inf).
// A user data folder that cannot be written becomes `readOnlyFallback`.
void setUpFolders(FileAccess& files, const UserFolderSettings& settings, const DriveProbe& drives);

// scenario, data, slowdata, stream and voice sets (with the archive cache step), then the cache
// folder set; the boot dialog is shown meanwhile in development mode when one is given.
void registerResourceSets(FileAccess& files, BootDialog* dialog, bool discardCachedArchives,
                          std::string_view cacheFolderSet);

// The editor command of fastread.inf: its third remaining line.
std::optional<std::string> fastReadEditorCommand(const std::filesystem::path& workingFolder);

}  // namespace sorven::storage
