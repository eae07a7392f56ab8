/*
 * Lets scripts reach variables by a name built at run time, and create, copy or default whole
 * arrays. A name is completed with its group and hashed with crc32, and the hash is what the
 * machine looks up. Reading leaves a missing variable missing, while writing creates it in the
 * scope its first character picks. Arrays are built in the machine's heap and handed back as
 * handles, so the order of heap calls matters wherever a pointer into the heap is held.
 */
#include "vm/variable_builtins.h"

#include "common/format.h"
#include "common/hash.h"
#include "common/sjis.h"
#include "vm/machine.h"

namespace sorven::vm {
namespace {

// "@GLOBAL" is implied when the name has no group after its first character.
std::string fullVariableName(std::string name) {
  // "@score" becomes "@score@GLOBAL", while "@score@TITLE" stays as it is. An empty name becomes
  // "@GLOBAL", so callers may read name[0].
  if (name.size() <= 1 || name.find('@', 1) == std::string::npos) name += "@GLOBAL";
  return name;
}

// `quiet` drops only the error report; a missing variable still answers 0 or "".
void getVariable(Machine& m, BuiltinCall& call, bool asString, bool quiet) {
  std::string name = fullVariableName(call.stringArg(0));
  Value* v = m.findVariableByName(crc32(name));
  if (!v) {
    if (!quiet) m.scriptError(message("%s : 変数[ %s ]は存在しません", std::string(call.name()).c_str(), name.c_str()));
    if (asString) call.returnString("");
    else call.returnInt(0);
    return;
  }
  if (!asString) return call.returnInt(v->asInt());
  // A variable of another type reads as an empty string, since its word names no text.
  call.returnString(v->type == ValueType::String ? std::string(m.heap().text(v->word)) : std::string());
}

void setVariable(Machine& m, BuiltinCall& call) {
  std::string name = fullVariableName(call.stringArg(0));
  Scope scope;
  switch (name[0]) {
    case '#': scope = Scope::Persistent; break;
    case '@': scope = Scope::Global; break;
    case '%': scope = Scope::Thread; break;
    case '_': m.scriptError(message("set_variable : [ %s ]ローカル変数は設定できません", name.c_str())); return;
    default: m.scriptError(message("set_variable : [ %s ]変数名が間違っています", name.c_str())); return;
  }
  const Value value{0, call.argType(1), Scope::Local, call.rawWord(1)};
  // A missing variable is created with the value's own type, so a new int or string variable
  // passes the type test below.
  Value* v = m.findOrCreateVariable(scope, crc32(name), nullptr, 0, value.type);
  // Only an int into an int variable or a string into a string variable is stored: a word of
  // another type would be misread (a handle taken as a number, or the reverse).
  if (value.type == ValueType::Int && v->type == ValueType::Int) {
    v->word = value.word;
  } else if (value.type == ValueType::String && v->type == ValueType::String) {
    // assignInto takes over one count and releases the old value. Without this the argument and
    // the variable would share a single count, and setting a variable to the string it already
    // holds could free that string.
    m.heap().retain(value.word);
    assignInto(m.heap(), *v, value);
  }
}

void createArray(Machine& m, BuiltinCall& call, ValueType type) {
  int32_t d[3] = {1, 1, 1};
  int n = std::min(call.argCount(), 3);
  // Sizes fill from the right: the arguments 3, 4 give 1 x 3 x 4, and a single 5 gives 1 x 1 x 5.
  for (int i = 0; i < n; ++i) d[3 - n + i] = call.intArg(i);
  // Only int arrays report a size below 1 and fall back to 1 x 1 x 1. For the other types newArray
  // turns a negative size into 0 and the array is empty.
  if (type == ValueType::IntArray && (d[0] < 1 || d[1] < 1 || d[2] < 1)) {
    m.scriptError(message("配列数は1以上を指定してください。"));
    d[0] = d[1] = d[2] = 1;
  }
  call.returnArray(type, m.heap().newArray(type, d[0], d[1], d[2]));
}

void returnDefault(Machine& m, BuiltinCall& call, ValueType type) {
  call.returnArray(type, m.heap().defaultValue(type).word);
}

void copyArray(Machine& m, BuiltinCall& call, ValueType type) {
  // An argument of another type, or a handle that names no array, gives the default 1 x 1 x 1
  // array instead.
  const ArrayObject* from = call.argType(0) == type ? m.heap().array(call.rawWord(0)) : nullptr;
  if (!from) return returnDefault(m, call, type);
  // Copied out first: newArray and newString may grow the slot table, which moves the object
  // `from` points to.
  ArrayObject copy = *from;
  Handle h = m.heap().newArray(type, 0, 0, 0);
  // The copied words are still the source's handles. Each becomes a new string, or both arrays
  // would release the same one. The new array is looked up only after this loop, when the table no
  // longer moves.
  if (type == ValueType::StringArray)
    for (uint32_t& e : copy.elements) e = m.heap().newString(m.heap().text(e));
  *m.heap().array(h) = std::move(copy);
  call.returnArray(type, h);
}

constexpr ValueType kInts = ValueType::IntArray, kFloats = ValueType::FloatArray, kStrings = ValueType::StringArray;

constexpr BuiltinDef<Machine> kVariableBuiltins[] = {
    {"get_variable", "name$", [](Machine& m, BuiltinCall& c) { getVariable(m, c, false, false); }},
    {"get_variable$", "name$", [](Machine& m, BuiltinCall& c) { getVariable(m, c, true, false); }},
    {"get_variable_quiet", "name$", [](Machine& m, BuiltinCall& c) { getVariable(m, c, false, true); }},
    {"get_variable_quiet$", "name$", [](Machine& m, BuiltinCall& c) { getVariable(m, c, true, true); }},
    {"set_variable", "name$, value?", setVariable},
    {"array_create_int", "d1 [, d2 [, d3]]", [](Machine& m, BuiltinCall& c) { createArray(m, c, kInts); }, "int array"},
    {"array_create_float", "d1 [, d2 [, d3]]", [](Machine& m, BuiltinCall& c) { createArray(m, c, kFloats); },
     "float array"},
    {"array_create_string", "d1 [, d2 [, d3]]", [](Machine& m, BuiltinCall& c) { createArray(m, c, kStrings); },
     "string array"},
    {"array_copy_int", "array?", [](Machine& m, BuiltinCall& c) { copyArray(m, c, kInts); }, "int array"},
    {"array_copy_float", "array?", [](Machine& m, BuiltinCall& c) { copyArray(m, c, kFloats); }, "float array"},
    {"array_copy_string", "array?", [](Machine& m, BuiltinCall& c) { copyArray(m, c, kStrings); }, "string array"},
    {"array_default_int", "", [](Machine& m, BuiltinCall& c) { returnDefault(m, c, kInts); }, "int array"},
    {"array_default_float", "", [](Machine& m, BuiltinCall& c) { returnDefault(m, c, kFloats); }, "float array"},
    {"array_default_string", "", [](Machine& m, BuiltinCall& c) { returnDefault(m, c, kStrings); }, "string array"},
    {"is_read", "object$",
     [](Machine& m, BuiltinCall& c) { c.returnInt(m.readMarks().find(normaliseObjectName(c.stringArg(0))) ? 1 : 0); }},
};

}  // namespace

void registerVariableBuiltins(Machine& m) { m.addTable<Machine>(kVariableBuiltins, m); }

// Built from the table that is registered, so declarations and functions stay in step.
BuiltinSection variableBuiltinSection() { return {"machine: variables", declarationsOf<Machine>(kVariableBuiltins)}; }

}  // namespace sorven::vm
