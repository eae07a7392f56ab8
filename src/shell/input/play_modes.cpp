/*
 * Switches the play mode flags by number; each call first drops jumpSkip, even with an unlisted
 * number such as 7, which leaves the other flags alone.
 */
#include "shell/input/play_modes.h"

namespace sorven::shell::input {

void PlayModes::set(int mode) {
  jumpSkip = false;
  auto skip = [this](bool readOnly) {
    readOnlySkip = readOnly;
    forcedSkip = !readOnly;
    autoMode = false;
  };
  switch (mode) {
    case 0: autoMode = forcedSkip = readOnlySkip = false; break;
    case 1: skip(fastModeFlagAR == 1); break;
    case 2: skip(true); break;
    case 3:
      autoMode = true;
      forcedSkip = readOnlySkip = false;
      break;
    case 4: skip(false); break;
    case 5: taviMenu ? skip(fastModeFlagAR == 1) : skip(false); break;
    case 6:
      skip(false);
      // Has to follow the reset at the top; mode 6 holds forcedSkip and jumpSkip together.
      jumpSkip = true;
      break;
    case 8: forcedSkip = readOnlySkip = false; break;
    default: break;
  }
}

}  // namespace sorven::shell::input
