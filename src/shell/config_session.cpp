/*
 * Handles the settings that link one run to the next, and the lock that shows whether another
 * instance is running. resolveWindowTitle() records in MULTIPLE_EXEC whether others run;
 * mayStartBeside() and beginRun() read that record, so they have to come after it. beginRun()
 * raises the abnormal-end flag, and endRun() or the exit handler lowers it.
 */
#include "shell/config_session.h"

#include <cinttypes>
#include <cstdio>

#include "common/format.h"
#include "common/hash.h"
#include "platform/desktop.h"
#include "platform/message_box.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"

namespace sorven::shell {

namespace {

constexpr std::string_view kMultiplePrefix = "(*)";

std::string lockPath(const std::string& sjisName) {
  // Titles may hold any character: the lock is named by a hash of the title.
  char name[40];
  // The name takes 29 characters and the final zero: 8 for "/sorven-", 16 hash digits padded with
  // zeros and 5 for ".lock".
  std::snprintf(name, sizeof name, "/sorven-%016" PRIx64 ".lock", nameHash64(sjisName));
  return platform::runtimeFolder() + name;
}

class LockFileInstanceProbe final : public InstanceProbe {
 public:
  bool otherInstanceRuns(const std::string& sjisName) override {
    platform::LockFile lock(lockPath(sjisName));
    // Takes the lock just to see whether it is free, and gives it back at once. A lock that cannot
    // be made counts as another instance too.
    if (lock.tryLock() != LockState::Acquired) return true;
    lock.unlock();
    return false;
  }
};

class HeldLockFile final : public InstanceLock {
 public:
  explicit HeldLockFile(const std::string& sjisName) : lock_(lockPath(sjisName)) {}
  LockState take() { return lock_.tryLock(); }

 private:
  platform::LockFile lock_;  // unlocked (and removed) when the run ends
};

}  // namespace

std::unique_ptr<InstanceProbe> makeLockFileInstanceProbe() { return std::make_unique<LockFileInstanceProbe>(); }

InstanceLockResult acquireInstanceLock(const std::string& sjisTitle) {
  auto lock = std::make_unique<HeldLockFile>(sjisTitle);
  LockState state = lock->take();
  // The caller gets a lock object only if the lock is really held; the state tells the other two
  // cases apart.
  if (state != LockState::Acquired) lock.reset();
  return {state, std::move(lock)};
}

bool mayStartBeside(LockState state, Registry& registry, platform::MessageBoxes& boxes, const std::string& title) {
  // Ends the run without a message and whatever MULTIPLE_EXEC says.
  if (state == LockState::Unavailable) return false;
  if (state == LockState::HeldElsewhere && registry.getInt(reg::MULTIPLE_EXEC.name, 0) != 1) {
    boxes.error(title, message("既に起動中です"));
    return false;
  }
  return true;
}

std::string resolveWindowTitle(const std::string& titlebar, Registry& registry, InstanceProbe& probe) {
  // A title without the prefix leaves MULTIPLE_EXEC as it was stored. compare() also copes with
  // titles shorter than the prefix.
  if (titlebar.compare(0, kMultiplePrefix.size(), kMultiplePrefix) != 0) return titlebar;
  std::string rest = titlebar.substr(kMultiplePrefix.size());
  // "(*)Game" probes the lock of "Game". If it is held, the title stays "(*)Game" and
  // MULTIPLE_EXEC becomes 1; otherwise the title is "Game" and the value 0.
  bool othersRun = probe.otherInstanceRuns(rest);
  registry.setInt(reg::MULTIPLE_EXEC.name, othersRun ? 1 : 0);
  return othersRun ? titlebar : rest;
}

bool beginRun(Registry& registry, bool developmentMode, platform::MessageBoxes& boxes) {
  bool discard = false;
  // With another instance running, the raised flag may be that instance's own and says nothing
  // about a crash, so the question is skipped.
  if (registry.getInt(reg::MULTIPLE_EXEC.name, 0) != 1 &&
      registry.getInt(reg::AbnormalTerminateFlg.name, 0) != 0 && developmentMode) {
    discard = boxes.show({platform::BoxIcon::Warning, platform::BoxButtons::YesNo, message("異常終了の検出"),
                          message("前回のプログラム実行時に異常終了が確認されました。\n"
                                  "繰り返し異常終了が確認される場合はＨＤＤキャッシュの破損が考えられます。\n\n"
                                  "ＨＤＤキャッシュを破棄しますか？（推奨）\n")}) == platform::BoxAnswer::Yes;
  }
  // Must follow the check above, which needs the flag of the earlier run. The flush puts it on
  // disk before anything later can crash.
  registry.setInt(reg::AbnormalTerminateFlg.name, 1, true);
  return discard;
}

int takeWindowState(Registry& registry) {
  int state = registry.getInt(reg::WinStat.name, reg::WinStat.defaultValue);
  registry.setInt(reg::WinStat.name, 0, true);
  return state;
}

void endRun(Registry& registry, const WindowRecord& window, bool deleteKeyAtExit) {
  // If the exit handler has already cleared the flag, the window values are left alone.
  if (registry.getInt(reg::AbnormalTerminateFlg.name, 0) == 1) {
    registry.setInt(reg::WinStat.name, window.winStat);
    registry.setInt(reg::NANIDO.name, window.nanido);
    registry.setInt(reg::GameSpeed.name, window.gameSpeed);
    registry.setInt(reg::TOPMOST.name, window.topmost);
    registry.setInt(reg::FullScFreq.name, window.fullScFreq);
    registry.setInt(reg::FullScBits.name, window.fullScBits);
    registry.setInt(reg::WinPosX.name, window.winPosX);
    registry.setInt(reg::WinPosY.name, window.winPosY);
  }
  registry.setInt(reg::AbnormalTerminateFlg.name, 0, true);
  // Comes last, because a write after the deletion would create values again.
  if (deleteKeyAtExit) registry.deleteRuntimeKey();
}

void endRunFromExitHandler(Registry& registry) { registry.setInt(reg::AbnormalTerminateFlg.name, 0, true); }

}  // namespace sorven::shell
