#pragma once
// The registry's part in start-up and shutdown: the multiple-instance title rule, the
// abnormal-end flag and the window state that a crash must not carry into the next run.

#include <memory>
#include <string>

#include "platform/lock_file.h"

namespace sorven::platform {
class MessageBoxes;
}

namespace sorven::shell {

class Registry;

// Whether another instance holds the named single-instance lock.
class InstanceProbe {
 public:
  virtual ~InstanceProbe() = default;
  virtual bool otherInstanceRuns(const std::string& sjisName) = 0;
};
// Lock files in the user's runtime folder, named from the title.
std::unique_ptr<InstanceProbe> makeLockFileInstanceProbe();

// The single-instance lock named from the window title, held for the whole run.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};
using platform::LockState;
struct InstanceLockResult {
  LockState state;
  std::unique_ptr<InstanceLock> lock;  // set when acquired
};
InstanceLockResult acquireInstanceLock(const std::string& sjisTitle);

// Whether this run may go on. A lock held elsewhere shows "既に起動中です" unless MULTIPLE_EXEC
// is 1; a lock that cannot be made at all ends the run too (the caller exits with 0).
bool mayStartBeside(LockState state, Registry& registry, platform::MessageBoxes& boxes, const std::string& title);

// TITLEBAR: a title beginning with "(*)" allows several instances. The rest names the lock;
// when another instance holds it, the title keeps its prefix. MULTIPLE_EXEC records the case.
std::string resolveWindowTitle(const std::string& titlebar, Registry& registry, InstanceProbe& probe);

// Start of a run: after an abnormal end in development mode, asks whether to discard the
// archive cache (the answer is returned); then raises AbnormalTerminateFlg with a flush.
bool beginRun(Registry& registry, bool developmentMode, platform::MessageBoxes& boxes);

// WinStat for the window, reset to 0 at once with a flush: a crash in full-screen mode
// starts the next run in a window.
int takeWindowState(Registry& registry);

struct WindowRecord {
  int winStat = 0, nanido = 1, gameSpeed = 1, topmost = 0, fullScFreq = 0, fullScBits = 0;
  int winPosX = -9999, winPosY = -9999;  // the windowed position, also when ending in full screen
};

// Normal shutdown: the window values while the run is still flagged, then the flag cleared,
// and the whole key deleted when DELETEREGISTORYATEXIST asks for it.
void endRun(Registry& registry, const WindowRecord& window, bool deleteKeyAtExit);
// The exit handler's share: clears the flag, keeps the window values as they were.
void endRunFromExitHandler(Registry& registry);

}  // namespace sorven::shell
