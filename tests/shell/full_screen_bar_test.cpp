// The full-screen menu bar follows the mouse at the top edge, by DISABLEFSMENUMOUSE.

#include "shell/menus/full_screen_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorven::shell::menus {
namespace {

struct Move {
  int y;
  int64_t at;
};

// Whether the bar shows after each move, as "0" and "1".
std::string follow(int mode, const std::vector<Move>& moves) {
  FullScreenBar bar(mode);
  std::string shown;
  for (const Move& m : moves) shown += bar.follow(m.y, m.at) ? '1' : '0';
  return shown;
}

TEST(FullScreenBar, FollowsTheMouseByMode) {
  const std::vector<Move> moves = {{100, 0}, {0, 100}, {0, 900}, {0, 1101}, {8, 1200}, {11, 1300}, {0, 1400}};
  EXPECT_EQ(follow(0, moves), "0111101");  // at once at the top; gone more than 10 pixels below
  EXPECT_EQ(follow(2, moves), "0001100");  // only after resting 999 ms on the top row
  EXPECT_EQ(follow(1, moves), "0000000");
}

}  // namespace
}  // namespace sorven::shell::menus
