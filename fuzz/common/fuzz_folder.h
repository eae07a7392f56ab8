#pragma once
// A scratch folder for targets that need files on disk: made once per process under the
// temporary folder and removed at exit, also when the process ends by a signal that libFuzzer
// turns into exit() (-close_fd_mask, -max_total_time); a crash may leave it, with a name that
// says where it came from.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace sorven::fuzz {

inline const std::filesystem::path& scratchFolder() {
  // Never destroyed: the exit handler below needs it after static destructors have run.
  static const std::filesystem::path* folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorven-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    auto* made = new std::filesystem::path(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return made;
  }();
  return *folder;
}

// An empty folder below the scratch folder, emptied again for every input.
inline std::filesystem::path freshFolder(const char* name) {
  std::filesystem::path folder = scratchFolder() / name;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace sorven::fuzz
