// The runtime fuzz harness over fixed seeds, and the programs it once broke the runtime with.
// Run under the asan preset, this is the fuzzer's regression suite.

#include "fuzz/runtime/runtime_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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

TEST(RuntimeFuzzTest, ProgramsUseTheWholeTable) {
  const ProgramTables& tables = runtimeTables();
  // Variables, storage sets, threads, waits, the machine's own, pages, pictures and drawing.
  for (const char* name : {"get_variable", "regist_arcfile", "thread_begin", "wait", "strmid$", "page_create",
                           "pic_len_x", "grp_copy", "system_end"})
    EXPECT_TRUE(std::binary_search(tables.builtinKeys.begin(), tables.builtinKeys.end(), builtinKey(name))) << name;
}

TEST(RuntimeFuzzTest, HandWrittenProgramsRun) {
  ScriptWriter script;
  script.call("page_create", {int32_t{8}, int32_t{8}}, 0)
      .call("grp_boxfill", {Local{0}, int32_t{0}, int32_t{0}, int32_t{8}, int32_t{8}, int32_t{0xFF}})
      .call("page_release", {Local{0}})
      .call("grp_boxfill", {Local{0}, int32_t{0}, int32_t{0}, int32_t{8}, int32_t{8}, int32_t{0xFF}});
  EXPECT_GT(runImage(script.finish(), {}), 0);
}

}  // namespace
}  // namespace sorven::fuzz
