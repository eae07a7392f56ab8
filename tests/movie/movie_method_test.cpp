// The method set-up: the method in use and the step down after a crash, with either setting of
// MOVIEMETHOD, including stored values no menu writes.

#include "movie/movie_method.h"

#include <gtest/gtest.h>

namespace sorven::movie {
namespace {

class MemorySettings final : public MovieSettings {
 public:
  std::optional<int32_t> storedMethod() const override { return method; }
  void storeMethod(int32_t m) override { method = m; }
  bool guardSet() const override { return guard; }
  void setGuard(bool set) override { guard = set; }
  std::optional<int32_t> method;
  bool guard = false;
};

TEST(MovieMethod, FallbackOrderAndMethodInUse) {
  struct Case {
    std::optional<int32_t> stored;
    bool mciFirst;
    int32_t inUse, afterCrash;
  } cases[] = {
      {std::nullopt, true, 1, 1}, {3, true, 1, 1}, {1, true, 1, 2}, {2, true, 2, 0}, {0, true, 0, 0},
      {5, true, 5, 0},            {-1, true, -1, 0},
      {std::nullopt, false, 2, 2}, {3, false, 2, 2}, {2, false, 2, 1}, {1, false, 1, 0}, {0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored.value_or(-99) << " " << c.mciFirst);
    EXPECT_EQ(methodInUse(c.stored, c.mciFirst), c.inUse);
    EXPECT_EQ(methodAfterCrash(c.stored, c.mciFirst), c.afterCrash);
  }
}

TEST(MovieMethod, TheGuardStepsTheMethodDownOncePerProcess) {
  MemorySettings settings;
  settings.guard = true;
  MethodSetup setup(settings, true);
  EXPECT_EQ(setup.method(), 1);
  EXPECT_EQ(settings.method, 1);
  EXPECT_FALSE(settings.guard);
  settings.guard = true;  // a start of this run that has not come back yet
  EXPECT_EQ(setup.method(), 1);
  EXPECT_EQ(settings.method, 1);
}

}  // namespace
}  // namespace sorven::movie
