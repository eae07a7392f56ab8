#pragma once
// Calls built-ins as a script does: on a real script machine, the arguments pushed last first
// onto the main thread's stack and the built-in call instruction's dispatcher run over them.
// Tests and fuzzers register the tables they exercise into `machine`.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/hash.h"
#include "common/script_errors.h"
#include "vm/machine.h"
#include "vm/opcode_table.h"

namespace sorven::testing {

struct IntArray {
  std::vector<int32_t> elements;
  bool operator==(const IntArray&) const = default;
};
// The 1 x 1 x 1 array a fresh variable of an array type holds.
struct DefaultArray {
  vm::ValueType type;
  bool operator==(const DefaultArray&) const = default;
};
// An argument or a result as scripts see it (array results give their raw element words).
using ScriptValue = std::variant<int32_t, float, std::string, IntArray, DefaultArray>;

class BuiltinRunner {
 public:
  BuiltinRunner() : machine(errors, {text}) { machine.reset(); }

  // The result entry of the call (the int 0 when the built-in gives none).
  ScriptValue call(std::string_view name, const std::vector<ScriptValue>& args = {}) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) push(*it);
    machine.dispatch(builtinKey(name), static_cast<int>(args.size()), true);
    waited = machine.stopCode() == vm::kWaiting;
    if (waited) {
      // Not done: the arguments stay; a test calls again as the next pass would.
      machine.setStopCode(vm::kContinue);
      machine.frame().position += vm::fixedLength(vm::Op::Builtin);
      machine.dropTo(1);
      return int32_t{0};
    }
    vm::Value result = machine.popValue();
    ScriptValue value = valueOf(result);
    machine.heap().release(result);
    return value;
  }
  int32_t callInt(std::string_view name, const std::vector<ScriptValue>& args = {}) {
    return as<int32_t>(call(name, args));
  }
  float callFloat(std::string_view name, const std::vector<ScriptValue>& args = {}) {
    return as<float>(call(name, args));
  }
  std::string callString(std::string_view name, const std::vector<ScriptValue>& args = {}) {
    return as<std::string>(call(name, args));
  }

  // Reports of the machine itself (unknown built-ins); subsystems report where their services say.
  RecordingScriptErrors errors;
  vm::TextWithoutLayout text;
  vm::Machine machine;
  // Whether the last call was a waiting built-in that was not done.
  bool waited = false;
  // Results of another type than the caller asked for.
  std::vector<std::string> wrongResults;

 private:
  template <class T>
  T as(const ScriptValue& value) {
    if (const T* typed = std::get_if<T>(&value)) return *typed;
    wrongResults.push_back("a result of type index " + std::to_string(value.index()));
    return T{};
  }

  void push(const ScriptValue& value) {
    if (auto* i = std::get_if<int32_t>(&value)) return machine.pushInt(*i);
    if (auto* f = std::get_if<float>(&value)) return machine.pushFloat(*f);
    if (auto* s = std::get_if<std::string>(&value)) return machine.pushString(*s);
    if (auto* a = std::get_if<DefaultArray>(&value)) return machine.push(machine.heap().defaultValue(a->type));
    const auto& elements = std::get<IntArray>(value).elements;
    vm::Handle array = machine.heap().newArray(vm::ValueType::IntArray, 1, 1, static_cast<int32_t>(elements.size()));
    auto& words = machine.heap().array(array)->elements;
    for (size_t i = 0; i < elements.size(); ++i) words[i] = static_cast<uint32_t>(elements[i]);
    machine.push({0, vm::ValueType::IntArray, vm::Scope::Local, array});
  }

  ScriptValue valueOf(const vm::Value& v) const {
    switch (v.type) {
      case vm::ValueType::Int: return v.asInt();
      case vm::ValueType::Float: return v.asFloat();
      case vm::ValueType::String: return std::string(machine.heap().text(v.word));
      default: break;
    }
    IntArray array;
    if (const vm::ArrayObject* object = machine.heap().array(v.word))
      for (uint32_t word : object->elements) array.elements.push_back(static_cast<int32_t>(word));
    return array;
  }
};

}  // namespace sorven::testing
