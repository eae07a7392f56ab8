// Any text as an svasm --names file: whatever names it gives, the listing of an object must
// still assemble back to the same object.
#include <cstdlib>

#include "svasm/assembler.h"
#include "svasm/name_book.h"

namespace {

const sorven::vm::ObjectImage& sample() {
  static const sorven::vm::ObjectImage image = [] {
    auto result = sorven::svasm::assemble(R"(
.entry main
.function $init@GLOBAL
    push.i 1
    set.i.pop #booted@GLOBAL
    push.i 0
    return
main:
    push.var @flag@GLOBAL
    jf done
    call.pop $init@GLOBAL, 0
done:
    builtin.pop system_end, 0
    push.i 0
    return
)", "sample");
    if (!result.image) std::abort();
    return *result.image;
  }();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sorven::svasm::NameBook names;
  names.addLines(std::string_view(reinterpret_cast<const char*>(data), size));
  auto again = sorven::svasm::assemble(sorven::svasm::disassemble(sample(), &names), "fuzz");
  if (!again.image || *again.image != sample()) std::abort();
  return 0;
}
