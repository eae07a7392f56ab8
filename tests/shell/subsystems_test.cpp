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

TEST(SubsystemsTest, ReadMarksAreReadByTheFirstResetAndWrittenBackAtShutdown) {
  const char* kFile = "savedata\\sorven_readmark.svd";
  AssembledRun first;
  first.subsystems->reset(ResetKind::Startup);
  first.subsystems->machine().vm().readMarks().open("SCENE.SVO", 16)->mark(3);
  first.subsystems->shutdown(true);
  ASSERT_TRUE(std::filesystem::exists(first.files.userDataPath(kFile)));

  AssembledRun second;
  std::filesystem::create_directories(second.files.userDataPath(kFile).parent_path());
  std::filesystem::copy_file(first.files.userDataPath(kFile), second.files.userDataPath(kFile));
  second.subsystems->reset(ResetKind::Startup);
  vm::ReadMarks& marks = second.subsystems->machine().vm().readMarks();
  vm::ReadMarkTable* scene = marks.find("SCENE.SVO");
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->mark(3));
  EXPECT_FALSE(scene->mark(4));
  marks.clear();
  second.subsystems->reset(ResetKind::GameStart);
  EXPECT_TRUE(marks.empty());  // later resets keep what the run marked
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
