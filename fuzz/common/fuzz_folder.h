#pragma once
// A scratch folder for targets that need files on disk: made once per process under the
// temporary folder and removed at exit, also when the process ends by a signal that libFuzzer
// turns into exit() (-close_fd_mask, -max_total_time), and when a sanitizer ends it with a
// report (its death callback runs before the process goes).

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
#define SORVEN_FUZZ_DEATH_CALLBACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVEN_FUZZ_DEATH_CALLBACK 1
#endif
#endif
#ifdef SORVEN_FUZZ_DEATH_CALLBACK
#include <sanitizer/common_interface_defs.h>
#endif

namespace sorven::fuzz {

inline const std::filesystem::path& scratchFolder() {
  // Never destroyed: the exit handler below needs it after static destructors have run.
  static const std::filesystem::path* folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorven-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    auto* made = new std::filesystem::path(pattern);
    auto remove = [] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    };
    std::atexit(remove);
#ifdef SORVEN_FUZZ_DEATH_CALLBACK
    __sanitizer_set_death_callback(remove);
#endif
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
