// The runtime fuzz harness over fixed seeds, and the programs it once broke the runtime with.
// Run under the asan preset, this is the fuzzer's regression suite.

#include "fuzz/runtime/runtime_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "catalogue.h"
#include "common/hash.h"

namespace sorven::fuzz {
namespace {

using Local = ScriptWriter::Local;

TEST(RuntimeFuzzTest, SeededProgramsRunToTheirEnd) {
  std::mt19937 generator(20261231);
  int passes = 0;
  for (int program = 0; program < 300; ++program) {
    std::vector<uint8_t> input(16 + generator() % 400);
    for (uint8_t& byte : input) byte = static_cast<uint8_t>(generator());
    passes += runProgram(input);
  }
  // The programs get past their first pass, so their calls really run.
  EXPECT_GT(passes, 300);
}

// The harness registers what the runtime does; both are the catalogue of built-ins.
TEST(RuntimeFuzzTest, ProgramsUseTheWholeTable) {
  std::vector<uint32_t> catalogued;
  for (const vm::BuiltinSection& section : catalogue::runtimeBuiltins())
    for (const vm::BuiltinDeclaration& d : section.builtins) catalogued.push_back(builtinKey(d.name));
  std::sort(catalogued.begin(), catalogued.end());
  EXPECT_EQ(runtimeTables().builtinKeys, catalogued);
}

// Each built-in called from a script over the runtime's subsystems, with the arguments its table
// asks for left out: what it then reads is the dispatcher's defaults.
TEST(RuntimeFuzzTest, EveryBuiltinRunsFromAScript) {
  for (const vm::BuiltinSection& section : catalogue::runtimeBuiltins()) {
    for (const vm::BuiltinDeclaration& d : section.builtins) {
      SCOPED_TRACE(std::string(d.name));
      ScriptWriter script;
      script.call(d.name, {}, 0).call(d.name, {int32_t{1}, std::string("x")});
      EXPECT_GT(runImage(script.finish(), {}), 0);
    }
  }
}

// Programs the fuzzer found, each once a sanitizer report or a crash; under the asan preset a
// regression fails here.
struct Found {
  const char* what;
  ScriptWriter script;
};

std::vector<Found> foundPrograms() {
  std::vector<Found> found;
  auto add = [&](const char* what) -> ScriptWriter& { return found.emplace_back(Found{what, {}}).script; };
  add("a stale page handle").call("page_create", {int32_t{8}, int32_t{8}}, 0)
      .call("grp_boxfill", {Local{0}, int32_t{0}, int32_t{0}, int32_t{8}, int32_t{8}, int32_t{0xFF}})
      .call("page_release", {Local{0}})
      .call("grp_boxfill", {Local{0}, int32_t{0}, int32_t{0}, int32_t{8}, int32_t{8}, int32_t{0xFF}});
  add("a page bigger than a 32-bit word").call("page_create", {int32_t{65536}, int32_t{65536}});
  add("a wait whose deadline passes the clock's wrap").call("wait", {int32_t{0x7FFFFFFE}});
  add("an array whose three sizes multiply past 64 bits")
      .call("array_create_float", {int32_t{0x7FFFFFFF}, int32_t{0x7FFFFFFF}, int32_t{0x7FFFFFFF}});
  add("a string array of 2^26 strings").call("array_create_string", {int32_t{0x4000000}});
  return found;
}

TEST(RuntimeFuzzTest, FoundProgramsRun) {
  for (Found& f : foundPrograms()) {
    SCOPED_TRACE(f.what);
    EXPECT_GT(runImage(f.script.finish(), {}), 0);
  }
}

// Raw fuzzer inputs kept as they were found: a thread that starts threads that start threads
// (it used to take the machine's memory and time; the thread limit ends it).
TEST(RuntimeFuzzTest, FoundInputsEnd) {
  const std::vector<uint8_t> threadsStartingThreads = {0xff, 0x1d, 0x47, 0x98, 0x1b, 0x7a, 0xff, 0xd2, 0xff,
                                                       0x08, 0x01, 0x2c, 0x47, 0x98, 0x1b, 0x7a, 0xff};
  EXPECT_GT(runProgram(threadsStartingThreads), 0);
}

}  // namespace
}  // namespace sorven::fuzz
