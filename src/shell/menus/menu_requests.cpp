/*
 * Holds at most one waiting request and hands it out when no script command is being handled.
 * `request` fills the slot, `takeStep` empties it at the safe point, and the script brackets set
 * `active_`, which keeps later requests waiting. Carrying out a request suspends the lock until a
 * bracket begins or ends.
 */
#include "shell/menus/menu_requests.h"

namespace sorven::shell::menus {

uint32_t requestEvent(int type) {
  switch (type) {
    case request::Load: return 0xAAF02220;
    case request::Save: return 0x7CE76169;
    case request::DistributionF11: return 0x5399D3AF;
    case request::EnterFullScreen: return 0x57B19BF8;
    case request::LeaveFullScreen: return 0xAD050BFF;
    case request::WideMode: return 0xEDF9F4F1;
    case request::CloseWindow: return 0x4A6BF175;
    case request::NextChoice: return 0x5CF65741;
    case request::PreviousChoice: return 0x2BF167D7;
    case request::Help: return 0xCA908215;
    case request::Config: return 0x24B05F59;
    default: return 0;
  }
}

// Screen mode and close requests pass the lock: the player can always leave.
bool MenuRequests::request(int type) {
  if (type == active_) return false;
  // Set before the lock test, so a refused request still reaches the running script command as a
  // busy event.
  busy_ = true;
  bool passesLock = type >= request::EnterFullScreen && type <= request::CloseWindow;
  if (lockCounts() && !passesLock) return false;
  // A newer request replaces one still waiting.
  pending_ = type;
  return true;
}

MenuRequests::Step MenuRequests::takeStep() {
  Step step;
  step.busyEvent = busy_ && active_ != 0;
  busy_ = false;
  if (active_ == 0 && pending_ != 0) {
    step.carryOut = lastProcessed_ = pending_;
    pending_ = 0;
    processedSinceBracket_ = true;
  }
  return step;
}

// The command being handled is the request just carried out, if there was one.
void MenuRequests::beginScriptCommand() {
  // The stand-by number 9999 is not 0, so requests wait even when the script opened its screen
  // unasked.
  active_ = processedSinceBracket_ ? lastProcessed_ : request::kScriptWithoutRequest;
  processedSinceBracket_ = false;
}

void MenuRequests::endScriptCommand() {
  active_ = 0;
  processedSinceBracket_ = false;
}

bool MenuRequests::lock() {
  bool was = lockCounts();
  locked_ = true;
  return was;
}

}  // namespace sorven::shell::menus
