/*
 * Resolves a bare file name to an open stream, a location, a size or a time by walking the
 * registered sets in order until one answers. registerSet fills that list through load, which
 * prefers an archive to a folder and reads its table or indexes the tree right away, so later
 * lookups go by key. Opening and locating share search; size and time walk the sets on their own
 * and open nothing. The list and the indexes are read and changed under one recursive lock, which
 * lets callbacks during a folder walk search again on the same thread.
 */
#include "storage/file_access.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/format.h"
#include "common/sjis.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "common/folded_path.h"

namespace sorven::storage {
namespace fs = std::filesystem;

struct FileAccess::ResourceSet {
  std::string name;
  bool streamSet = false;
  SetKind kind = SetKind::Folder;
  fs::path path;  // the archive file opened, or the set folder
  std::optional<Archive> archive;
  FolderIndex index;
};

// The file pointer is null when only a location was asked for; otherwise the receiver takes over
// an open stream.
struct FileAccess::Found {
  Location location;
  std::FILE* file = nullptr;  // when asked to open
};

namespace {

// Keys of one request, each computed when the first set of its kind is reached.
class RequestKeys {
 public:
  explicit RequestKeys(std::string_view name) : name_(name) {}
  uint32_t key32() {
    // The key is held as an optional because 0 is a possible hash and could not mark it as not yet
    // computed.
    if (!key32_) key32_ = memberKey32(name_);
    return *key32_;
  }
  uint64_t key64() {
    if (!key64_) key64_ = memberKey64(name_);
    return *key64_;
  }

 private:
  std::string_view name_;
  std::optional<uint32_t> key32_;
  std::optional<uint64_t> key64_;
};

bool containsBackslash(std::string_view name) {
  // Steps by whole characters, as the second byte of a Shift-JIS character can equal a backslash:
  // 83 5C is one katakana, not a path separator.
  for (size_t pos = 0; pos < name.size(); pos += sjis::charLength(name, pos))
    if (name[pos] == '\\') return true;
  return false;
}

std::FILE* openAt(const fs::path& file, uint64_t offset) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  // A failed seek closes the file here, so the caller gets either a stream standing at the offset
  // or null.
  if (stream && offset != 0 && std::fseek(stream, long(offset), SEEK_SET) != 0) {
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}

// A folder file, opened; its length is taken from the open file, so that a search costs the
// one open. Directories and devices under an indexed name do not count.
std::FILE* openRegular(const fs::path& file, uint64_t& size) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  struct stat info;
  if (stream && (::fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode))) {
    std::fclose(stream);
    return nullptr;
  }
  if (stream) size = uint64_t(info.st_size);
  return stream;
}

std::optional<struct stat> statFile(const fs::path& file) {
  struct stat info;
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return info;
}

uint64_t windowsFileTime(const struct stat& info) {
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  // Whole seconds become 10,000,000 units each and the nanoseconds are cut to units of 100: the
  // Unix epoch gives 116444736000000000, and 250 ns more add 2.
  return uint64_t(info.st_mtim.tv_sec + kSecondsFrom1601To1970) * 10000000u + uint64_t(info.st_mtim.tv_nsec / 100);
}

}  // namespace

bool isSoundName(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view extension = name.substr(dot);
  return sjis::equalsFolded(extension, ".ogg") || sjis::equalsFolded(extension, ".wav");
}

FileAccess::FileAccess(platform::MessageBoxes& boxes, fs::path workingFolder, ExitHandler endRuntime)
    : boxes_(boxes), endRuntime_(std::move(endRuntime)), workingFolder_(std::move(workingFolder)) {}

// Defined here because destroying sets_ needs the complete ResourceSet, which the header only
// declares.
FileAccess::~FileAccess() = default;

void FileAccess::setCaption(std::string sjisTitle) { caption_ = std::move(sjisTitle); }
void FileAccess::setWalkProgress(FolderIndex::Progress progress) { walkProgress_ = std::move(progress); }

void FileAccess::endRuntime(int exitCode) {
  if (endRuntime_) endRuntime_(exitCode);
  // Reached when no handler is set or the handler comes back, so that callers can rely on this
  // never returning.
  std::exit(exitCode);
}

FileAccess::ResourceSet* FileAccess::findSet(std::string_view setName) {
  for (auto& set : sets_)
    if (sjis::equalsFolded(set->name, setName)) return set.get();
  return nullptr;
}

RegisterResult FileAccess::registerSet(std::string_view setName, bool streamSet) {
  std::lock_guard guard(lock_);
  if (ResourceSet* existing = findSet(setName)) {
    if (existing->archive) return RegisterResult::Archive32;  // archives stay loaded
    // A folder set is walked again in its old place in the search order, and its streamSet flag
    // stays as first given. It remains listed even if nothing is found this time.
    existing->index = FolderIndex();
    return load(*existing);
  }
  auto set = std::make_unique<ResourceSet>();
  set->name = std::string(setName);
  set->streamSet = streamSet;
  RegisterResult result = load(*set);
  // A new set joins the list only after loading, so a search made by a handler during the walk
  // does not see it yet.
  if (result != RegisterResult::NotFound) sets_.push_back(std::move(set));
  return result;
}

std::optional<fs::path> FileAccess::findFolder(const fs::path& relative) const {
  std::error_code error;
  // The base folder comes before the working folder, as for archives in load.
  for (const fs::path* folder : {&baseFolder_, &workingFolder_}) {
    if (folder == &baseFolder_ && folder->empty()) continue;
    fs::path found = findFolded(*folder, relative);
    if (fs::is_directory(found, error)) return found;
  }
  return std::nullopt;
}

RegisterResult FileAccess::load(ResourceSet& set) {
  fs::path relative = platform::toFileSystemPath(set.name);
  fs::path archiveName = relative;
  archiveName += ".arc";
  std::vector<fs::path> candidates;
  if (!baseFolder_.empty()) candidates.push_back(findFolded(baseFolder_, archiveName));
  candidates.push_back(findFolded(workingFolder_, archiveName));
  for (const fs::path& candidate : candidates) {
    LoadResult loaded = loadArchive(candidate);
    // Only a missing archive passes on to the next candidate, and then to the folder; a damaged
    // one ends the runtime rather than letting another source take its place.
    if (loaded.status == LoadStatus::Missing) continue;
    if (loaded.status == LoadStatus::Damaged) {
      std::fprintf(stderr, "sorven: %s is damaged: %s\n", candidate.c_str(), loaded.damage.c_str());
      boxes_.show({platform::BoxIcon::Error, platform::BoxButtons::Ok, caption_, damageMessage(set.name), true, true});
      endRuntime(-1);
    }
    set.path = candidate;
    set.kind = loaded.archive->wideKeys() ? SetKind::Archive64 : SetKind::Archive32;
    set.archive = std::move(loaded.archive);
    return set.kind == SetKind::Archive64 ? RegisterResult::Archive64 : RegisterResult::Archive32;
  }

  std::optional<fs::path> folder = findFolder(relative);
  if (!folder) return RegisterResult::NotFound;
  set.kind = SetKind::Folder;
  set.path = *folder;
  set.index = FolderIndex::build(
      *folder, [this](const std::string& file, const std::string& earlier, const std::string& here) {
        return askDuplicate(file, earlier, here);
      },
      walkProgress_);
  // An empty index counts as not found, which keeps a new set out of the list.
  return set.index.empty() ? RegisterResult::NotFound : RegisterResult::Folder;
}

bool FileAccess::askDuplicate(const std::string& file, const std::string& earlier, const std::string& here) {
  std::string text = message("ファイル[ %s ]が[ %s ]と[ %s ]に存在します", file.c_str(), earlier.c_str(), here.c_str());
  if (!boxes_.retryableError(caption_, text)) endRuntime(-1);
  // Cancel has ended the runtime by now, so true is the only answer.
  return true;
}

void FileAccess::releaseSet(std::string_view setName) {
  std::lock_guard guard(lock_);
  auto it = std::find_if(sets_.begin(), sets_.end(),
                         [&](const auto& set) { return sjis::equalsFolded(set->name, setName); });
  if (it != sets_.end()) sets_.erase(it);
}

std::vector<std::string> FileAccess::setNames() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> names;
  for (const auto& set : sets_) names.push_back(set->name);
  return names;
}

std::vector<FileAccess::SetInfo> FileAccess::sets() const {
  std::lock_guard guard(lock_);
  std::vector<SetInfo> infos;
  for (const auto& set : sets_) infos.push_back({set->name, set->kind, set->path});
  return infos;
}

std::optional<FileAccess::Found> FileAccess::search(std::string_view name, bool open) const {
  if (containsBackslash(name)) return std::nullopt;
  std::lock_guard guard(lock_);
  RequestKeys keys(name);
  // A location request opens the file too and closes it again, so whatever is located has been
  // opened once, and a file that cannot be opened is passed over.
  auto result = [open](fs::path file, std::FILE* stream, uint64_t offset, uint64_t size, bool inArchive) {
    if (!open) {
      std::fclose(stream);
      stream = nullptr;
    }
    return Found{{std::move(file), offset, size, inArchive}, stream};
  };
  auto folderFile = [&](fs::path file) -> std::optional<Found> {
    uint64_t size = 0;
    std::FILE* stream = openRegular(file, size);
    if (!stream) return std::nullopt;
    return result(std::move(file), stream, 0, size, false);
  };
  for (const auto& set : sets_) {
    if (set->kind == SetKind::Folder) {
      // The entries chained from the first are tried in turn until one opens as a regular file. If
      // none does, the search goes on to the next set.
      for (const FolderEntry* entry = set->index.first(keys.key64()); entry; entry = set->index.next(*entry))
        if (auto found = folderFile(set->index.fullPath(*entry))) return found;
      continue;
    }
    uint64_t key = set->kind == SetKind::Archive64 ? keys.key64() : keys.key32();
    if (std::optional<Member> member = set->archive->findKey(key))
      if (std::FILE* stream = openAt(set->path, member->offset))
        return result(set->path, stream, member->offset, member->size, true);
  }
  // Sounds need not belong to a set: after all sets have failed, the name is tried as a path below
  // the base folder.
  if (isSoundName(name) && !baseFolder_.empty()) {
    if (std::optional<fs::path> relative = platform::pathInsideFolder(name))
      return folderFile(findFolded(baseFolder_, *relative));
  }
  return std::nullopt;
}

std::unique_ptr<ResourceStream> FileAccess::openResource(std::string_view name) const {
  std::optional<Found> found = search(name, true);
  if (!found) return nullptr;
  return std::make_unique<ResourceStream>(found->file, found->location.offset, found->location.size);
}

std::unique_ptr<ResourceStream> FileAccess::ffopen(std::string_view name) {
  for (;;) {
    if (auto stream = openResource(name)) return stream;
    std::string text = message("Ffopen : ファイル[%s]の読み込みで失敗しました", std::string(name).c_str());
    // Only Retry leads to another round. This method takes no lock around the box, so the other
    // thread can go on searching while it waits for an answer.
    if (!boxes_.retryableError(caption_, text)) endRuntime(-1);
  }
}

std::optional<Location> FileAccess::locateResource(std::string_view name) const {
  std::optional<Found> found = search(name, false);
  if (!found) return std::nullopt;
  return found->location;
}

std::optional<std::vector<uint8_t>> FileAccess::readResource(std::string_view name) const {
  std::unique_ptr<ResourceStream> stream = openResource(name);
  if (!stream) return std::nullopt;
  std::vector<uint8_t> bytes = stream->readAll();
  if (bytes.size() != stream->size()) return std::nullopt;  // the file shrank under us
  return bytes;
}

uint64_t FileAccess::resourceSize(std::string_view name) const {
  std::lock_guard guard(lock_);
  RequestKeys keys(name);
  bool sound = isSoundName(name);
  for (const auto& set : sets_) {
    if (set->kind == SetKind::Folder) {
      // A stream set counts only for sounds here, so another name goes on to the next set even if
      // this one holds it.
      if (set->streamSet && !sound) continue;
      for (const FolderEntry* entry = set->index.first(keys.key64()); entry; entry = set->index.next(*entry))
        if (std::optional<struct stat> info = statFile(set->index.fullPath(*entry))) return uint64_t(info->st_size);
      continue;
    }
    uint64_t key = set->kind == SetKind::Archive64 ? keys.key64() : keys.key32();
    // The size comes from the table in memory, without touching the archive file.
    if (std::optional<Member> member = set->archive->findKey(key)) return member->size;
  }
  return 0;
}

uint64_t FileAccess::resourceFileTime(std::string_view name) const {
  std::lock_guard guard(lock_);
  // Only folder sets are asked, and they are looked up by the 64-bit key, so one key is enough.
  uint64_t key = memberKey64(name);
  for (const auto& set : sets_) {
    if (set->kind != SetKind::Folder) continue;
    for (const FolderEntry* entry = set->index.first(key); entry; entry = set->index.next(*entry))
      if (std::optional<struct stat> info = statFile(set->index.fullPath(*entry))) return windowsFileTime(*info);
  }
  return 0;
}

void FileAccess::setBaseFolder(const fs::path& folder) { baseFolder_ = folder; }

fs::path FileAccess::userDataPath(std::string_view relativePath) const {
  fs::path relative = platform::toFileSystemPath(relativePath);
  return findFolded(userDataFolder_, relative);
}

}  // namespace sorven::storage
