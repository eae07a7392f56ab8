// Arbitrary bytes as an object file: whatever loads runs for a bounded number of passes, from
// its entry and from every function, with a registered waiting built-in to exercise the stack.

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/script_errors.h"
#include "vm/machine.h"
#include "vm/variable_builtins.h"

namespace {

// Cancels after a bounded number of reports, as a player would, so missing functions end.
class BoundedErrors final : public sorven::ScriptErrors {
 public:
  void report(const std::string&) override {
    if (++count_ > 200) throw sorven::vm::RuntimeExit{-1, true};
  }
  void warn(const std::string&) override {}

 private:
  int count_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sorven::vm;
  auto image = parseObject(std::span<const uint8_t>(data, size));
  if (!image) return 0;
  BoundedErrors errors;
  TextWithoutLayout text;
  Machine m(errors, {text});
  registerVariableBuiltins(m);
  m.addWaiting("wait", [n = 0](BuiltinCall&) mutable { return ++n % 2 == 0; });
  ScriptObject* object = m.objects().install("FUZZ.SVO", 0, std::move(*image), m.readMarks());
  std::vector<uint32_t> starts;
  if (object->entry >= 0) starts.push_back(object->entryAddress());
  for (const auto& f : object->functions) starts.push_back(object->base + f.offset);
  try {
    for (uint32_t start : starts) {
      m.reset();
      m.frame().position = start;
      for (int pass = 0; pass < 64 && !m.threads().empty(); ++pass) {
        for (const auto& t : m.threads()) {
          m.makeCurrent(t.get());
          m.limitInstructions(2000);
          m.runSlice();
        }
        m.handleEndingThreads();
      }
    }
  } catch (const RuntimeExit&) {
  }
  return 0;
}
