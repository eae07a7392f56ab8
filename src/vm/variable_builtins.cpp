#include "vm/variable_builtins.h"

#include "common/format.h"
#include "common/hash.h"
#include "common/sjis.h"
#include "vm/machine.h"

namespace sorven::vm {
namespace {

// "@GLOBAL" is implied when the name has no group after its first character.
std::string fullVariableName(std::string name) {
  if (name.size() <= 1 || name.find('@', 1) == std::string::npos) name += "@GLOBAL";
  return name;
}

void getVariable(MachineCall& call, bool asString, bool quiet, const char* builtinName) {
  Machine& m = call.machine();
  std::string name = fullVariableName(call.stringArg(0));
  Value* v = m.findVariableByName(crc32(name));
  if (!v) {
    if (!quiet) m.scriptError(message("%s : 変数[ %s ]は存在しません", builtinName, name.c_str()));
    if (asString) call.returnString("");
    else call.returnInt(0);
    return;
  }
  if (!asString) return call.returnInt(v->asInt());
  call.returnString(v->type == ValueType::String ? std::string(m.heap.text(v->word)) : std::string());
}

void setVariable(MachineCall& call) {
  Machine& m = call.machine();
  std::string name = fullVariableName(call.stringArg(0));
  Scope scope;
  switch (name[0]) {
    case '#': scope = Scope::Persistent; break;
    case '@': scope = Scope::Global; break;
    case '%': scope = Scope::Thread; break;
    case '_': m.scriptError(message("set_variable : [ %s ]ローカル変数は設定できません", name.c_str())); return;
    default: m.scriptError(message("set_variable : [ %s ]変数名が間違っています", name.c_str())); return;
  }
  const Value& value = call.arg(1);
  Value* v = m.findOrCreateVariable(scope, crc32(name), nullptr, 0, value.type);
  // Only an int into an int variable or a string into a string variable is stored: a word of
  // another type would be misread (a handle taken as a number, or the reverse).
  if (value.type == ValueType::Int && v->type == ValueType::Int) {
    v->word = value.word;
  } else if (value.type == ValueType::String && v->type == ValueType::String) {
    m.heap.retain(value.word);
    assignInto(m.heap, *v, value);
  }
}

void createArray(MachineCall& call, ValueType type) {
  Machine& m = call.machine();
  int32_t d[3] = {1, 1, 1};
  int n = std::min(call.argCount(), 3);
  for (int i = 0; i < n; ++i) d[3 - n + i] = call.intArg(i);
  if (type == ValueType::IntArray && (d[0] < 1 || d[1] < 1 || d[2] < 1)) {
    m.scriptError(message("配列数は1以上を指定してください。"));
    d[0] = d[1] = d[2] = 1;
  }
  call.result(Value{0, type, Scope::Local, m.heap.newArray(type, d[0], d[1], d[2])});
}

void copyArray(MachineCall& call, ValueType type) {
  Machine& m = call.machine();
  const Value& source = call.arg(0);
  const ArrayObject* from = source.type == type ? m.heap.array(source.word) : nullptr;
  if (!from) return call.result(m.heap.defaultValue(type));
  ArrayObject copy = *from;
  Handle h = m.heap.newArray(type, 0, 0, 0);
  if (type == ValueType::StringArray)
    for (uint32_t& e : copy.elements) e = m.heap.newString(m.heap.text(e));
  *m.heap.array(h) = std::move(copy);
  call.result(Value{0, type, Scope::Local, h});
}

}  // namespace

void registerVariableBuiltins(Machine& m) {
  m.addMachinePlain("get_variable", [](MachineCall& c) { getVariable(c, false, false, "get_variable"); });
  m.addMachinePlain("get_variable$", [](MachineCall& c) { getVariable(c, true, false, "get_variable$"); });
  m.addMachinePlain("get_variable_quiet", [](MachineCall& c) { getVariable(c, false, true, ""); });
  m.addMachinePlain("get_variable_quiet$", [](MachineCall& c) { getVariable(c, true, true, ""); });
  m.addMachinePlain("set_variable", setVariable);
  const std::pair<const char*, ValueType> kinds[] = {
      {"int", ValueType::IntArray}, {"float", ValueType::FloatArray}, {"string", ValueType::StringArray}};
  for (const auto& kind : kinds) {
    const char* suffix = kind.first;
    ValueType type = kind.second;
    m.addMachinePlain(std::string("array_create_") + suffix, [type](MachineCall& c) { createArray(c, type); });
    m.addMachinePlain(std::string("array_copy_") + suffix, [type](MachineCall& c) { copyArray(c, type); });
    m.addMachinePlain(std::string("array_default_") + suffix,
                      [type](MachineCall& c) { c.result(c.machine().heap.defaultValue(type)); });
  }
  m.addMachinePlain("is_read", [](MachineCall& c) {
    c.returnInt(c.machine().readMarks.find(normaliseObjectName(c.stringArg(0))) ? 1 : 0);
  });
}

}  // namespace sorven::vm
