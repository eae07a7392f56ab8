#pragma once
// Script functions that a built-in calls in the current thread: they run, in the order added,
// before the instruction after the built-in call; their results are dropped.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace sorven::vm {
class Machine;
}

namespace sorven::shell::input {

// A self-managing built-in's own arguments go, and an int 0 stands for its result when kept.
void cleanUpBuiltinCall(vm::Machine& m, int argCount, bool keep);

class NestedCalls {
 public:
  explicit NestedCalls(vm::Machine& m) : m_(m) {}
  NestedCalls(const NestedCalls&) = delete;
  NestedCalls& operator=(const NestedCalls&) = delete;

  // A function hash of 0 is no function: nothing is called.
  void add(uint32_t function, std::initializer_list<int32_t> arguments);
  // Enters the functions added: the last added is entered first, so the first runs first.
  void enter();

 private:
  struct Call {
    uint32_t address;
    std::vector<int32_t> arguments;
  };
  vm::Machine& m_;
  std::vector<Call> calls_;
};

}  // namespace sorven::shell::input
