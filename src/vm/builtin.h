#pragma once
// The contract between built-in functions and the script machine. Every subsystem declares its
// built-ins once, in a table next to the code they call: name, argument list and handler. The
// dispatcher finds a built-in by key (CRC-32 of "$name@SORVEN_INTER"), reads the script's
// arguments by the declared list and hands the handler typed values.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorven::vm {

enum class ValueType : int32_t { Int = 0, Float = 1, String = 2, IntArray = 3, FloatArray = 4, StringArray = 5 };

enum class BuiltinGroup { Plain, Waiting, SelfManaging };

// What a parameter is read as.
enum class ParameterKind : uint8_t { Int, Float, String, IntArray, Any };

// A built-in's argument list, written as scripts call it: "source, x, y, xl, yl, destination
// [, dx, dy]". A parameter is an int unless its name ends in "%" (float), "$" (string), "#"
// (int array, as array variables are named) or "?" (any type, taken as the script gives it);
// everything after the first "[" is optional; "..." after the last parameter repeats it any
// number of times, none included.
class BuiltinSignature {
 public:
  // Throws std::logic_error for a list that does not follow these rules.
  explicit BuiltinSignature(std::string_view arguments);
  // The kind of argument `index`; arguments beyond a list without repetition are Any.
  ParameterKind kindAt(int index) const;
  int required() const { return required_; }

 private:
  std::vector<ParameterKind> kinds_;
  int required_ = 0;
  bool repeats_ = false;
};

// One argument, converted by its parameter's kind. An int parameter takes an int, or a float
// truncated toward zero (INT_MIN when out of range, as the instruction set converts); a float
// parameter an int or a float; a string parameter a string; an array parameter an int array,
// read element by element from the script's array. Anything else, and a missing argument,
// reads as 0, "" or an empty array.
struct BuiltinArgument {
  ParameterKind kind = ParameterKind::Any;
  ValueType type = ValueType::Int;  // as the script passed it
  uint32_t word = 0;                // the raw value word
  int32_t integer = 0;
  float real = 0;
  std::string text;
  std::vector<int32_t> elements;
};

// One call of a plain or waiting built-in. Argument 0 is the first argument of the script call.
// Every plain and waiting handler gives exactly one result; a handler that sets none returns the
// int 0. Reading an argument as another kind than its declared one is a fault of the table and
// throws std::logic_error.
class BuiltinCall {
 public:
  struct Result {
    ValueType type = ValueType::Int;
    uint32_t word = 0;  // int, float bits, or the counted handle of an array
    std::string text;   // a string result
    bool set = false;
  };

  BuiltinCall(std::string_view name, std::vector<BuiltinArgument> arguments, int32_t& deadline, int32_t& frame)
      : name_(name), args_(std::move(arguments)), deadline_(deadline), frame_(frame) {}

  std::string_view name() const { return name_; }
  int argCount() const { return static_cast<int>(args_.size()); }
  bool has(int index) const { return index >= 0 && index < argCount(); }
  ValueType argType(int index) const { return has(index) ? args_[index].type : ValueType::Int; }

  int32_t intArg(int index) const { return read(index, ParameterKind::Int).integer; }
  float floatArg(int index) const { return read(index, ParameterKind::Float).real; }
  const std::string& stringArg(int index) const { return read(index, ParameterKind::String).text; }
  const std::vector<int32_t>& intArrayArg(int index) const { return read(index, ParameterKind::IntArray).elements; }
  // The value word as the script passed it (a handle for strings and arrays).
  uint32_t rawWord(int index) const { return read(index, ParameterKind::Any).word; }

  int32_t intArgOr(int index, int32_t fallback) const { return has(index) ? intArg(index) : fallback; }
  float floatArgOr(int index, float fallback) const { return has(index) ? floatArg(index) : fallback; }
  std::string stringArgOr(int index, std::string_view fallback) const {
    return has(index) ? stringArg(index) : std::string(fallback);
  }

  void returnInt(int32_t value) { result_ = {ValueType::Int, static_cast<uint32_t>(value), {}, true}; }
  void returnFloat(float value);
  void returnString(std::string_view sjisText) { result_ = {ValueType::String, 0, std::string(sjisText), true}; }
  // An array whose count the call takes over (the machine's own built-ins).
  void returnArray(ValueType type, uint32_t handle) { result_ = {type, handle, {}, true}; }
  const Result& result() const { return result_; }

  // The calling frame's wait fields, where a waiting built-in keeps its progress between passes
  // (0 when the frame is not waiting).
  int32_t& waitDeadline() { return deadline_; }
  int32_t& waitFrame() { return frame_; }

 private:
  const BuiltinArgument& read(int index, ParameterKind asKind) const;

  std::string_view name_;
  std::vector<BuiltinArgument> args_;
  int32_t& deadline_;
  int32_t& frame_;
  Result result_;
};

using PlainBuiltin = std::function<void(BuiltinCall&)>;
// Returns true when done; false keeps the arguments on the stack and runs the call again in the
// next pass (the wait contract).
using WaitingBuiltin = std::function<bool(BuiltinCall&)>;
// Gets the argument count and the keep flag and arranges the stack itself (it may push a frame).
using SelfManagingBuiltin = std::function<void(int argCount, bool keep)>;

// A built-in without its handler: what the dispatcher, the documentation and the tools read.
struct BuiltinDeclaration {
  std::string_view name;
  std::string_view arguments;
  BuiltinGroup group = BuiltinGroup::Plain;
  // Empty: as the name says ("$" a string, "%" a float, else an int).
  std::string_view result;
};

// The result as documented: the declared one, else the one the name's suffix gives.
std::string_view resultOf(const BuiltinDeclaration& declaration);

// One entry of a subsystem's table. `Context` is the subsystem object the handlers work on.
template <class Context>
struct BuiltinDef {
  using Plain = void (*)(Context&, BuiltinCall&);
  using Waiting = bool (*)(Context&, BuiltinCall&);
  using SelfManaging = void (*)(Context&, int argCount, bool keep);

  constexpr BuiltinDef(std::string_view name, std::string_view arguments, Plain handler, std::string_view result = {})
      : declaration{name, arguments, BuiltinGroup::Plain, result}, plain(handler) {}
  constexpr BuiltinDef(std::string_view name, std::string_view arguments, Waiting handler)
      : declaration{name, arguments, BuiltinGroup::Waiting, {}}, waiting(handler) {}
  constexpr BuiltinDef(std::string_view name, std::string_view arguments, SelfManaging handler)
      : declaration{name, arguments, BuiltinGroup::SelfManaging, {}}, selfManaging(handler) {}

  BuiltinDeclaration declaration;
  Plain plain = nullptr;
  Waiting waiting = nullptr;
  SelfManaging selfManaging = nullptr;
};

template <class Context>
using BuiltinTable = std::span<const BuiltinDef<Context>>;

template <class Context>
std::vector<BuiltinDeclaration> declarationsOf(BuiltinTable<Context> table) {
  std::vector<BuiltinDeclaration> declarations;
  for (const auto& entry : table) declarations.push_back(entry.declaration);
  return declarations;
}

// The built-ins of one subsystem as the documentation lists them.
struct BuiltinSection {
  std::string_view subsystem;
  std::vector<BuiltinDeclaration> builtins;
};

// What subsystems register into; the script machine owns the implementation.
class BuiltinRegistry {
 public:
  struct Handler {
    PlainBuiltin plain;
    WaitingBuiltin waiting;
    SelfManagingBuiltin selfManaging;
  };
  virtual ~BuiltinRegistry() = default;
  // Throws std::logic_error for a malformed argument list or a name registered twice.
  virtual void add(const BuiltinDeclaration& declaration, Handler handler) = 0;

  // Every entry of the table over `context`, which must outlive the registry's use.
  template <class Context>
  void addTable(BuiltinTable<Context> table, Context& context) {
    for (const auto& entry : table) add(entry.declaration, bind(entry, &context, std::shared_ptr<Context>()));
  }
  // The same, the handlers sharing the context's ownership.
  template <class Context>
  void addTable(BuiltinTable<Context> table, std::shared_ptr<Context> context) {
    for (const auto& entry : table) add(entry.declaration, bind(entry, context.get(), context));
  }

 private:
  template <class Context>
  static Handler bind(const BuiltinDef<Context>& entry, Context* context, std::shared_ptr<Context> owner) {
    Handler handler;
    if (auto f = entry.plain) handler.plain = [f, context, owner](BuiltinCall& call) { f(*context, call); };
    if (auto f = entry.waiting) handler.waiting = [f, context, owner](BuiltinCall& call) { return f(*context, call); };
    if (auto f = entry.selfManaging)
      handler.selfManaging = [f, context, owner](int argCount, bool keep) { f(*context, argCount, keep); };
    return handler;
  }
};

}  // namespace sorven::vm
