#pragma once
// Mouse areas: rectangles a script thread registers with an enter, a leave and a click
// function. The area check, which scripts call once per pass, compares the mouse (or the
// keyboard focus and shortcut keys) with them and calls at most one script function per pass.

#include <cstdint>
#include <vector>

#include "shell/input/input_state.h"
#include "vm/builtin.h"
#include "vm/thread.h"

namespace sorven::vm {
class Machine;
}

namespace sorven::shell::input {

struct MouseArea {
  int32_t id = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;  // relative to the thread's area origin
  uint32_t enterHandler = 0, leaveHandler = 0, clickHandler = 0;
  int32_t state = 0;  // 0 idle, 1 entered, 2 clicked
  int32_t depth = 0;  // the thread's call depth when it was registered
  // 0: not reachable from the keyboard; else the low byte is a shortcut key (0 none) and
  // bit 31 marks the area that takes the focus first.
  int32_t key = 0;
  bool keySelected = false;  // chosen by its shortcut key, until it is left

  bool contains(int32_t px, int32_t py) const { return x <= px && px < x + width && y <= py && py < y + height; }
  platform::PicturePoint centre(platform::PicturePoint origin) const {
    return {x + width / 2 + origin.x, y + height / 2 + origin.y};
  }
};

// A thread's areas with their origin and the click counts the area check carries over.
struct ThreadAreas final : vm::ThreadAttachment {
  std::vector<MouseArea> areas;
  platform::PicturePoint origin;
  int32_t carriedA = 0, carriedB = 0, carriedC = 0;
};

enum class Direction { Left, Up, Right, Down };

// The area a direction key moves the focus to from `from` (an index of `areas`), or -1.
int focusTarget(const std::vector<MouseArea>& areas, size_t from, Direction direction);

class MouseAreas {
 public:
  MouseAreas(vm::Machine& machine, InputState& input) : machine_(machine), input_(input) {}

  void clear();
  void define(const vm::BuiltinCall& call);
  void setHandlers(const vm::BuiltinCall& call);
  void setOrigin(int32_t x, int32_t y);
  // One pass of the area check, with the built-in's arguments still on the stack.
  void check(int argCount, bool keep);

 private:
  class Pass;
  ThreadAreas& currentAreas();

  vm::Machine& machine_;
  InputState& input_;
  bool clearedSinceCheck_ = false;  // the next check starts in pointer mode
};

void registerAreaBuiltins(vm::BuiltinRegistry& registry, MouseAreas& areas);
vm::BuiltinSection areaBuiltinSection();

}  // namespace sorven::shell::input
