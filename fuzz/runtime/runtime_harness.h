#pragma once
// Scripts that call every built-in the runtime registers, with hostile arguments. Fuzz bytes
// are read as a structured program (built-in calls with arguments from tables of interesting
// values, some raw instructions) compiled into an object, which runs headless over a small game
// folder for a bounded number of instructions and passes.

#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vm/object_file.h"

namespace sorven::fuzz {

// What the program compiler needs from the world: the built-in keys it may call and the
// function hashes the arguments may name.
struct ProgramTables {
  std::vector<uint32_t> builtinKeys;
  std::vector<uint32_t> functionHashes;
};

// The functions a program defines ("$f0@FUZZ" ...) and their count.
inline constexpr int kProgramFunctions = 3;
std::string programFunctionName(int index);

// Reads `input` as a program: a flags byte, then statements. Every input gives an object.
vm::ObjectImage compileProgram(std::span<const uint8_t> input, const ProgramTables& tables);

// Run options taken from the program's flags byte.
struct RunFlags {
  bool distribution = false;  // errors silent, as in a distributed game
  bool globalInitFirst = false;
  static RunFlags of(std::span<const uint8_t> input) {
    uint8_t b = input.empty() ? 0 : input[0];
    return {(b & 1) != 0, (b & 2) != 0};
  }
};

// One run of a program over fresh subsystems and a shared temporary game folder: the entry in
// the main thread (after "$f0@FUZZ" as global initialisation when asked), restarts included.
// Returns normally whatever the script does, with the number of passes run; sanitizers and the
// caller see what goes wrong.
int runImage(vm::ObjectImage image, RunFlags flags);

// Hand-written programs for regression cases: built-in calls by name.
class ScriptWriter {
 public:
  struct Local {
    int slot;
  };
  using Arg = std::variant<int32_t, float, std::string, Local>;

  ScriptWriter();
  // Calls the built-in; its result goes to local slot `resultTo` (0-7), or is dropped.
  ScriptWriter& call(std::string_view builtin, const std::vector<Arg>& args, std::optional<int> resultTo = {});
  // Starts the next function ("$f0@FUZZ", then "$f1@FUZZ" ...).
  ScriptWriter& nextFunction();
  vm::ObjectImage finish();

 private:
  vm::ObjectImage image_;
  std::vector<uint8_t> code_;
};

// The keys and hashes a program compiled by `runProgram` sees (built once).
const ProgramTables& runtimeTables();

inline int runProgram(std::span<const uint8_t> input) {
  return runImage(compileProgram(input, runtimeTables()), RunFlags::of(input));
}

}  // namespace sorven::fuzz
