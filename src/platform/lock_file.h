#pragma once
// An exclusive lock file, held while the object lives: what stands in for a named mutex.

#include <filesystem>
#include <memory>

namespace sorven::platform {

enum class LockState { Acquired, HeldElsewhere, Unavailable };

class LockFile {
 public:
  explicit LockFile(const std::filesystem::path& path);
  ~LockFile();  // a held lock is released and its file removed
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock without waiting. Unavailable when the file cannot be made at all.
  LockState tryLock();
  void unlock();

 private:
  struct Toolkit;
  std::unique_ptr<Toolkit> toolkit_;
};

}  // namespace sorven::platform
