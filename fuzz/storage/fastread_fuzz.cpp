// Any bytes as fastread.inf: every line that comes back is trimmed, free of comments and within
// the engine's 511-byte pieces.
#include <cstdlib>
#include <fstream>

#include "fuzz_folder.h"
#include "storage/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path folder = sorven::fuzz::freshFolder("fastread");
  std::ofstream(folder / "fastread.inf", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  for (const std::string& line : sorven::storage::readFastReadLines(folder)) {
    if (line.empty() || line.size() > 511 || uint8_t(line.front()) <= 0x20 || uint8_t(line.back()) <= 0x20) std::abort();
    if (line.find(';') != std::string::npos || line.find("//") != std::string::npos) std::abort();
  }
  return 0;
}
