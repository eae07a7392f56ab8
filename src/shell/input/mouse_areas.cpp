/*
 * Keeps a list of rectangles for each script thread and turns mouse, click flags and keys into
 * calls of script functions. area_clear and area_define build the list, which hangs on the thread,
 * while the handlers and the focus are words of the current frame. Each area_check runs one Pass:
 * it takes a snapshot, lets the keyboard move the mouse, then tries key handler, clicks, leaving
 * and entering in that order until one ends the pass. The call it queues is entered afterwards.
 */
#include "shell/input/mouse_areas.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "shell/input/nested_calls.h"
#include "vm/machine.h"

namespace sorven::shell::input {
namespace {

using vm::BuiltinCall;

constexpr int32_t kFirstFocus = INT32_MIN;  // bit 31 of an area's key
constexpr int32_t kNoTarget = 9999;

std::optional<Direction> directionOf(int key) {
  switch (key) {
    case vk::Left: case vk::Numpad4: return Direction::Left;
    case vk::Up: case vk::Numpad8: return Direction::Up;
    case vk::Right: case vk::Numpad6: return Direction::Right;
    case vk::Down: case vk::Numpad2: return Direction::Down;
    default: return std::nullopt;
  }
}

// Rows (or columns) that overlap by more than half of either area's height (or width).
bool overlapEnough(int32_t startF, int32_t sizeF, int32_t startG, int32_t sizeG) {
  // Spans of 100 and 40 pixels, starting at 0 and 79, share 21, more than half of 40; starting at
  // 0 and 80 they share 20 and fail.
  int32_t overlap = std::min(startF + sizeF, startG + sizeG) - std::max(startF, startG);
  return overlap > sizeF / 2 || overlap > sizeG / 2;
}

// How far G lies from F in the direction; 0 when it is not a candidate. The first rule asks
// for an overlap across the direction, the second for a step of more than 16 pixels.
int32_t distance(const MouseArea& f, const MouseArea& g, Direction d, bool needOverlap) {
  // Left or top edges are compared, not the gap between the areas. Without the overlap rule a step
  // of 16 to the right yields 0, one of 17 yields 17.
  int32_t margin = needOverlap ? 0 : 16;
  bool horizontal = d == Direction::Left || d == Direction::Right;
  if (needOverlap && (horizontal ? !overlapEnough(f.y, f.height, g.y, g.height)
                                 : !overlapEnough(f.x, f.width, g.x, g.width)))
    return 0;
  switch (d) {
    case Direction::Left: return g.x < f.x - margin ? f.x - g.x : 0;
    case Direction::Up: return g.y < f.y - margin ? f.y - g.y : 0;
    case Direction::Right: return f.x + margin < g.x ? g.x - f.x : 0;
    case Direction::Down: return f.y + margin < g.y ? g.y - f.y : 0;
  }
  return 0;
}

}  // namespace

int focusTarget(const std::vector<MouseArea>& areas, size_t from, Direction direction) {
  const MouseArea& f = areas[from];
  // The looser rule is tried only when the first finds nothing. On equal distances the earlier
  // area stays. Areas without a key or with F's own id are passed over.
  for (bool needOverlap : {true, false}) {
    int best = -1;
    int32_t bestDistance = kNoTarget;
    for (size_t i = 0; i < areas.size(); ++i) {
      const MouseArea& g = areas[i];
      if (g.key == 0 || g.id == f.id) continue;
      int32_t d = distance(f, g, direction, needOverlap);
      if (d > 0 && d < bestDistance) best = static_cast<int>(i), bestDistance = d;
    }
    if (best >= 0) return best;
  }
  return -1;
}

ThreadAreas& MouseAreas::currentAreas() {
  vm::Thread& t = *machine_.current();
  // Made on first use. The cast needs every attachment of such a thread to be a ThreadAreas.
  if (!t.attachment) t.attachment = std::make_unique<ThreadAreas>();
  return static_cast<ThreadAreas&>(*t.attachment);
}

void MouseAreas::clear() {
  ThreadAreas& own = currentAreas();
  own.areas.clear();
  own.origin = {};
  own.carriedA = own.carriedB = own.carriedC = 0;
  // The handlers are among these words, so area_set_handlers has to come after area_clear.
  machine_.frame().areas = vm::FrameAreaWords{};
  input_.modes().set(0);
  // A wheel press from before the clear must not reach a key handler set after it.
  input_.consume(vk::PageUp);
  input_.consume(vk::PageDown);
  input_.clearPendingKey();
  clearedSinceCheck_ = true;
}

void MouseAreas::define(const BuiltinCall& c) {
  MouseArea area;
  area.id = c.intArg(0);
  area.x = c.intArg(1), area.y = c.intArg(2), area.width = c.intArg(3), area.height = c.intArg(4);
  area.enterHandler = static_cast<uint32_t>(c.intArg(5));
  area.leaveHandler = static_cast<uint32_t>(c.intArg(6));
  area.clickHandler = static_cast<uint32_t>(c.intArg(7));
  area.key = c.intArgOr(8, 0);
  area.depth = machine_.current()->depth;
  // Areas are only appended, so the numbers kept in the frame's words stay right until the next
  // clear. Where areas overlap, searches find the one defined first.
  currentAreas().areas.push_back(area);
  machine_.frame().areas.keyboardMode = 0;
}

void MouseAreas::setHandlers(const BuiltinCall& c) {
  vm::FrameAreaWords& words = machine_.frame().areas;
  words.outsideHandler = static_cast<uint32_t>(c.intArgOr(0, 0));
  words.cancelHandler = static_cast<uint32_t>(c.intArgOr(1, 0));
  words.middleHandler = static_cast<uint32_t>(c.intArgOr(2, 0));
  words.keyHandler = static_cast<uint32_t>(c.intArgOr(3, 0));
}

void MouseAreas::setOrigin(int32_t x, int32_t y) { currentAreas().origin = {x, y}; }

// One pass of the check over the current thread and frame; each step either ends the pass
// (returns true) or hands on to the next.
class MouseAreas::Pass {
 public:
  Pass(MouseAreas& owner, NestedCalls& calls)
      : input_(owner.input_),
        thread_(*owner.machine_.current()),
        words_(thread_.frame().areas),
        own_(owner.currentAreas()),
        calls_(calls) {}

  void run(bool clearedSinceCheck) {
    input_.takeSnapshot();
    mouse_ = input_.mouse();
    // Fixed for the whole pass: moveFocus and shortcut move mouse_ but not at_, so the hit tests
    // see the new place only in the next pass.
    at_ = {mouse_.x - own_.origin.x, mouse_.y - own_.origin.y};
    a_ = countDown(thread_.clickA, own_.carriedA);
    b_ = countDown(thread_.clickB, own_.carriedB);
    c_ = countDown(thread_.clickC, own_.carriedC);
    int key = input_.takePendingKey();
    if (clearedSinceCheck) input_.setPointerMode(1);
    if (input_.pointerMode() == 0) moveFocus(key);
    shortcut(key);
    if (keyHandler() || decideClick() || cancelOrMiddleClick() || leave()) return;
    enter();
  }

 private:
  // The click flag takes up what the last pass carried, is used, and counts down.
  static int32_t countDown(int32_t& flag, int32_t& carried) {
    // A flag of 2 yields 2, 1 and 0 over three passes. The carried count survives a flag lowered
    // in between: with 1 carried and the flag set to 0, the pass still sees 1.
    flag = std::max(flag, carried);
    int32_t value = flag;
    flag = std::max(flag - 1, 0);
    carried = flag;
    return value;
  }

  std::vector<MouseArea>& areas() { return own_.areas; }
  MouseArea* place(int32_t word) {
    // Words count from 1, and 0 means no area. A number past the end of the list gives null too.
    return word > 0 && static_cast<size_t>(word) <= areas().size() ? &areas()[word - 1] : nullptr;
  }
  static int32_t wordOf(size_t index) { return static_cast<int32_t>(index + 1); }
  // An area registered at depth 2 can be entered and clicked by checks at depth 2 or less, but not
  // from a function running at depth 3.
  bool active(const MouseArea& area) const { return area.depth >= thread_.depth; }

  void callAreaHandler(uint32_t handler, const MouseArea& a) {
    calls_.add(handler, {a.id, a.x, a.y, a.width, a.height});
  }
  void clearClicks() {
    thread_.clickA = thread_.clickB = thread_.clickC = 0;
    // The carried counts go too, or countDown would bring the click back.
    own_.carriedA = own_.carriedB = own_.carriedC = 0;
  }
  // The recorded mouse moves onto the area, so that the next pass finds it there.
  void moveMouseTo(const MouseArea& area) {
    mouse_ = area.centre(own_.origin);
    input_.placeMouse(mouse_);
  }

  void moveFocus(int key) {
    // Without a current area this pass only sets the focus, to the last keyboard area or else to
    // the first marked one; moving on takes another direction key.
    if (!place(words_.currentArea)) {
      if (place(words_.keyboardArea)) {
        words_.currentArea = words_.keyboardArea;
        return;
      }
      auto first = std::find_if(areas().begin(), areas().end(), [](const MouseArea& a) { return a.key & kFirstFocus; });
      if (first != areas().end()) words_.currentArea = words_.keyboardArea = wordOf(first - areas().begin());
      return;
    }
    std::optional<Direction> direction = directionOf(key);
    if (!direction) return;
    int target = focusTarget(areas(), static_cast<size_t>(words_.currentArea - 1), *direction);
    if (target < 0) return;
    words_.currentArea = words_.keyboardArea = wordOf(static_cast<size_t>(target));
    moveMouseTo(areas()[static_cast<size_t>(target)]);
    words_.keyboardMode = 1;
  }

  // A shortcut key moves the mouse onto its area, and clicks it once it has been entered.
  void shortcut(int key) {
    // A chosen area goes on without a new key press. If no area was entered before, the first pass
    // moves the mouse, the second enters the area, and the third finds its state non-zero and
    // clicks it.
    if (key == 0) {
      auto chosen = std::find_if(areas().begin(), areas().end(), [](const MouseArea& a) { return a.keySelected; });
      if (chosen == areas().end()) return;
      key = chosen->key & 0xFF;
    }
    if (key == 0) return;
    auto it = std::find_if(areas().begin(), areas().end(), [key](const MouseArea& a) { return (a.key & 0xFF) == key; });
    if (it == areas().end()) return;
    words_.currentArea = wordOf(it - areas().begin());
    words_.keyboardArea = 0;
    moveMouseTo(*it);
    it->keySelected = true;
    words_.keyboardMode = 1;
    if (it->state != 0) a_ = 1;
  }

  bool keyHandler() {
    if (!words_.keyHandler) return false;
    int32_t bits = 0;
    constexpr std::pair<int, int32_t> kKeys[] = {{vk::PageUp, 1}, {vk::PageDown, 2}, {kExtra, 4}, {kUp, 8}, {kDown, 16}};
    // All five are asked, so their presses are used up together; PageUp with kUp gives 1 + 8 = 9.
    for (auto [code, bit] : kKeys)
      if (input_.trigger(code)) bits |= bit;
    if (!bits) return false;
    calls_.add(words_.keyHandler, {mouse_.x, mouse_.y, bits});
    return true;
  }

  bool decideClick() {
    if (!a_) return false;
    bool overAny = false;
    for (MouseArea& area : areas()) {
      if (!active(area) || !area.contains(at_.x, at_.y)) continue;
      overAny = true;
      // Only an entered area takes a click. With a click flag of 2 over an idle area, this pass
      // can enter it and the next, with 1 left, click it. State 2 then blocks further clicks until
      // the area is left and entered again.
      if (area.state != 1) continue;
      callAreaHandler(area.clickHandler, area);
      area.state = 2;
      clearClicks();
      return true;
    }
    if (overAny || !words_.outsideHandler) return false;
    calls_.add(words_.outsideHandler, {at_.x, at_.y});
    clearClicks();
    return true;
  }

  bool cancelOrMiddleClick() {
    // Cancel wins when both flags are set; without a cancel handler the middle one gets its turn.
    uint32_t handler = b_ && words_.cancelHandler ? words_.cancelHandler : c_ ? words_.middleHandler : 0;
    if (!handler) return false;
    calls_.add(handler, {at_.x, at_.y});
    clearClicks();
    return true;
  }

  // An entered area the mouse is no longer over is left; while the mouse stays over an
  // entered area nothing else happens.
  bool leave() {
    auto over = std::find_if(areas().begin(), areas().end(), [this](const MouseArea& a) { return a.contains(at_.x, at_.y); });
    bool anyEntered = false;
    for (auto it = areas().begin(); it != areas().end(); ++it) {
      if (it->state <= 0) continue;
      anyEntered = true;
      if (it == over) continue;
      // In keyboard mode the focus word stays, so direction keys go on from it.
      if (input_.pointerMode() == 1) words_.currentArea = 0;
      callAreaHandler(it->leaveHandler, *it);
      it->state = 0;
      it->keySelected = false;
      return true;
    }
    // True also keeps enter from running, so going from one area to a neighbour takes two passes:
    // leave, then enter.
    return anyEntered;
  }

  void enter() {
    auto it = std::find_if(areas().begin(), areas().end(),
                           [this](const MouseArea& a) { return active(a) && a.contains(at_.x, at_.y); });
    if (it == areas().end()) return;
    words_.currentArea = wordOf(it - areas().begin());
    words_.keyboardArea = it->key ? words_.currentArea : 0;
    if (input_.pointerMode() == 1) words_.keyboardMode = 0;
    callAreaHandler(it->enterHandler, *it);
    it->state = 1;
  }

  InputState& input_;
  vm::Thread& thread_;
  vm::FrameAreaWords& words_;
  ThreadAreas& own_;
  NestedCalls& calls_;
  platform::PicturePoint mouse_, at_;
  int32_t a_ = 0, b_ = 0, c_ = 0;
};

void MouseAreas::check(int argCount, bool keep) {
  // The arguments must go before anything is pushed for a script function. The calls are entered
  // only after the pass, which works on the calling frame's words.
  cleanUpBuiltinCall(machine_, argCount, keep);
  NestedCalls calls(machine_);
  Pass(*this, calls).run(std::exchange(clearedSinceCheck_, false));
  calls.enter();
}

namespace {

const vm::BuiltinDef<MouseAreas> kAreaBuiltins[] = {
    {"area_clear", "", [](MouseAreas& a, BuiltinCall&) { a.clear(); }},
    {"area_define", "id, x, y, width, height, enter, leave, click [, key]",
     [](MouseAreas& a, BuiltinCall& c) { a.define(c); }},
    {"area_set_handlers", "outside, cancel [, middle, key]", [](MouseAreas& a, BuiltinCall& c) { a.setHandlers(c); }},
    {"area_set_origin", "x, y", [](MouseAreas& a, BuiltinCall& c) { a.setOrigin(c.intArg(0), c.intArg(1)); }},
    {"area_check", "", [](MouseAreas& a, int argCount, bool keep) { a.check(argCount, keep); }},
};

}  // namespace

void registerAreaBuiltins(vm::BuiltinRegistry& registry, MouseAreas& areas) {
  registry.addTable<MouseAreas>(kAreaBuiltins, areas);
}

vm::BuiltinSection areaBuiltinSection() {
  return {"shell: mouse areas", vm::declarationsOf<MouseAreas>(kAreaBuiltins)};
}

}  // namespace sorven::shell::input
