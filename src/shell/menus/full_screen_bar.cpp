/*
 * Remembers when the mouse reached the top row and whether the bar is shown, so a shown bar stays
 * through rows 1 to 10.
 */
#include "shell/menus/full_screen_bar.h"

namespace sorven::shell::menus {

bool FullScreenBar::follow(int y, int64_t nowMs) {
  if (mode_ != 0 && mode_ != 2) return false;
  if (y > 0) atTopSince_.reset();
  else if (!atTopSince_) atTopSince_ = nowMs;
  if (shown_) {
    if (y > 10) shown_ = false;
  } else if (atTopSince_) {
    shown_ = mode_ == 0 || nowMs - *atTopSince_ > 999;
  }
  return shown_;
}

}  // namespace sorven::shell::menus
