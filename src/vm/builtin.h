#pragma once
// The seam between built-in functions and the script machine. Every subsystem registers its
// built-ins in a table next to the code they call; the dispatcher finds them by key
// (CRC-32 of "$name@SORVEN_INTER").

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorven::vm {

enum class ValueType : int32_t { Int = 0, Float = 1, String = 2, IntArray = 3, FloatArray = 4, StringArray = 5 };

// One call of a plain or waiting built-in. Arguments are read in place: argument 0 is the first
// argument of the script call. Every plain and waiting handler gives exactly one result; a
// handler that sets none returns the int 0.
class BuiltinCall {
 public:
  virtual ~BuiltinCall() = default;
  virtual int argCount() const = 0;
  virtual ValueType argType(int index) const = 0;
  // The value word as an int (a float argument is truncated toward zero).
  virtual int32_t intArg(int index) const = 0;
  // The value as a float (an int argument is converted).
  virtual float floatArg(int index) const = 0;
  // Shift-JIS text of a string argument; "" for any other type.
  virtual std::string stringArg(int index) const = 0;
  // The elements of an int array argument, in order; empty for any other type. The drawing
  // built-ins that take tables read them through this.
  virtual std::vector<int32_t> intArrayArg(int /*index*/) const { return {}; }

  virtual void returnInt(int32_t value) = 0;
  virtual void returnFloat(float value) = 0;
  virtual void returnString(std::string_view sjisText) = 0;

  // The calling frame's wait fields, where a waiting built-in keeps its progress between passes
  // (0 when the frame is not waiting).
  virtual int32_t& waitDeadline() { return fallbackWait_[0]; }
  virtual int32_t& waitFrame() { return fallbackWait_[1]; }

  int32_t intArgOr(int index, int32_t fallback) const { return index < argCount() ? intArg(index) : fallback; }
  float floatArgOr(int index, float fallback) const { return index < argCount() ? floatArg(index) : fallback; }
  std::string stringArgOr(int index, std::string_view fallback) const {
    return index < argCount() ? stringArg(index) : std::string(fallback);
  }

 private:
  int32_t fallbackWait_[2] = {0, 0};
};

using PlainBuiltin = std::function<void(BuiltinCall&)>;
// Returns true when done; false keeps the arguments on the stack and runs the call again in the
// next pass (the wait contract).
using WaitingBuiltin = std::function<bool(BuiltinCall&)>;
// Gets the argument count and the keep flag and arranges the stack itself (it may push a frame).
using SelfManagingBuiltin = std::function<void(int argCount, bool keep)>;

// What subsystems register into; the script machine owns the implementation.
class BuiltinRegistry {
 public:
  virtual ~BuiltinRegistry() = default;
  virtual void addPlain(std::string_view name, PlainBuiltin handler) = 0;
  virtual void addWaiting(std::string_view name, WaitingBuiltin handler) = 0;
  // Only the script machine's registry supports these.
  virtual void addSelfManaging(std::string_view name, SelfManagingBuiltin handler);
};

inline void BuiltinRegistry::addSelfManaging(std::string_view, SelfManagingBuiltin) {
  throw std::logic_error("this registry takes no self-managing built-ins");
}

}  // namespace sorven::vm
