// Any bytes as the read-mark file. Reading puts each record at the head and writing starts
// there, so one round trip reverses the records: two round trips must give the same file.
#include <cstdlib>

#include "vm/read_marks.h"

namespace {

std::vector<uint8_t> roundTrip(std::span<const uint8_t> file) {
  sorven::vm::ReadMarks marks;
  marks.readFile(file);
  return marks.writeFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> once = roundTrip(std::span<const uint8_t>(data, size));
  if (roundTrip(roundTrip(once)) != once) std::abort();
  return 0;
}
