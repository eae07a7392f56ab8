// A save is written to a temporary file, flushed and renamed into place: a process killed at
// any moment leaves the old file or the new one on disk, never a mixture or nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "common/whole_file.h"

namespace sorven {
namespace {

TEST(AtomicWrite, SavesKilledAtRandomMomentsLeaveAWholeFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("sorven_atomic_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "sorven_0001.sav";
  // Two versions of a save, each its own byte throughout, big enough to take several writes.
  const std::vector<uint8_t> versions[2] = {std::vector<uint8_t>(300000, 'A'), std::vector<uint8_t>(200000, 'B')};
  ASSERT_TRUE(writeFileAtomically(file, versions[0]));
  std::mt19937 random(12345);
  for (int kill = 0; kill < 200; ++kill) {
    pid_t child = ::fork();
    if (child == 0) {
      for (int i = 1;; ++i) writeFileAtomically(file, versions[i % 2]);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::optional<std::vector<uint8_t>> onDisk = readWholeFile(file);
    ASSERT_TRUE(onDisk) << "after kill " << kill;
    ASSERT_TRUE(*onDisk == versions[0] || *onDisk == versions[1]) << "after kill " << kill;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorven
