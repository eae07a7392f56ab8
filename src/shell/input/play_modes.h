#pragma once
// The play modes: auto mode and the skip modes, with the switch every command goes through.

#include <cstdint>

namespace sorven::shell::input {

struct PlayModes {
  bool autoMode = false;
  bool forcedSkip = false;
  bool readOnlySkip = false;
  bool jumpSkip = false;  // forced skip that draws nothing
  int32_t skipLock = 0;   // above 0: nothing counts as skipping
  int32_t autoSkipAnswer = 0;
  int32_t fastModeFlagAR = 0;  // FastModeFlg_AR: 1 when skipping means read-only skip
  bool taviMenu = false;       // env TAVIMENU: mode 5 follows FastModeFlg_AR
  bool jumpRequested = false;  // set_jump_skip acts only on a request; nothing asks for one yet

  // Set play mode: 0 all off, 1 skip as FastModeFlg_AR says, 2 read-only skip, 3 auto, 4 forced
  // skip, 5 as 1 with TAVIMENU else as 4, 6 jump skip, 8 skips off. Other numbers change only
  // the jump skip, which every call clears first.
  void set(int mode);
  // Play modes are off after a reset and an error report; the setting and the lock stay.
  void clear() { set(0); }
  bool anySkip() const { return forcedSkip || readOnlySkip || jumpSkip; }
};

}  // namespace sorven::shell::input
