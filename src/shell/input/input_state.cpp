/*
 * Turns key, mouse and wheel reports into live held flags and press times, and answers scripts
 * from a copy of them. takeSnapshot makes that copy, so that trigger, held and isSkipping judge a
 * pass by the same events; trigger and consume wipe the live press time, which shows at the next
 * snapshot. Guarded buttons pass the click guard before they are recorded. Shift, Control, Caps
 * Lock and the left and right mouse buttons also switch the play modes, even while input is off.
 */
#include "shell/input/input_state.h"

namespace sorven::shell::input {
namespace {

constexpr int32_t kTriggerWindowMs = 60;
constexpr int32_t kHeldWindowMs = 15;
constexpr int32_t kClickGuardMs = 350;
constexpr int kClickGuardCount = 3;

// The click guard's mask bit of a virtual button, 0 for the unguarded ones.
int32_t guardBit(int code) {
  switch (code) {
    case kDecide: return 1;
    case kCancel: return 2;
    case kMiddle: return 4;
    default: return 0;
  }
}

}  // namespace

void ClickGuard::arm(int32_t mask) {
  mask_ = mask;
  remaining_ = kClickGuardCount;
  last_.reset();
}

// Each dropped press restarts the 350 ms, since last_ moves with it. With decide guarded, presses
// at 0, 200, 400, 600 and 700 ms give admit, drop, drop, drop, admit: the third drop uses up the
// count. All guarded buttons share one last_.
bool ClickGuard::admits(int code, int32_t now) {
  if (remaining_ == 0 || (mask_ & guardBit(code)) == 0) return true;
  if (last_ && now - *last_ >= kClickGuardMs) {
    disarm();
    return true;
  }
  bool repeated = last_.has_value();
  last_ = now;
  if (!repeated) return true;
  --remaining_;
  return false;
}

InputState::InputState(InputSettings settings, std::function<int32_t()> clock)
    : settings_(std::move(settings)), clock_(std::move(clock)) {}

void InputState::record(int code) {
  live_.held[code] = 1;
  live_.pressTime[code] = clock_();
  ++inputCount_;
}

void InputState::pressButtonOf(int code) {
  if (guardBit(code) && !guard_.admits(code, clock_())) return;
  record(code);
}

// Shift skips read text while held, Control skips as the setting says; releasing either goes
// back to auto mode if it was on. Caps Lock toggles, and its state is read by Is skipping.
void InputState::switchModesByKey(int virtualKey) {
  bool repeat = live_.held[virtualKey] != 0;
  if (virtualKey == vk::CapsLock) {
    if (!repeat) capsLock_ = !capsLock_;
    modes_.set(0);
    return;
  }
  if (virtualKey != vk::Shift && virtualKey != vk::Control) return;
  // Noted only while neither modifier is down: the first one may already have ended auto mode, so
  // noting it again at the second would lose it.
  if (!live_.held[vk::Shift] && !live_.held[vk::Control]) autoBeforeModifier_ = modes_.autoMode;
  if (virtualKey == vk::Control) modes_.set(settings_.controlUsesSetting ? 1 : 4);
  else if (!capsLock_) modes_.set(2);
}

void InputState::keyDown(int virtualKey) {
  if (!inRange(virtualKey)) return;
  uint16_t mask = settings_.keys[virtualKey];
  pendingKey_ = virtualKey;
  switchModesByKey(virtualKey);
  if (mask & kForgetsHover) pointerMode_ = 0;
  // Up to here a key counts even with input off: it is kept for the area check and switches modes.
  if (inputOff_) return;
  if (virtualKey == vk::Tab && (mask & kOwnCode)) {
    bool shifted = live_.held[vk::Shift] != 0;
    record(shifted ? kPrevious : kNext);
    record(shifted ? kDirection1 : kDirection2);
  }
  if (mask & kOwnCode) record(virtualKey);
  for (const MappedButton& b : kMappedButtons)
    if (mask & b.bit) pressButtonOf(b.code);
}

void InputState::keyUp(int virtualKey) {
  if (!inRange(virtualKey)) return;
  // After focusLost the held flag is gone, so a late key-up leaves the play mode alone.
  if ((virtualKey == vk::Shift || virtualKey == vk::Control) && live_.held[virtualKey])
    modes_.set(autoBeforeModifier_ ? 3 : 0);
  release(virtualKey);
  uint16_t mask = settings_.keys[virtualKey];
  for (const MappedButton& b : kMappedButtons)
    if (mask & b.bit) release(b.code);
  // Shift may have changed since Tab went down, so both pairs are released.
  if (virtualKey == vk::Tab)
    for (int code : {kNext, kPrevious, kDirection1, kDirection2}) release(code);
}

bool InputState::inside(platform::PicturePoint at) const {
  return at.x >= 0 && at.y >= 0 && at.x < settings_.pictureWidth && at.y < settings_.pictureHeight;
}

// Every mouse message: the position inside the picture; outside it no button stays held.
void InputState::noteMouse(platform::PicturePoint at) {
  pointerMode_ = 1;
  if (inside(at)) {
    live_.mouse = at;
    return;
  }
  for (int code : {kDecide, kCancel, kMiddle}) release(code);
}

void InputState::mouseMove(platform::PicturePoint at) { noteMouse(at); }

// The left button stops skipping, the right one every play mode; each is a click.
void InputState::mouseButton(platform::MouseButton button, bool down, platform::PicturePoint at) {
  noteMouse(at);
  int code = button == platform::MouseButton::Left ? kDecide : button == platform::MouseButton::Right ? kCancel : kMiddle;
  if (!down) {
    release(code);
    return;
  }
  if (button == platform::MouseButton::Left) modes_.set(8);
  if (button == platform::MouseButton::Right) modes_.set(0);
  pressButtonOf(code);
}

void InputState::wheel(int steps, platform::PicturePoint at) {
  noteMouse(at);
  int code = steps > 0 ? vk::PageUp : vk::PageDown;
  for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) {
    // Wheel steps set no held flag and share one press time per direction: 3 steps in one report
    // trigger once but add 3 to inputCount_.
    live_.pressTime[code] = clock_();
    ++inputCount_;
  }
}

void InputState::focusLost() { live_.held.fill(0); }

void InputState::takeSnapshot() {
  if (inputOff_) {
    snapshot_ = Codes{};
    snapshot_.mouse = live_.mouse;
  } else {
    snapshot_ = live_;
  }
  snapshotCapsLock_ = capsLock_;
}

bool InputState::trigger(int code) {
  if (!inRange(code)) return false;
  live_.pressTime[code] = 0;
  // A press at 1000 triggers up to 1060, also for a second call in the same pass, as the snapshot
  // keeps it. A negative age does not count.
  return snapshot_.pressTime[code] != 0 && age(code) >= 0 && age(code) <= kTriggerWindowMs;
}

void InputState::consume(int code) {
  if (inRange(code)) live_.pressTime[code] = 0;
}

bool InputState::held(int code) const {
  if (!inRange(code)) return false;
  if (snapshot_.held[code]) return true;
  // A tap already released before the snapshot still counts as held for 15 ms.
  return snapshot_.pressTime[code] != 0 && age(code) >= 0 && age(code) <= kHeldWindowMs;
}

// Forced and jump skip always skip; read-only and Caps Lock skip end at the first unread line,
// and Caps Lock skip also at the cancel button. Auto mode answers as a script asked.
bool InputState::isSkipping(bool currentLineRead) {
  if (modes_.skipLock > 0) return false;
  if (modes_.forcedSkip || modes_.jumpSkip) return true;
  bool capsSkip = snapshotCapsLock_ && settings_.capsMode == 0;
  if (!modes_.readOnlySkip && !capsSkip) {
    bool autoMode = modes_.autoMode || (snapshotCapsLock_ && settings_.capsMode == 1);
    return autoMode && modes_.autoSkipAnswer != 0;
  }
  // Caps Lock itself stays on, so its skip resumes at the next read line.
  if (!currentLineRead) {
    modes_.readOnlySkip = false;
    return false;
  }
  if (capsSkip && held(kCancel)) {
    for (int code : {kDecide, kCancel, kMiddle}) consume(code);
    modes_.readOnlySkip = false;
    // Both copies go, or another call before the next snapshot would skip again.
    capsLock_ = snapshotCapsLock_ = false;
    return false;
  }
  return true;
}

bool InputState::setCapsLock(bool on) {
  if (capsLock_ == on) return false;
  capsLock_ = on;
  return true;
}

bool InputState::switchInputOff() { return !std::exchange(inputOff_, true); }

void InputState::switchInputOn() {
  inputOff_ = false;
  // Presses recorded while input was off must not surface now.
  live_.held.fill(0);
  live_.pressTime.fill(0);
  snapshot_ = Codes{};
  snapshot_.mouse = live_.mouse;
}

void InputState::clear() {
  switchInputOn();
  guard_.disarm();
  pendingKey_ = 0;
}

}  // namespace sorven::shell::input
