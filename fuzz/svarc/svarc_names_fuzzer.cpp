// Any text as the names list of svarc unpack: nothing may be written outside the output folder.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fuzz_folder.h"
#include "svarc.h"

namespace {

// Two members, "a.txt" and "bg012.png", in a version 2 archive.
void writeSampleArchive(const std::filesystem::path& file) {
  using sorven::storage::ArchiveEntry;
  // Keys aside, these numbers must agree with the member bytes below: "alpha" is 5 bytes at 52,
  // "PNGDATA" 7 bytes at 57, and 57 + 7 = 64 is the size passed on.
  std::vector<ArchiveEntry> entries{{0xc1ebf7ba, 52, 5}, {0xcea28c1d, 57, 7}};
  std::vector<uint8_t> bytes = sorven::storage::archiveHeaderAndTable(sorven::storage::ArchiveVersion::V2, entries, 64);
  std::string members = "alphaPNGDATA";
  bytes.insert(bytes.end(), members.begin(), members.end());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path root = sorven::fuzz::freshFolder("svarc");
  // Two levels deep, so that a name climbing one to three levels out of "out" still lands under
  // `root`, where the walk below sees it.
  std::filesystem::path inside = root / "deep" / "deeper";
  std::filesystem::create_directories(inside);
  writeSampleArchive(inside / "data.arc");
  std::vector<std::string> names;
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  // Empty lines become empty names: "a\n\nb" gives three.
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  std::ostringstream err;
  sorven::svarc::unpack(inside / "data.arc", inside / "out", names, true, err);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string path = entry.path().string();
    // The archive is put outside "out" by this function itself, so it is exempt, as are
    // directories.
    if (path.rfind((inside / "out").string(), 0) != 0 && entry.path() != inside / "data.arc" &&
        !std::filesystem::is_directory(entry.path()) )
      std::abort();
  }
  return 0;
}
