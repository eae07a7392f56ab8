// Outside programs get their arguments one by one, never through a shell line, start in the
// given folder, and report how they ended.

#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace sorven::platform {
namespace {

TEST(ProcessTest, ArgumentsAndWorkingFolderReachTheProgramAndItsStatusComesBack) {
  testing::TempFolder temp;
  const std::filesystem::path& folder = temp.path;
  std::ofstream(folder / "marker") << "";
  // The argument holds shell syntax: it must arrive as it is, unexpanded.
  const std::string script = "test \"$1\" = 'a b; exit 9' && test -f marker && exit 7; exit 1";
  std::optional<ProcessExit> exit = runProcess("/bin/sh", {"-c", script, "sh", "a b; exit 9"}, folder.string());
  ASSERT_TRUE(exit);
  EXPECT_TRUE(exit->normal);
  EXPECT_EQ(exit->status, 7);
}

TEST(ProcessTest, MissingProgramsDoNotStartAndKilledOnesEndAbnormally) {
  EXPECT_FALSE(runProcess("/nonexistent/compiler", {}, "/"));
  std::optional<ProcessExit> killed = runProcess("/bin/sh", {"-c", "kill -KILL $$"}, "/");
  ASSERT_TRUE(killed);
  EXPECT_FALSE(killed->normal);
}

}  // namespace
}  // namespace sorven::platform
