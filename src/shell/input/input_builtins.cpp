/*
 * Binds the script names of the input built-ins to operations on InputState and its PlayModes,
 * through a table of name, argument list and lambda. registerInputBuiltins() creates one
 * InputBuiltins object for the table; the lambdas call it, and it takes arguments from the
 * BuiltinCall and returns results through it. What lies outside the input state is reached through
 * the links. inputBuiltinSection() builds its declarations from the same table, so a new row
 * appears in both.
 */
#include "shell/input/input_builtins.h"

#include <memory>

#include "common/sjis.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"
#include "shell/input/input_state.h"

namespace sorven::shell::input {
namespace {

using vm::BuiltinCall;

constexpr const char* kFastModeFlagAR = "FastModeFlg_AR";

// Keeps `input` by reference and the registry as a plain pointer, so both must outlive this
// object. The built-ins that use a link need it to be set.
class InputBuiltins {
 public:
  InputBuiltins(InputState& input, InputBuiltinLinks links) : input_(input), links_(std::move(links)) {}

  PlayModes& modes() { return input_.modes(); }
  // The built-ins pass 0 to reset, 1 for fast mode, 2 for its AR form, 3 for auto, 4 for forced
  // fast mode and 6 for jump skip.
  void setMode(int mode) { modes().set(mode); }

  void resetJumpSkip(BuiltinCall& c) {
    // Read before the reset, so that the script learns whether a jump skip was on. If none was,
    // the other modes are left alone.
    bool was = modes().jumpSkip;
    if (was) setMode(0);
    c.returnInt(was);
  }

  void setJumpSkip() {
    // Without a requested jump the call changes nothing; with one it records a press of the middle
    // button and then enters mode 6.
    if (!modes().jumpRequested) return;
    input_.pressButton(kMiddle);
    setMode(6);
  }

  // Bit 1 is forced skip, 2 read-only skip and 4 auto mode. All three are replaced at once: 5
  // turns on forced skip and auto mode and turns off read-only skip. They are written directly,
  // not through set().
  void setPlayModeBits(BuiltinCall& c) {
    int32_t bits = c.intArg(0);
    modes().forcedSkip = bits & 1;
    modes().readOnlySkip = bits & 2;
    modes().autoMode = bits & 4;
  }

  void playModeBits(BuiltinCall& c) {
    // While Control is held in the snapshot the script sees 0, though the flags keep their values.
    // Otherwise auto mode with read-only skip gives 4 + 2 = 6.
    if (input_.snapshotHeld(vk::Control)) return c.returnInt(0);
    c.returnInt(modes().autoMode * 4 + modes().readOnlySkip * 2 + modes().forcedSkip);
  }

  // The link is asked on each call, because the answer can depend on whether the current line has
  // been read.
  void isFastMode(BuiltinCall& c) { c.returnInt(input_.isSkipping(links_.currentLineRead())); }

  // Returns 1 only if the lock was open, and counts the call either way: the first gives 1 and
  // leaves the lock at 1, the second gives 0 and leaves it at 2. fast_mode_enable sets the count
  // straight to 0, so a single enable undoes several disables.
  void fastModeDisable(BuiltinCall& c) { c.returnInt(modes().skipLock++ == 0); }

  void setFastModeFlag(BuiltinCall& c) {
    modes().fastModeFlagAR = c.intArg(0);
    // Written to the registry as well as to the play modes, so the two copies agree after the
    // call.
    links_.registry->setInt(kFastModeFlagAR, modes().fastModeFlagAR);
  }

  // Upper-casing the name here makes its letter case in the script irrelevant.
  void setForcedRead(BuiltinCall& c) { links_.setForcedReadName(sjis::toUpper(c.stringArg(0))); }

  // Which argument carries the mask is not settled among games: with two or more, the second.
  void clickGuard(BuiltinCall& c) { input_.clickGuard().arm(c.intArgOr(1, c.intArgOr(0, 1))); }

  void keyStateBits(BuiltinCall& c) {
    int32_t bits = 0, bit = 1;
    for (int code : {kDecide, kCancel, kMiddle, vk::PageUp, vk::PageDown}) {
      if (input_.snapshotHeld(code)) bits |= bit;
      // The bit moves on whether or not the key is held, so each code keeps its place: decide 1,
      // cancel 2, middle 4, Page Up 8, Page Down 16. Decide with Page Up gives 9.
      bit <<= 1;
    }
    c.returnInt(bits);
  }

  // Asks the live state, where key_state_bits asks the snapshot, so the two can disagree.
  void keyAsync(BuiltinCall& c) { c.returnInt(input_.liveHeld(c.intArg(0))); }
  void setCapsLock(BuiltinCall& c) { input_.setCapsLock(c.intArg(0) != 0); }
  void joystickUse(BuiltinCall& c) { c.returnInt(links_.registry->getInt(reg::JoyUse.name, reg::JoyUse.defaultValue)); }
  void joystickLayout(BuiltinCall& c) { links_.selectJoystickLayout(c.intArg(0)); }
  void changeCursor(BuiltinCall& c) { links_.changeCursor(c.stringArg(0)); }
  void cursorShow(BuiltinCall& c) { c.returnInt(links_.showCursor(c.intArg(0) != 0)); }

  InputState& input_;
  InputBuiltinLinks links_;
};

// In the argument lists a `$` marks a string and brackets mark arguments that may be left out;
// they have to match what the lambda's method reads.
constexpr vm::BuiltinDef<InputBuiltins> kInputBuiltins[] = {
    {"set_auto_mode", "", [](InputBuiltins& b, BuiltinCall&) { b.setMode(3); }},
    {"set_fast_mode", "", [](InputBuiltins& b, BuiltinCall&) { b.setMode(1); }},
    {"set_fast_mode_ar", "", [](InputBuiltins& b, BuiltinCall&) { b.setMode(2); }},
    {"set_fast_mode_force", "", [](InputBuiltins& b, BuiltinCall&) { b.setMode(4); }},
    {"reset_fast_mode", "", [](InputBuiltins& b, BuiltinCall&) { b.setMode(0); }},
    {"reset_jump_skip", "", [](InputBuiltins& b, BuiltinCall& c) { b.resetJumpSkip(c); }},
    {"set_jump_skip", "", [](InputBuiltins& b, BuiltinCall&) { b.setJumpSkip(); }},
    {"set_play_mode_bits", "bits", [](InputBuiltins& b, BuiltinCall& c) { b.setPlayModeBits(c); }},
    {"get_play_mode_bits", "", [](InputBuiltins& b, BuiltinCall& c) { b.playModeBits(c); }},
    {"is_fast_mode", "", [](InputBuiltins& b, BuiltinCall& c) { b.isFastMode(c); }},
    {"is_auto_mode", "", [](InputBuiltins& b, BuiltinCall& c) { c.returnInt(b.input_.capsLockIsAuto()); }},
    {"fast_mode_disable", "", [](InputBuiltins& b, BuiltinCall& c) { b.fastModeDisable(c); }},
    {"fast_mode_enable", "", [](InputBuiltins& b, BuiltinCall&) { b.modes().skipLock = 0; }},
    {"set_fast_mode_answer", "value", [](InputBuiltins& b, BuiltinCall& c) { b.modes().autoSkipAnswer = c.intArg(0); }},
    {"set_fast_mode_flag", "flag", [](InputBuiltins& b, BuiltinCall& c) { b.setFastModeFlag(c); }},
    {"set_forced_read", "name$", [](InputBuiltins& b, BuiltinCall& c) { b.setForcedRead(c); }},
    {"click_guard", "[value, mask]", [](InputBuiltins& b, BuiltinCall& c) { b.clickGuard(c); }},
    {"input_off", "", [](InputBuiltins& b, BuiltinCall& c) { c.returnInt(b.input_.switchInputOff()); }},
    {"input_on", "", [](InputBuiltins& b, BuiltinCall&) { b.input_.switchInputOn(); }},
    {"input_count", "", [](InputBuiltins& b, BuiltinCall& c) { c.returnInt(b.input_.inputCount()); }},
    {"key_async", "code", [](InputBuiltins& b, BuiltinCall& c) { b.keyAsync(c); }},
    {"capslock", "", [](InputBuiltins& b, BuiltinCall& c) { c.returnInt(b.input_.capsLock()); }},
    {"set_capslock", "state", [](InputBuiltins& b, BuiltinCall& c) { b.setCapsLock(c); }},
    {"key_state_bits", "", [](InputBuiltins& b, BuiltinCall& c) { b.keyStateBits(c); }},
    {"mouse_x", "", [](InputBuiltins& b, BuiltinCall& c) { c.returnInt(b.input_.mouse().x); }},
    {"mouse_y", "", [](InputBuiltins& b, BuiltinCall& c) { c.returnInt(b.input_.mouse().y); }},
    {"joystick_use", "", [](InputBuiltins& b, BuiltinCall& c) { b.joystickUse(c); }},
    {"joystick_layout", "layout", [](InputBuiltins& b, BuiltinCall& c) { b.joystickLayout(c); }},
    {"change_cursor", "name$", [](InputBuiltins& b, BuiltinCall& c) { b.changeCursor(c); }},
    {"cursor_show", "flag", [](InputBuiltins& b, BuiltinCall& c) { b.cursorShow(c); }},
};

}  // namespace

void registerInputBuiltins(vm::BuiltinRegistry& registry, InputState& input, InputBuiltinLinks links) {
  // The shared pointer hands the object over, so the caller need not keep it.
  registry.addTable<InputBuiltins>(kInputBuiltins, std::make_shared<InputBuiltins>(input, std::move(links)));
}

// Needs no input state or links, so the declarations can be had without registering anything.
vm::BuiltinSection inputBuiltinSection() {
  return {"shell: input and play modes", vm::declarationsOf<InputBuiltins>(kInputBuiltins)};
}

}  // namespace sorven::shell::input
