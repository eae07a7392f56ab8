/*
 * Walks the menu tree depth first, entering each popup where it stands, and builds the in-memory
 * window's menu on that walk. A state change reaches all items that share a command number, while
 * a lookup stops at the first.
 */
#include "platform/menu.h"

#include "platform/screen_window.h"

namespace sorven::platform {

void forEachCommand(MenuBarItems& items, const std::function<void(MenuItem&)>& visit) {
  for (MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::Command) visit(item);
    if (item.kind == MenuItem::Kind::Popup) forEachCommand(item.items, visit);
  }
}

const MenuItem* findCommand(const MenuBarItems& items, int command) {
  for (const MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::Command && item.command == command) return &item;
    if (item.kind == MenuItem::Kind::Popup)
      if (const MenuItem* inside = findCommand(item.items, command)) return inside;
  }
  return nullptr;
}

void MemoryScreenWindow::setMenuItemState(int command, bool checked, bool enabled) {
  forEachCommand(menu, [&](MenuItem& item) {
    if (item.command == command) item.checked = checked, item.enabled = enabled;
  });
}

const MenuItem* MemoryScreenWindow::find(int command) const { return findCommand(menu, command); }

// The popup callback runs before the lookup, so item states it changes count for this very choice,
// and the pointer is taken from the menu as the callback left it. False means the command is
// absent, disabled or has no handler.
bool MemoryScreenWindow::choose(int command) {
  if (menuPopup_) menuPopup_(true);
  const MenuItem* item = find(command);
  if (!item || !item->enabled || !commandHandler_) return false;
  commandHandler_(command);
  return true;
}

}  // namespace sorven::platform
