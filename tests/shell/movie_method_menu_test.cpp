// The movie method the menu checks is the one movies play with: with nothing stored it follows
// MOVIEMETHOD, not the registry key's own default.
#include <gtest/gtest.h>

#include "shell/assembled_run.h"

namespace sorven::shell {
namespace {

TEST(MovieMethodMenu, NothingStoredFollowsTheSettingsFileAndAStoredMethodWins) {
  struct Case {
    const char* settings;
    const char* stored;  // nullptr: nothing in the registry
    int method;
  };
  for (Case c : {Case{"", nullptr, 1}, Case{"MOVIEMETHOD\t0\n", nullptr, 2}, Case{"", "2", 2},
                 Case{"MOVIEMETHOD\t0\n", "0", 0}}) {
    SCOPED_TRACE(std::string(c.settings) + (c.stored ? c.stored : "none"));
    testing::AssembledRun run({}, std::string("CLIENT_WIDTH\t64\nCLIENT_HEIGHT\t48\n") + c.settings);
    if (c.stored) run.registry.setInt("MoviePlayMethod", std::atoi(c.stored));
    EXPECT_EQ(run.subsystems->movie().method(), c.method);
  }
}

}  // namespace
}  // namespace sorven::shell
