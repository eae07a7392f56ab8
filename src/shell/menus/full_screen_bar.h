#pragma once
// The menu bar in full screen, where it is off the screen until the mouse asks for it
// (DISABLEFSMENUMOUSE): with 0 it shows while the mouse is at the top edge and goes once the
// mouse is more than 10 pixels below it; with 2 it shows only when the mouse has rested on the
// top row for more than 999 ms; other values leave it off.

#include <cstdint>
#include <optional>

namespace sorven::shell::menus {

class FullScreenBar {
 public:
  explicit FullScreenBar(int mode) : mode_(mode) {}

  // The mouse at `y` in the client area at time `nowMs`; returns whether the bar is to show.
  bool follow(int y, int64_t nowMs);
  // Leaving full screen, or entering it: the bar starts off.
  void restart() { shown_ = false, atTopSince_.reset(); }

 private:
  int mode_;
  bool shown_ = false;
  std::optional<int64_t> atTopSince_;
};

}  // namespace sorven::shell::menus
