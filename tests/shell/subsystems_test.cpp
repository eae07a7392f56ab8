// The assembly of a run: one table of built-ins from every subsystem, the window's close at the
// input phase, and the shutdown that runs once, last built first.

#include "shell/subsystems.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/hash.h"
#include "shell/assembled_run.h"

namespace sorven::shell {
namespace {

using testing::AssembledRun;

TEST(SubsystemsTest, EverySubsystemRegistersIntoTheOneMachine) {
  AssembledRun run;
  run.subsystems->registerBuiltins();
  std::vector<uint32_t> keys = run.subsystems->machine().vm().builtinKeys();
  // Window and storage, graphics, the machine's own tables, and the runtime's system_end.
  for (const char* name : {"regist_arcfile", "page_create", "grp_copy", "thread_begin", "wait", "get_variable",
                           "strmid$", "system_end"})
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), builtinKey(name))) << name;
}

TEST(SubsystemsTest, AClosedWindowEndsTheRunNormallyAtTheInputPhase) {
  AssembledRun run;
  run.window->close();
  EXPECT_TRUE(run.window->shown);  // nothing happens until the pass reads its input
  run.subsystems->presentFrame();
  EXPECT_TRUE(run.window->shown);
  EXPECT_THROW(run.subsystems->pollInput(), testing::RuntimeEnded);
  EXPECT_FALSE(run.window->shown);
}

TEST(SubsystemsTest, ShutdownCleansUpOnceWithTheTitleTellingTheDeveloper) {
  AssembledRun run;
  run.subsystems->shutdown(false);
  EXPECT_EQ(run.window->title, "KATAZUKE - END");
  EXPECT_FALSE(run.window->shown);
  EXPECT_EQ(run.subsystems->graphics().front(), nullptr);

  run.window->title = "TEST";
  run.subsystems->shutdown(true);
  EXPECT_EQ(run.window->title, "TEST");
}

}  // namespace
}  // namespace sorven::shell
