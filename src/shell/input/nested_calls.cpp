#include "shell/input/nested_calls.h"

#include "vm/machine.h"

namespace sorven::shell::input {

void cleanUpBuiltinCall(vm::Machine& m, int argCount, bool keep) {
  m.dropTo(m.frame().top - argCount);
  if (keep) m.pushInt(0);
}

// Functions are looked up from the calling frame, before any of them is entered.
void NestedCalls::add(uint32_t function, std::initializer_list<int32_t> arguments) {
  if (function) calls_.push_back({m_.findFunction(function), arguments});
}

// Each call's arguments go on the frame entered last, first argument on top.
void NestedCalls::enter() {
  for (auto call = calls_.rbegin(); call != calls_.rend(); ++call) {
    for (auto arg = call->arguments.rbegin(); arg != call->arguments.rend(); ++arg) m_.pushInt(*arg);
    m_.enterFunction(call->address, static_cast<int>(call->arguments.size()), true);
  }
  calls_.clear();
}

}  // namespace sorven::shell::input
