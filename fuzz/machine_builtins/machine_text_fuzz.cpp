// Arbitrary bytes as a script's text file and as string arguments: nothing may read outside
// its buffer, and every reader must reach the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vm/desktop/machine_strings.h"
#include "vm/desktop/machine_text_file.h"

using namespace sorven::vm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Each read consumes at least one byte until the end, so the loop is bounded by the size.
  TextFileReader reader{std::string(bytes)};
  for (size_t step = 0; step <= size + 1; ++step) {
    switch (step % 3) {
      case 0:
        if (!reader.nextField()) step = size + 2;
        break;
      case 1: reader.nextContentLine(); break;
      case 2: reader.nextUncommentedLine(); break;
    }
  }

  size_t half = size / 2;
  std::string_view first = bytes.substr(0, half), second = bytes.substr(half);
  wildcardMatch(first, second);
  findFolded(first, second);
  splitFields(bytes);
  leadingInt(bytes);
  int64_t start = size ? static_cast<int8_t>(data[0]) : 0;
  int64_t count = size > 1 ? static_cast<int8_t>(data[1]) : 0;
  std::string range = charRange(bytes, start, count);
  if (range.size() > size) __builtin_trap();
  if (cutToBytes(bytes, half).size() > half) __builtin_trap();
  return 0;
}
