// Scripts calling every built-in of the runtime with hostile arguments (see runtime_harness.h).
//
//   cmake --preset fuzz && cmake --build --preset fuzz --target runtime_fuzzer
//   ASAN_OPTIONS=allocator_may_return_null=1 build/fuzz/fuzz/runtime/runtime_fuzzer -fork=8 \
//     -ignore_ooms=1 -rss_limit_mb=4096 -malloc_limit_mb=2200 -max_len=600 CORPUS
//
// Pages up to a 32-bit word of bytes are legitimate, so the malloc limit sits just above 2 GiB.
// SORVEN_FUZZ_VERBOSE=1 prints every message box while a case is replayed.

#include <cstddef>
#include <cstdint>

#include "fuzz/runtime/runtime_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sorven::fuzz::runProgram({data, size});
  return 0;
}
