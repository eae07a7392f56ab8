/*
 * Keeps the cached copy of a set's archive in step with its master in the working folder. A
 * refresh waits for the master to become readable, compares the two modification times and copies
 * the file when the copy is absent or older. Since a copy carries its master's time, the
 * comparison needs no record of its own. If the master stays unreadable, an existing copy is
 * deleted once the retries run out.
 */
#include "storage/archive_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "common/format.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "common/folded_path.h"
#include "storage/file_access.h"

namespace sorven::storage {
namespace fs = std::filesystem;

namespace {

// A copy counts as current unless the master is newer by more than 0.25 ms.
constexpr int64_t kSlackNs = 250000;

std::optional<struct timespec> modificationTime(const fs::path& file) {
  struct stat info;
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return info.st_mtim;
}

bool canOpen(const fs::path& file) { return ::access(file.c_str(), R_OK) == 0; }

int64_t nanoseconds(const struct timespec& time) { return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec; }

// Copies through a temporary file renamed into place, keeping the master's time as the copy's,
// so that the next start sees the copy as current.
bool copyWithTime(const fs::path& master, const fs::path& copy, const struct timespec& time) {
  fs::path temporary = copy;
  // The temporary lies beside the copy, so the rename stays within one file system and replaces
  // the old copy in one step; a half-written file never stands under the archive's name.
  temporary += ".tmp";
  std::error_code error;
  fs::create_directories(copy.parent_path(), error);
  if (!fs::copy_file(master, temporary, fs::copy_options::overwrite_existing, error)) return false;
  struct timespec times[2] = {time, time};
  ::utimensat(AT_FDCWD, temporary.c_str(), times, 0);
  fs::rename(temporary, copy, error);
  if (error) fs::remove(temporary, error);
  return !error;
}

}  // namespace

void ArchiveCache::refresh(std::string_view setName) {
  if (files_.archiveCacheFolder().empty()) return;
  fs::path archiveName = platform::toFileSystemPath(setName);
  archiveName += ".arc";
  fs::path master = findFolded(files_.workingFolder(), archiveName);
  fs::path copy = findFolded(files_.archiveCacheFolder(), archiveName);
  std::string name(setName);
  auto inform = [&](const char* utf8Format) {
    files_.boxes().show({platform::BoxIcon::None, platform::BoxButtons::Ok, files_.caption(),
                         message(utf8Format, name.c_str()), true, false});
  };
  std::error_code error;
  if (discardCopies_) fs::remove(copy, error);

  // A removable medium may take a moment to answer.
  for (int attempt = 0; !canOpen(master); ++attempt) {
    // With neither master nor copy there is nothing to keep current, so no time is spent on
    // retries. Otherwise 20 waits of 5 ms give the master about 100 ms.
    if (!fs::exists(copy, error)) return;
    if (attempt == kMasterRetries) {
      inform("[%s]のオリジナルファイルが開けません。キャッシュを消去します");
      fs::remove(copy, error);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  std::optional<struct timespec> masterTime = modificationTime(master);
  if (!masterTime) return;
  std::optional<struct timespec> copyTime = modificationTime(copy);
  if (!copyTime) {
    inform("[%s]が新規に作成されました。キャッシュします");
  } else if (nanoseconds(*masterTime) > nanoseconds(*copyTime) + kSlackNs) {
    // A master 300,000 ns newer than the copy gets here; one 200,000 ns newer falls within the
    // slack and is left alone.
    inform("[%s]が更新されました。キャッシュします");
  } else {
    return;
  }
  copyWithTime(master, copy, *masterTime);
}

}  // namespace sorven::storage
