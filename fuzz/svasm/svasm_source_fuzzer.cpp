// Any source text assembles or fails cleanly; what assembles survives a round trip.
#include <cstdlib>
#include <string_view>

#include "svasm/assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  auto result = sorven::svasm::assemble(source, "fuzz");
  if (result.image.has_value() == !result.errors.empty()) std::abort();
  if (!result.image) return 0;
  auto again = sorven::svasm::assemble(sorven::svasm::disassemble(*result.image), "fuzz");
  if (!again.image || *again.image != *result.image) std::abort();
  return 0;
}
