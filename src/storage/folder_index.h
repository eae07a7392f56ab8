#pragma once
// The name cache of a folder set: every file of the folder tree, keyed by the 64-bit name hash
// of its lookup name, in the order the walk found them. Built once; lookups never touch the disk.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorven::storage {

struct FolderEntry {
  uint64_t key;
  std::filesystem::path fileName;  // as found on disk
  uint32_t folder;                 // index into FolderIndex::folders()
  uint32_t nextSameKey;            // next entry with this key, or kNone
};

class FolderIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Asked for a file whose key an earlier entry already has (the text names file and both
  // folders, Shift-JIS). Returns false to stop the walk.
  using DuplicateHandler = std::function<bool(const std::string& fileName, const std::string& earlierFolder,
                                              const std::string& thisFolder)>;
  // Called after each indexed file, so a dialog can stay responsive.
  using Progress = std::function<void(size_t indexed)>;

  // Walks `root` (a set folder). Bracketed parts of the folder path below the set's parent
  // folder prefix the lookup names: 012.png in data/[bg] is found as bg012.png.
  static FolderIndex build(const std::filesystem::path& root, const DuplicateHandler& onDuplicate,
                           const Progress& progress);

  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  const std::vector<FolderEntry>& entries() const { return entries_; }
  const std::vector<std::filesystem::path>& folders() const { return folders_; }
  std::filesystem::path fullPath(const FolderEntry& entry) const { return folders_[entry.folder] / entry.fileName; }
  // First entry with the key, or nullptr; follow nextSameKey for the others in walk order.
  const FolderEntry* first(uint64_t key) const;
  const FolderEntry* next(const FolderEntry& entry) const {
    return entry.nextSameKey == kNone ? nullptr : &entries_[entry.nextSameKey];
  }

 private:
  friend class FolderWalk;
  struct Chain {
    uint32_t first, last;
  };
  std::vector<FolderEntry> entries_;
  std::vector<std::filesystem::path> folders_;
  std::unordered_map<uint64_t, Chain> chains_;
};

// The walk rules, exposed for the packer and tests.
bool isSkippedFolderName(std::string_view sjisName);
bool isSkippedFileName(std::string_view sjisName);
// Texts between each '[' and the next ']' of the Shift-JIS path, left to right.
std::string bracketPrefix(std::string_view sjisPath);

}  // namespace sorven::storage
