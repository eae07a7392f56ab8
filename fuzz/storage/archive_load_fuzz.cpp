// Any bytes as an archive: loading never reads outside the file or allocates beyond it, and
// every member it accepts lies inside the file.
#include <cstdio>
#include <cstdlib>

#include "storage/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen needs a buffer
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  sorven::storage::LoadResult result = sorven::storage::loadArchive(file, "fuzz.arc");
  std::fclose(file);
  if (!result.archive) return 0;
  for (const sorven::storage::ArchiveEntry& entry : result.archive->entries()) {
    if (uint64_t(entry.offset) + entry.size > size) std::abort();
    result.archive->findKey(entry.key);
  }
  result.archive->find("bg012.png");
  return 0;
}
