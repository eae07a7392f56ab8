/*
 * Keeps one inter-process lock on a file through a QLockFile held in a private struct.
 */
#include "platform/lock_file.h"

#include <QLockFile>

namespace sorven::platform {

struct LockFile::Toolkit {
  explicit Toolkit(const std::filesystem::path& path) : lock(QString::fromStdString(path.string())) {}
  QLockFile lock;
};

LockFile::LockFile(const std::filesystem::path& path) : toolkit_(std::make_unique<Toolkit>(path)) {}
LockFile::~LockFile() = default;

LockState LockFile::tryLock() {
  // A timeout of 0 makes one attempt and returns at once instead of waiting for the holder.
  if (toolkit_->lock.tryLock(0)) return LockState::Acquired;
  // LockFailedError means that another holder has the lock; the other errors mean that the lock
  // file itself could not be used.
  return toolkit_->lock.error() == QLockFile::LockFailedError ? LockState::HeldElsewhere : LockState::Unavailable;
}

void LockFile::unlock() { toolkit_->lock.unlock(); }

}  // namespace sorven::platform
