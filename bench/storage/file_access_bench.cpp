// Folder sets are indexed once and a lookup costs no more than opening the one file.
// Each measure has a peer in the same run: registration against a bare walk of the same tree,
// a million lookups against opening the same files by their known paths.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "storage/file_access.h"

namespace {

namespace fs = std::filesystem;
// Builds a temporary tree of 100,000 one-byte files and times indexing it and opening files from
// it through FileAccess, each beside a plain filesystem peer. All four benchmarks share one tree,
// created on first use and removed at normal program exit. They touch it before their loops, so
// building it is never timed. Both opening loops visit the files in the same scattered order.
constexpr int kFolders = 100, kFilesPerFolder = 1000;
constexpr size_t kLookups = 1000000;

struct Tree {
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "sorven-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's writable buffer; root
    // then takes its own copy of the resulting path.
    root = mkdtemp(pattern.data());
    for (int folder = 0; folder < kFolders; ++folder) {
      fs::path dir = root / "data" / "sub" / std::to_string(folder);
      fs::create_directories(dir);
      for (int file = 0; file < kFilesPerFolder; ++file) {
        std::string name = "f";
        // Numbering runs on across folders, so a bare name identifies one file: folder 3, file 5
        // is f3005.png.
        name += std::to_string(folder * kFilesPerFolder + file);
        name += ".png";
        std::ofstream(dir / name) << 'x';
        names.push_back(name);
        // Both vectors grow together, so one index selects the same file by name and by full path.
        paths.push_back(dir / name);
      }
    }
    // Both measures then start from a warm directory cache.
    for (const auto& entry : fs::recursive_directory_iterator(root)) benchmark::DoNotOptimize(entry.is_regular_file());
  }
  ~Tree() { fs::remove_all(root); }
  fs::path root;
  std::vector<std::string> names;
  std::vector<fs::path> paths;
};

Tree& tree() {
  static Tree instance;
  return instance;
}

void RegisterFolderSet(benchmark::State& state) {
  auto boxes = sorven::platform::makeHeadlessMessageBoxes(false);
  tree();
  for (auto _ : state) {
    // A fresh object in every iteration makes each registration start without an earlier index;
    // its construction and destruction are timed too.
    sorven::storage::FileAccess files(*boxes, tree().root, nullptr);
    benchmark::DoNotOptimize(files.registerSet("data", false));
  }
  state.counters["files"] = double(tree().names.size());
}

void PeerWalkTree(benchmark::State& state) {
  tree();
  for (auto _ : state) {
    size_t count = 0;
    // Directories add 0, so the count ends at 100,000.
    for (const auto& entry : fs::recursive_directory_iterator(tree().root / "data")) count += entry.is_regular_file();
    benchmark::DoNotOptimize(count);
  }
}

void MillionLookups(benchmark::State& state) {
  auto boxes = sorven::platform::makeHeadlessMessageBoxes(false);
  sorven::storage::FileAccess files(*boxes, tree().root, nullptr);
  // Registered before the loop, so only the lookups are timed.
  files.registerSet("data", false);
  for (auto _ : state)
    for (size_t i = 0; i < kLookups; ++i) benchmark::DoNotOptimize(files.openResource(tree().names[i * 7919 % tree().names.size()]));
}

void PeerMillionOpens(benchmark::State& state) {
  tree();
  for (auto _ : state)
    for (size_t i = 0; i < kLookups; ++i) {
      // 7919 shares no factor with 100,000, so a million steps open each file exactly ten times
      // while jumping between folders: i = 1 gives file 7919 in folder 7, i = 2 gives 15838 in
      // folder 15.
      std::FILE* file = std::fopen(tree().paths[i * 7919 % tree().paths.size()].c_str(), "rb");
      benchmark::DoNotOptimize(file);
      if (file) std::fclose(file);
    }
}

BENCHMARK(PeerWalkTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RegisterFolderSet)->Unit(benchmark::kMillisecond)->Iterations(3);
// One iteration is already a million lookups, so the count is fixed instead of left to the
// library.
BENCHMARK(MillionLookups)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeerMillionOpens)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
