#pragma once
// The menu built-ins: the menu lock, the choice commands, the brackets of a script's own
// handling of a menu command, and the desktop's wallpaper.

#include <string>

#include "vm/builtin.h"

namespace sorven::shell::menus {

// What the built-ins change; each change updates the menu's check marks and greyed items.
class MenuControls {
 public:
  virtual ~MenuControls() = default;
  // Returns whether the lock counted before.
  virtual bool lockMenu() = 0;
  virtual void unlockMenu() = 0;
  // The choice commands 40047 and 40048; returns whether it was enabled.
  virtual bool enableChoice(int command, bool enable) = 0;
  virtual void beginScriptCommand() = 0;
  virtual void endScriptCommand() = 0;
  // `sjisFile`: a path, absolute or in the user data folder. The result codes of
  // platform::setDesktopWallpaper.
  virtual int setWallpaper(const std::string& sjisFile, int style) = 0;
};

void registerMenuBuiltins(vm::BuiltinRegistry& registry, MenuControls& menus);
vm::BuiltinSection menuBuiltinSection();

}  // namespace sorven::shell::menus
