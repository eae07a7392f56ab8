// Any bytes as the system file. Whatever is read writes a file that reads back to itself: the
// second write must give the same bytes as the first, and no count may be left behind.
#include <cstdlib>

#include "persist/system_file.h"

namespace {

std::vector<uint8_t> roundTrip(std::span<const uint8_t> file) {
  sorven::vm::Heap heap;
  sorven::vm::VariableTable persistent;
  sorven::persist::SeenNames seen;
  sorven::persist::decodeSystemFile(file, heap, persistent, seen);
  std::vector<uint8_t> written = sorven::persist::encodeSystemFile(persistent.records(), heap, seen);
  persistent.clear(heap);
  if (heap.liveObjects() != 0) std::abort();
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> once = roundTrip(std::span<const uint8_t>(data, size));
  if (roundTrip(once) != once) std::abort();
  return 0;
}
