#pragma once
// The main window's menu bar as data: popups, command items and separators. Texts are UTF-8
// and keep their "&" mnemonics; a tab separates the key shown at the right.

#include <functional>
#include <string>
#include <vector>

namespace sorven::platform {

struct MenuItem {
  enum class Kind { Command, Separator, Popup };
  Kind kind = Kind::Command;
  int command = 0;   // Command: the number the command handler receives
  std::string text;  // Command and Popup
  std::vector<MenuItem> items;  // Popup
  bool checked = false, enabled = true;

  static MenuItem item(int command, std::string text) { return {Kind::Command, command, std::move(text), {}}; }
  static MenuItem separator() { return {Kind::Separator, 0, {}, {}}; }
  static MenuItem popup(std::string text, std::vector<MenuItem> items) {
    return {Kind::Popup, 0, std::move(text), std::move(items)};
  }
};

// The bar from left to right: popups, and commands that stand on the bar itself.
using MenuBarItems = std::vector<MenuItem>;

// Every command item, inside popups too, in order.
void forEachCommand(MenuBarItems& items, const std::function<void(MenuItem&)>& visit);
// The first item of that command, or none.
const MenuItem* findCommand(const MenuBarItems& items, int command);

}  // namespace sorven::platform
