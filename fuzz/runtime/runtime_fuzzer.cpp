// Scripts calling every built-in of the runtime with hostile arguments (see runtime_harness.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/runtime/runtime_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sorven::fuzz::runProgram({data, size});
  return 0;
}
