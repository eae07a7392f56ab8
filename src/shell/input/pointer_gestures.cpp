/*
 * Turns button messages into script calls in two halves that share `now_` and `previous_`. The
 * message handlers only note in `now_` what happened and when; `check` then runs one `Pass`, which
 * compares `now_` with the state at the last pass, collects the calls in a `NestedCalls` and
 * enters them at the end. Clicks and drags are therefore decided by time and distance at a pass,
 * not when a message arrives. `begin` must come first to give the move functions and a fresh
 * state, while the button functions are set separately and survive it.
 */
#include "shell/input/pointer_gestures.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "shell/input/input_state.h"
#include "shell/input/nested_calls.h"
#include "vm/machine.h"

namespace sorven::shell::input {
namespace {

using vm::BuiltinCall;

constexpr int32_t kClickMs = 250;    // a press held longer is a drag
constexpr int32_t kClickSlop = 8;    // a press moved farther is a drag
constexpr int32_t kFirstChange = 999;

// A missing argument becomes function 0.
uint32_t functionArg(const BuiltinCall& c, int index) { return static_cast<uint32_t>(c.intArgOr(index, 0)); }

}  // namespace

void PointerGestures::buttonDown(platform::MouseButton button, platform::PicturePoint at) {
  if (button == platform::MouseButton::Middle) return;  // it only takes the capture
  Button& b = now_.buttons[indexOf(button)];
  int32_t time = clock_();
  b.held = true;
  // One press starts as a possible click; the pass later makes it a click, a double click or a
  // drag.
  b.pressTime = b.pendingClick = time;
  b.mode = SinglePress;
  b.press = at;
  bothButtonsTest();
}

void PointerGestures::doubleClick(platform::MouseButton button, platform::PicturePoint at) {
  if (button == platform::MouseButton::Middle) return;
  Button& b = now_.buttons[indexOf(button)];
  b.held = true;
  // `pendingClick` from the first press is left for the pass, which drops it when it sees this
  // time.
  b.doubleClick = clock_();
  b.mode = DoublePress;
  b.press = at;
  bothButtonsTest();
}

void PointerGestures::buttonUp(platform::MouseButton button) {
  // Only a flag, so a press and release that both fall between two passes are still reported as a
  // press; `releases` clears `held` after the pass has looked at it.
  if (button != platform::MouseButton::Middle) now_.buttons[indexOf(button)].released = true;
}

// Both buttons down cancel what either was doing.
void PointerGestures::bothButtonsTest() {
  if (!now_.buttons[0].held || !now_.buttons[1].held) return;
  // The drag cancel calls wait for the next pass, which still finds the drags in `previous_`.
  now_.cancelled = true;
  now_.buttons[0].held = now_.buttons[1].held = false;
}

void PointerGestures::begin(const BuiltinCall& c) {
  moveFunction_ = functionArg(c, 0);
  changeFunction_ = functionArg(c, 1);
  wheelFunction_ = functionArg(c, 2);
  now_ = previous_ = Block{};
  platform::PicturePoint at = input_.liveMouse();
  now_.mouse = at;
  // A previous point that differs makes the first pass report a change: with the mouse at (100,
  // 50) it is (-899, -949).
  previous_.mouse = {at.x - kFirstChange, at.y - kFirstChange};
  ++hooks_;
}

// Calls of `begin` add up: after two, one `end` leaves the hook on. Extra calls stop at 0.
void PointerGestures::end() { hooks_ = std::max(hooks_ - 1, 0); }

void PointerGestures::setButtonFunctions(int button, const BuiltinCall& c) {
  // The arguments come in the order of the `Function` enum, and all seven entries are replaced,
  // omitted ones by 0.
  for (int f = 0; f < kFunctions; ++f) buttonFunctions_[button][f] = functionArg(c, f);
}

void PointerGestures::reset() {
  hooks_ = 0;
  moveFunction_ = changeFunction_ = wheelFunction_ = 0;
  buttonFunctions_ = {};
  now_ = previous_ = Block{};
}

// One pass of the check. The mouse and the clock are read once, so every test in the pass sees the
// same point and time.
class PointerGestures::Pass {
 public:
  Pass(PointerGestures& owner, NestedCalls& calls)
      : g_(owner), calls_(calls), p_(owner.input_.liveMouse()), time_(owner.clock_()) {}

  void run() {
    wheel();
    if (g_.now_.cancelled) {
      cancelDrags();
    } else {
      for (int b = 0; b < 2; ++b) followButton(b);
    }
    // `previous_` is copied here, before `releases` changes `now_`, so the next pass can still see
    // what this one reported.
    reportMoves();
    releases();
  }

 private:
  void call(uint32_t function, platform::PicturePoint at) { calls_.add(function, {at.x, at.y}); }
  uint32_t function(int button, Function f) const { return g_.buttonFunctions_[button][f]; }

  void wheel() {
    if (!g_.wheelFunction_) return;
    int32_t bits = 0;
    // The bits add up in a single call: both page keys in one pass give 3.
    constexpr std::pair<int, int32_t> kKeys[] = {{vk::PageUp, 1}, {vk::PageDown, 2}, {kExtra, 4}};
    for (auto [code, bit] : kKeys)
      if (g_.input_.trigger(code)) bits |= bit;
    if (bits) calls_.add(g_.wheelFunction_, {p_.x, p_.y, bits});
  }

  void cancelDrags() {
    for (int b = 0; b < 2; ++b)
      if (g_.previous_.buttons[b].mode == Dragging) call(function(b, DragCancel), g_.previous_.buttons[b].press);
    g_.now_ = g_.previous_ = Block{};
  }

  // Follows one button through a pass. A press at 1000 released at 1100 is held back as a click
  // until a pass after 1250, or until the mouse has moved more than 8 pixels, which leaves time
  // for a double click to replace it. If the button is still held at that moment, it becomes a
  // drag.
  void followButton(int index) {
    Button& b = g_.now_.buttons[index];
    const Button& before = g_.previous_.buttons[index];
    if (b.held && !before.held) call(function(index, Press), p_);
    if (b.doubleClick) {
      call(function(index, DoubleClick), p_);
      // Without a pending click the double press can turn into neither a click nor a drag.
      b.pressTime = b.pendingClick = b.doubleClick = std::nullopt;
    } else if (b.pendingClick && (movedFromPress(b) > kClickSlop || time_ - *b.pendingClick > kClickMs)) {
      if (b.held) b.mode = Dragging;
      else call(function(index, Click), b.press);
      b.pendingClick = std::nullopt;
    }
    // The drag starts at the point of the press, not where the mouse is by now; later passes
    // report the current point.
    if (b.mode == Dragging) call(function(index, before.mode == Dragging ? Drag : DragStart), before.mode == Dragging ? p_ : b.press);
    if (b.dragEnd) {
      call(function(index, DragEnd), p_);
      b.pressTime = b.dragEnd = std::nullopt;
      b.mode = SinglePress;
    }
  }

  // The larger of the two axis distances: a move by (8, 8) still counts as 8.
  int32_t movedFromPress(const Button& b) const { return std::max(std::abs(p_.x - b.press.x), std::abs(p_.y - b.press.y)); }

  void reportMoves() {
    g_.now_.mouse = p_;
    int32_t left = g_.now_.buttons[0].held, right = g_.now_.buttons[1].held;
    if (!(p_ == g_.previous_.mouse)) calls_.add(g_.changeFunction_, {p_.x, p_.y, left, right});
    calls_.add(g_.moveFunction_, {p_.x, p_.y, left, right});
    g_.previous_ = g_.now_;
  }

  // A release ends a double press, and a drag at the next pass. The flag is taken even when
  // both buttons had cancelled the press, so that it does not end the next press at once.
  void releases() {
    for (int index = 0; index < 2; ++index) {
      Button& b = g_.now_.buttons[index];
      if (!b.released) continue;
      b.released = false;
      if (!b.held) continue;
      b.held = false;
      if (b.mode == DoublePress) {
        b.pendingClick = std::nullopt;
        g_.previous_.buttons[index].pressTime = std::nullopt;
      } else if (b.mode == Dragging) {
        // The next pass reports the drag end, as this one has already made its drag call.
        b.dragEnd = time_;
        b.mode = SinglePress;
      }
    }
  }

  PointerGestures& g_;
  NestedCalls& calls_;
  platform::PicturePoint p_;
  int32_t time_;
};

void PointerGestures::check(int argCount, bool keep) {
  // The built-in's own arguments leave the stack before any script function is entered.
  cleanUpBuiltinCall(machine_, argCount, keep);
  NestedCalls calls(machine_);
  Pass(*this, calls).run();
  calls.enter();
}

namespace {

const vm::BuiltinDef<PointerGestures> kPointerBuiltins[] = {
    {"pointer_begin", "move [, change, wheel]", [](PointerGestures& g, BuiltinCall& c) { g.begin(c); }},
    {"pointer_end", "", [](PointerGestures& g, BuiltinCall&) { g.end(); }},
    {"pointer_set_left", "[press, click, double_click, drag_start, drag, drag_end, drag_cancel]",
     [](PointerGestures& g, BuiltinCall& c) { g.setButtonFunctions(0, c); }},
    {"pointer_set_right", "[press, click, double_click, drag_start, drag, drag_end, drag_cancel]",
     [](PointerGestures& g, BuiltinCall& c) { g.setButtonFunctions(1, c); }},
    {"pointer_check", "", [](PointerGestures& g, int argCount, bool keep) { g.check(argCount, keep); }},
};

}  // namespace

void registerPointerBuiltins(vm::BuiltinRegistry& registry, PointerGestures& gestures) {
  registry.addTable<PointerGestures>(kPointerBuiltins, gestures);
}

vm::BuiltinSection pointerBuiltinSection() {
  return {"shell: pointer gestures", vm::declarationsOf<PointerGestures>(kPointerBuiltins)};
}

}  // namespace sorven::shell::input
