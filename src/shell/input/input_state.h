#pragma once
// The input state: live key codes and virtual buttons as the window reports them, the per-pass
// snapshot that scripts read, the click guard, the play modes the Shift, Control and Caps Lock
// keys switch, and the Is skipping test built on them.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "platform/input_events.h"
#include "shell/input/input_codes.h"
#include "shell/input/play_modes.h"
#include "vm/wait_builtins.h"

namespace sorven::shell::input {

struct InputSettings {
  KeyMapping keys = defaultKeyMapping(false);
  int pictureWidth = 640, pictureHeight = 480;  // CLIENT_WIDTH, CLIENT_HEIGHT
  bool controlUsesSetting = false;  // CTRLKEYDEF non-zero: Control skips as FastModeFlg_AR says
  int32_t capsMode = 0;             // CAPSMODE: 0 Caps Lock skips read text, 1 it is auto mode
};

// Drops repeated clicks: armed by a script, it lets one guarded press through and drops those
// that follow the previous one within 350 ms, up to the count.
class ClickGuard {
 public:
  // `mask`: 1 decide, 2 cancel, 4 middle.
  void arm(int32_t mask);
  void disarm() { remaining_ = 0; }
  bool admits(int code, int32_t now);

 private:
  int32_t mask_ = 0;
  int remaining_ = 0;
  std::optional<int32_t> last_;
};

class InputState final : public vm::PlayInput, public platform::InputSink {
 public:
  // `clock`: the script clock, the time base of every press.
  InputState(InputSettings settings, std::function<int32_t()> clock);

  // What the window (or an --input file) reports.
  void keyDown(int virtualKey) override;
  void keyUp(int virtualKey) override;
  void mouseMove(platform::PicturePoint at) override;
  void mouseButton(platform::MouseButton button, bool down, platform::PicturePoint at) override;
  // A press like any other.
  void mouseDoubleClick(platform::MouseButton button, platform::PicturePoint at) override {
    mouseButton(button, true, at);
  }
  void wheel(int steps, platform::PicturePoint at) override;
  void focusLost() override;

  // Once per frame loop pass, and by the area check.
  void takeSnapshot();
  bool trigger(int code) override;
  void consume(int code) override;
  bool held(int code) const override;
  bool isSkipping(bool currentLineRead) override;

  // The reset of the machine: no key is down or pressed, nothing guarded, input on.
  void clear();
  PlayModes& modes() { return modes_; }
  ClickGuard& clickGuard() { return guard_; }

  // For the built-ins.
  bool snapshotHeld(int code) const { return inRange(code) && snapshot_.held[code]; }
  bool liveHeld(int code) const { return inRange(code) && live_.held[code]; }
  platform::PicturePoint mouse() const { return snapshot_.mouse; }
  platform::PicturePoint liveMouse() const { return live_.mouse; }
  bool capsLock() const { return capsLock_; }
  // With CAPSMODE 1 Caps Lock is the auto mode switch.
  bool capsLockIsAuto() const { return settings_.capsMode == 1 && capsLock_; }
  // Toggles Caps Lock as its key would; returns whether it changed.
  bool setCapsLock(bool on);
  int32_t inputCount() const { return inputCount_; }
  // Returns whether input was on before.
  bool switchInputOff();
  void switchInputOn();
  // Presses a virtual button as a key would (through the click guard where it applies).
  void pressButton(int code) { pressButtonOf(code); }

  // Keyboard focus of mouse areas: 1 after any mouse message, 0 after a direction or click key.
  int pointerMode() const { return pointerMode_; }
  void setPointerMode(int mode) { pointerMode_ = mode; }
  // The last key pressed, taken (and cleared) by the area check.
  int takePendingKey() { return std::exchange(pendingKey_, 0); }
  void clearPendingKey() { pendingKey_ = 0; }
  // Moves the recorded mouse position, live and in the snapshot (a focus move by keyboard).
  void placeMouse(platform::PicturePoint at) { live_.mouse = snapshot_.mouse = at; }

 private:
  struct Codes {
    std::array<uint8_t, kCodes> held{};
    std::array<int32_t, kCodes> pressTime{};  // script clock of the last press, 0 when consumed
    platform::PicturePoint mouse;
  };
  static bool inRange(int code) { return code >= 0 && code < kCodes; }
  int32_t age(int code) const { return clock_() - snapshot_.pressTime[code]; }
  void record(int code);
  void pressButtonOf(int code);
  void release(int code) { live_.held[code] = 0; }
  void switchModesByKey(int virtualKey);
  bool inside(platform::PicturePoint at) const;
  void noteMouse(platform::PicturePoint at);

  InputSettings settings_;
  std::function<int32_t()> clock_;
  Codes live_, snapshot_;
  bool capsLock_ = false, snapshotCapsLock_ = false;
  int32_t inputCount_ = 0;
  bool inputOff_ = false;
  ClickGuard guard_;
  PlayModes modes_;
  bool autoBeforeModifier_ = false;  // auto mode was on when Shift or Control went down
  int pointerMode_ = 1;
  int pendingKey_ = 0;
};

}  // namespace sorven::shell::input
