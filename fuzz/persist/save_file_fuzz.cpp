// Any bytes as a save file naming the object FUZZ.SVO. What the check accepts must load, and
// the loaded main thread then runs a bounded slice: every frame lies inside its object, so
// nothing runs outside one; what the check refuses must not load either.
#include <cstdlib>

#include "common/little_endian.h"
#include "common/script_errors.h"
#include "persist/machine_state.h"
#include "persist/save_file.h"
#include "vm/machine.h"
#include "vm/opcode_table.h"

namespace {

using namespace sorven;

class BoundedErrors final : public ScriptErrors {
 public:
  void report(const std::string&) override {
    if (++count_ > 200) throw vm::RuntimeExit{-1, true};
  }
  void warn(const std::string&) override {}

 private:
  int count_ = 0;
};

// push.i 1, push.i 2, add.i, return: a few instructions to land on, in and between.
vm::ObjectImage fuzzObject() {
  vm::ObjectImage image;
  image.entry = 0;
  auto op = [&](vm::Op o) {
    image.code.resize(image.code.size() + 2);
    storeLe16(image.code.data() + image.code.size() - 2, vm::code(o));
  };
  auto imm = [&](uint32_t v) { appendLe32(image.code, v); };
  op(vm::Op::PushInt), imm(1), op(vm::Op::PushInt), imm(2), op(vm::Op::AddInt), op(vm::Op::Return);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<persist::Snapshot> snapshot = persist::decodeSave(std::span<const uint8_t>(data, size));
  if (!snapshot) return 0;
  BoundedErrors errors;
  vm::TextWithoutLayout text;
  vm::Machine m(errors, {text});
  m.objects().install("FUZZ.SVO", 0, fuzzObject(), m.readMarks());
  auto byName = [&m](const std::string& name) { return m.objects().find(vm::normaliseObjectName(name)); };
  bool acceptable = persist::checkMachineState(*snapshot, byName);
  m.reset();
  if (persist::restoreMachineState(*snapshot, m, byName) != acceptable) std::abort();
  if (!acceptable) return 0;
  try {
    m.makeCurrent(m.mainThread());
    m.limitInstructions(2000);
    m.runSlice();
  } catch (const vm::RuntimeExit&) {
  }
  return 0;
}
