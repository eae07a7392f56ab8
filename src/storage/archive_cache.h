#pragma once
// When the game runs from a removable medium, archives are copied to a cache folder on the
// hard disk and read from there; a copy is refreshed when its master is newer.

#include <string_view>

namespace sorven::storage {

class FileAccess;

class ArchiveCache {
 public:
  // `discardCopies`: the player agreed to discard the cache after an abnormal end.
  ArchiveCache(FileAccess& files, bool discardCopies) : files_(files), discardCopies_(discardCopies) {}

  // Brings the copy of <setName>.arc up to date; does nothing without a cache folder.
  void refresh(std::string_view setName);

  // Tries to open the master this many times more, 5 ms apart, before giving up on it.
  static constexpr int kMasterRetries = 20;

 private:
  FileAccess& files_;
  bool discardCopies_;
};

}  // namespace sorven::storage
