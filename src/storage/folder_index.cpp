/*
 * Walks a folder tree depth first and turns the files it keeps into entries keyed by a hash of the
 * lower-cased lookup name. build hands its index and callbacks to a FolderWalk, which lists, sorts
 * and filters one folder at a time, calls itself for subfolders and appends files through add.
 * Entries, folders and chains refer to each other by position in vectors that only grow. A false
 * from the duplicate handler unwinds the whole recursion, and build still returns what was indexed
 * up to then.
 */
#include "storage/folder_index.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

#include "common/hash.h"
#include "common/sjis.h"
#include "platform/paths.h"

namespace sorven::storage {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSkippedExtensions[] = {".lnk", ".exe", ".com", ".dll", ".log", ".sue",
                                              ".vix", ".sdb", ".svh", ".db",  ".bat", ".!sync"};

bool endsWithDot(std::string_view name) { return !name.empty() && name.back() == '.'; }

// Hidden files start with a dot on this system.
bool isHidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

// The result includes the dot and starts at the last one: "a.tar.gz" gives ".gz", a name without a
// dot gives an empty view. The byte search cannot hit half a character, because second bytes in
// Shift-JIS start at 0x40, above '.' (0x2E).
std::string_view extensionOf(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

}  // namespace

bool isSkippedFolderName(std::string_view sjisName) {
  if (endsWithDot(sjisName)) return true;
  std::string lower = sjis::toLower(sjisName);
  return lower == "debuginfo" || lower == "sdb" || lower.find("backup") != std::string::npos;
}

bool isSkippedFileName(std::string_view sjisName) {
  std::string_view extension = extensionOf(sjisName);
  for (const char* skipped : kSkippedExtensions)
    if (sjis::equalsFolded(extension, skipped)) return true;
  return false;
}

std::string bracketPrefix(std::string_view sjisPath) {
  std::string prefix;
  size_t open = std::string_view::npos;
  // Steps by whole characters, since the second byte of a two-byte Shift-JIS character can equal
  // '[' or ']'. For data\[bg] open becomes 6, the ']' is met at 8, and two bytes, "bg", are
  // appended; a '[' that is never closed adds nothing.
  for (size_t pos = 0; pos < sjisPath.size(); pos += sjis::charLength(sjisPath, pos)) {
    if (open == std::string_view::npos) {
      if (sjisPath[pos] == '[') open = pos + 1;
    } else if (sjisPath[pos] == ']') {
      prefix.append(sjisPath.substr(open, pos - open));
      open = std::string_view::npos;
    }
  }
  return prefix;
}

class FolderWalk {
 public:
  FolderWalk(FolderIndex& index, const FolderIndex::DuplicateHandler& onDuplicate,
             const FolderIndex::Progress& progress)
      : index_(index), onDuplicate_(onDuplicate), progress_(progress) {}

  // `relative` is the Shift-JIS path from the set's parent folder, for the bracket rule.
  bool walk(const fs::path& folder, const std::string& relative) {
    if (!firstVisit(folder)) return true;  // a link back into the tree
    std::vector<Child> children = listFolder(folder);
    uint32_t folderIndex = kNoFolder;
    std::string prefix = bracketPrefix(relative);
    for (const Child& child : children) {
      if (isHidden(child.diskName)) continue;
      std::string name = sjis::fromUtf8(child.diskName);
      if (child.type == fs::file_type::directory) {
        if (isSkippedFolderName(name)) continue;
        if (!walk(folder / child.diskName, relative + "\\" + name)) return false;
      } else if (child.type == fs::file_type::regular) {  // devices, pipes and sockets are system entries
        if (isSkippedFileName(name)) continue;
        // Registered on the first kept file, so a folder that holds none itself does not enter
        // folders().
        if (folderIndex == kNoFolder) folderIndex = addFolder(folder);
        // The prefix goes into the key only; the entry keeps the disk name, which fullPath joins
        // to the folder.
        if (!add(nameHash64(sjis::toLower(prefix + name)), child.diskName, name, folderIndex)) return false;
      }
    }
    return true;
  }

 private:
  static constexpr uint32_t kNoFolder = UINT32_MAX;

  struct Child {
    std::string diskName;
    fs::file_type type;  // links are followed
  };

  // Names compare as the game's own file system listed them: letter case ignored (ASCII),
  // then byte order, so that every run indexes them alike.
  static bool listedBefore(const Child& a, const Child& b) {
    auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; };
    const std::string &x = a.diskName, &y = b.diskName;
    auto differ = std::mismatch(x.begin(), x.end(), y.begin(), y.end(),
                                [&](char p, char q) { return upper(p) == upper(q); });
    // One name begins the other, or they differ in case only: the shorter comes first, and at
    // equal length byte order puts "A.txt" before "a.txt". std::sort is not stable, so without
    // this tie-break their order could vary.
    if (differ.first == x.end() || differ.second == y.end()) return x.size() != y.size() ? x.size() < y.size() : x < y;
    return upper(*differ.first) < upper(*differ.second);
  }

  // The folder's entries in listing order.
  static std::vector<Child> listFolder(const fs::path& folder) {
    std::vector<Child> children;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      std::error_code statError;  // the type comes with the listing; only links need a stat
      fs::file_type type = it->is_directory(statError)      ? fs::file_type::directory
                           : it->is_regular_file(statError) ? fs::file_type::regular
                                                            : fs::file_type::unknown;
      children.push_back({it->path().filename().string(), type});
    }
    std::sort(children.begin(), children.end(), listedBefore);
    return children;
  }

  // Identifies a folder by device and inode, so two paths to one folder count as one and link
  // cycles end. A failed stat also gives false, which makes walk pass over the folder without
  // stopping.
  bool firstVisit(const fs::path& folder) {
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) return false;
    return visited_.insert({info.st_dev, info.st_ino}).second;
  }

  uint32_t addFolder(const fs::path& folder) {
    index_.folders_.push_back(folder);
    return uint32_t(index_.folders_.size() - 1);
  }

  bool add(uint64_t key, const std::string& diskName, const std::string& name, uint32_t folder) {
    auto chain = index_.chains_.find(key);
    if (chain != index_.chains_.end() && !sjis::equalsFolded(extensionOf(name), ".txt")) {
      // Runs once per earlier entry with the key, before anything is stored, so a refusal leaves
      // this file out. Names ending in .txt skip the question but are still chained.
      for (uint32_t i = chain->second.first; i != FolderIndex::kNone; i = index_.entries_[i].nextSameKey) {
        std::string earlier = platform::toResourceName(index_.folders_[index_.entries_[i].folder].string());
        std::string here = platform::toResourceName(index_.folders_[folder].string());
        if (!onDuplicate_(name, earlier, here)) return false;
      }
    }
    uint32_t position = uint32_t(index_.entries_.size());
    index_.entries_.push_back({key, diskName, folder, FolderIndex::kNone});
    if (chain == index_.chains_.end()) {
      index_.chains_.emplace(key, FolderIndex::Chain{position, position});
    } else {
      // Appending at the tail keeps walk order: with positions 3 and 7 under one key, entry 3
      // points to 7 and the chain becomes {3, 7}.
      index_.entries_[chain->second.last].nextSameKey = position;
      chain->second.last = position;
    }
    if (progress_) progress_(index_.entries_.size());
    return true;
  }

  FolderIndex& index_;
  const FolderIndex::DuplicateHandler& onDuplicate_;
  const FolderIndex::Progress& progress_;
  std::set<std::pair<dev_t, ino_t>> visited_;
};

FolderIndex FolderIndex::build(const fs::path& root, const DuplicateHandler& onDuplicate, const Progress& progress) {
  FolderIndex index;
  // A trailing slash leaves an empty file name; parent_path turns "/game/data/" into "/game/data",
  // so the relative path starts with "data".
  fs::path folder = root.has_filename() ? root : root.parent_path();
  FolderWalk walk(index, onDuplicate, progress);
  walk.walk(folder, sjis::fromUtf8(folder.filename().string()));
  return index;
}

const FolderEntry* FolderIndex::first(uint64_t key) const {
  auto chain = chains_.find(key);
  return chain == chains_.end() ? nullptr : &entries_[chain->second.first];
}

}  // namespace sorven::storage
