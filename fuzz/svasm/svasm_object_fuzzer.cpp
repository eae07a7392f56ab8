// Object file bytes -> disassembly -> assembly must give the same file.
#include <cstdlib>

#include "svasm/assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  auto image = sorven::vm::parseObject(file);
  if (!image) return 0;
  auto again = sorven::svasm::assemble(sorven::svasm::disassemble(*image), "fuzz");
  if (!again.image || *again.image != *image) std::abort();
  return 0;
}
