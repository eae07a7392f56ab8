#pragma once
// The file access layer: every resource is asked for by its bare file name and found in the
// first registered resource set that holds it. A set is an archive or an indexed folder tree;
// registration order is search order, so patch sets registered first override base data.
//
// One object, owned by the runtime; all operations take its recursive lock, since the main
// thread and the sound thread both search, and the folder walk may run handlers that search.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/archive.h"
#include "storage/folder_index.h"
#include "storage/resource_stream.h"

namespace sorven::platform {
class MessageBoxes;
}

namespace sorven::storage {

// Fixed at start-up by the layout of the patch and start-up sets; every other part reads it.
enum class ProcessMode { Unset, Development, Distribution };

enum class SetKind { Folder, Archive32, Archive64 };

// What registerSet found; the values are those scripts and start-up compare.
enum class RegisterResult { NotFound = -1, Folder = 0, Archive32 = 1, Archive64 = 2 };

// Where a resource lives: the archive file with the member's place, or the folder file.
struct Location {
  std::filesystem::path file;
  uint64_t offset = 0;
  uint64_t size = 0;
  bool inArchive = false;
};

// Sound names (.ogg, .wav) get a last chance in the base folder, and are measured in stream sets.
bool isSoundName(std::string_view name);

class FileAccess {
 public:
  // Ends the process with the exit code (the runtime's exit handler); must not return.
  using ExitHandler = std::function<void(int exitCode)>;

  // Relative set names and the folders of the layer are resolved against `workingFolder`.
  FileAccess(platform::MessageBoxes& boxes, std::filesystem::path workingFolder, ExitHandler endRuntime);
  ~FileAccess();

  // Caption of the boxes this layer shows (the window title).
  void setCaption(std::string sjisTitle);
  // Called for every file the folder walk indexes (the boot dialog's progress).
  void setWalkProgress(FolderIndex::Progress progress);

  RegisterResult registerSet(std::string_view setName, bool streamSet);
  void releaseSet(std::string_view setName);
  std::vector<std::string> setNames() const;
  struct SetInfo {
    std::string name;
    SetKind kind;
    std::filesystem::path path;  // the archive file, or the folder
  };
  std::vector<SetInfo> sets() const;

  std::unique_ptr<ResourceStream> openResource(std::string_view name) const;
  // Opens or keeps asking with Retry/Cancel; Cancel ends the runtime.
  std::unique_ptr<ResourceStream> ffopen(std::string_view name);
  std::optional<Location> locateResource(std::string_view name) const;
  bool resourceExists(std::string_view name) const { return locateResource(name).has_value(); }
  uint64_t resourceSize(std::string_view name) const;
  // Last-write time in 100 ns units since 1601 of a file in a folder set; 0 for archive members
  // and missing names.
  uint64_t resourceFileTime(std::string_view name) const;
  // The whole resource, or nothing when it is not found.
  std::optional<std::vector<uint8_t>> readResource(std::string_view name) const;

  void setBaseFolder(const std::filesystem::path& folder);
  const std::filesystem::path& baseFolder() const { return baseFolder_; }
  void setUserDataFolder(const std::filesystem::path& folder) { userDataFolder_ = folder; }
  const std::filesystem::path& userDataFolder() const { return userDataFolder_; }
  void setArchiveCacheFolder(const std::filesystem::path& folder) { archiveCacheFolder_ = folder; }
  const std::filesystem::path& archiveCacheFolder() const { return archiveCacheFolder_; }
  void setWorkingFolder(const std::filesystem::path& folder) { workingFolder_ = folder; }
  const std::filesystem::path& workingFolder() const { return workingFolder_; }
  // The user data folder joined with a resource-style relative path ("savedata\\x.sav").
  std::filesystem::path userDataPath(std::string_view relativePath) const;

  void setMode(ProcessMode mode) { mode_ = mode; }
  ProcessMode mode() const { return mode_; }
  bool developmentMode() const { return mode_ == ProcessMode::Development; }

  platform::MessageBoxes& boxes() { return boxes_; }
  const std::string& caption() const { return caption_; }
  [[noreturn]] void endRuntime(int exitCode);

 private:
  struct ResourceSet;
  struct Found;
  std::optional<Found> search(std::string_view name, bool open) const;
  RegisterResult load(ResourceSet& set);
  ResourceSet* findSet(std::string_view setName);
  std::optional<std::filesystem::path> findFolder(const std::filesystem::path& relative) const;
  bool askDuplicate(const std::string& file, const std::string& earlier, const std::string& here);

  platform::MessageBoxes& boxes_;
  ExitHandler endRuntime_;
  std::string caption_;
  FolderIndex::Progress walkProgress_;
  mutable std::recursive_mutex lock_;
  std::vector<std::unique_ptr<ResourceSet>> sets_;  // registration order
  std::filesystem::path workingFolder_, baseFolder_, userDataFolder_, archiveCacheFolder_;
  ProcessMode mode_ = ProcessMode::Unset;
};

}  // namespace sorven::storage
