#pragma once
// Menu requests: commands the frame loop carries out at its safe point, most of them as events
// the game's scripts answer. A script that shows its own screen for one brackets it with
// `begin_menu_command` and `end_menu_command`; requests made meanwhile wait for its end.

#include <cstdint>

namespace sorven::shell::menus {

// Request types.
namespace request {
inline constexpr int Load = 1, LoadByName = 2, Save = 3, SaveByName = 4, QuickLoad = 5, QuickSave = 6,
                     DistributionF11 = 91, EnterFullScreen = 92, LeaveFullScreen = 93, WideMode = 94,
                     CloseWindow = 95, NextChoice = 96, PreviousChoice = 97, Help = 98, Config = 99;
inline constexpr int kScriptWithoutRequest = 9999;
}  // namespace request

// The event each request sends (CRC-32 of its name), 0 for those the runtime carries out.
uint32_t requestEvent(int type);

class MenuRequests {
 public:
  // Returns whether `type` became the pending request.
  bool request(int type);

  // What the safe point does now: tell the script command that a request waits, and carry
  // out the pending request when no script command runs.
  struct Step {
    bool busyEvent = false;
    int carryOut = 0;
  };
  Step takeStep();

  void beginScriptCommand();
  void endScriptCommand();
  // A loaded game: the lock counts again, as after a bracket.
  void loaded() { processedSinceBracket_ = false; }
  // The lock counts only until a request has been processed.
  bool lockCounts() const { return locked_ && !processedSinceBracket_; }
  // Returns whether the lock counted before.
  bool lock();
  void unlock() { locked_ = false; }
  int lastProcessed() const { return lastProcessed_; }
  int pending() const { return pending_; }
  // The reset of the machine: no request, no script command, no lock.
  void clear() { *this = MenuRequests{}; }

 private:
  int pending_ = 0;
  int lastProcessed_ = 0;
  int active_ = 0;  // the script command being handled
  bool busy_ = false;
  bool locked_ = false;
  bool processedSinceBracket_ = false;
};

}  // namespace sorven::shell::menus
