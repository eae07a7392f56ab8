/*
 * Binds the menu's script commands to a `MenuControls`, which does the actual work. One table
 * holds each built-in's name, argument list and handler; registration and the declaration list
 * both read it, so a new entry appears in both.
 */
#include "shell/menus/menu_builtins.h"

#include "shell/menus/menu_variants.h"

namespace sorven::shell::menus {
namespace {

using vm::BuiltinCall;

// The lock, the two disable commands and the wallpaper return a value to the script; the enable
// commands drop the earlier state that `enableChoice` reports.
const vm::BuiltinDef<MenuControls> kMenuBuiltins[] = {
    {"menu_lock", "", [](MenuControls& m, BuiltinCall& c) { c.returnInt(m.lockMenu()); }},
    {"menu_unlock", "", [](MenuControls& m, BuiltinCall&) { m.unlockMenu(); }},
    {"prev_choice_enable", "", [](MenuControls& m, BuiltinCall&) { m.enableChoice(cmd::PreviousChoice, true); }},
    {"next_choice_enable", "", [](MenuControls& m, BuiltinCall&) { m.enableChoice(cmd::NextChoice, true); }},
    {"prev_choice_disable", "",
     [](MenuControls& m, BuiltinCall& c) { c.returnInt(m.enableChoice(cmd::PreviousChoice, false)); }},
    {"next_choice_disable", "",
     [](MenuControls& m, BuiltinCall& c) { c.returnInt(m.enableChoice(cmd::NextChoice, false)); }},
    {"begin_menu_command", "", [](MenuControls& m, BuiltinCall&) { m.beginScriptCommand(); }},
    {"end_menu_command", "", [](MenuControls& m, BuiltinCall&) { m.endScriptCommand(); }},
    {"set_wallpaper", "file$, style",
     [](MenuControls& m, BuiltinCall& c) { c.returnInt(m.setWallpaper(c.stringArg(0), c.intArg(1))); }},
};

}  // namespace

void registerMenuBuiltins(vm::BuiltinRegistry& registry, MenuControls& menus) {
  registry.addTable<MenuControls>(kMenuBuiltins, menus);
}

// Needs no `MenuControls`, so the declarations can be listed without a running shell.
vm::BuiltinSection menuBuiltinSection() { return {"shell: menus", vm::declarationsOf<MenuControls>(kMenuBuiltins)}; }

}  // namespace sorven::shell::menus
