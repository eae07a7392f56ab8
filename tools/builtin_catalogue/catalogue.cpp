/*
 * Gathers the built-in tables of the runtime's subsystems into one list of sections and renders
 * that list as text in two ways. The Markdown form keeps the order of the sections and of their
 * declarations, one table row per built-in. The names form flattens the sections, sorts the names
 * and emits a C++ source that defines knownBuiltinNames(). Both renderers work only on the
 * sections passed to them, so a caller first calls runtimeBuiltins() and hands its result on.
 */
#include "catalogue.h"

#include <algorithm>

#include "graphics/draw_builtins.h"
#include "graphics/page_builtins.h"
#include "graphics/presentation_builtins.h"
#include "graphics/sprite_builtins.h"
#include "movie/movie_builtins.h"
#include "persist/name_dialogs.h"
#include "persist/persist_builtins.h"
#include "persist/slot_dialog.h"
#include "persist/thumbnails.h"
#include "shell/input/input_builtins.h"
#include "shell/input/mouse_areas.h"
#include "shell/input/pointer_gestures.h"
#include "shell/menus/menu_builtins.h"
#include "shell/settings_builtins.h"
#include "sound/channels.h"
#include "storage/builtins.h"
#include "text/console_builtins.h"
#include "text/font_builtins.h"
#include "vm/desktop/dropped_sources.h"
#include "vm/desktop/machine_builtins.h"
#include "vm/thread_builtins.h"
#include "vm/variable_builtins.h"
#include "vm/wait_builtins.h"

namespace sorven::catalogue {
namespace {

// The switch has no default, so a compiler that checks enum switches can point out a new group;
// until it gets a case here, such a value is shown as "?".
std::string_view groupName(vm::BuiltinGroup group) {
  switch (group) {
    case vm::BuiltinGroup::Plain: return "plain";
    case vm::BuiltinGroup::Waiting: return "waiting";
    case vm::BuiltinGroup::SelfManaging: return "self-managing";
  }
  return "?";
}

// An empty text becomes a dash, since an empty pair of backticks would not render as code: "x, y"
// gives `x, y` in backticks, "" gives —.
std::string cell(std::string_view text) { return text.empty() ? "—" : "`" + std::string(text) + "`"; }

}  // namespace

// A subsystem's built-ins reach the documentation and the assembler's list of known names only
// through its entry here. The order of the entries is the order of the rows in the documentation.
std::vector<vm::BuiltinSection> runtimeBuiltins() {
  return {vm::MachineBuiltins::section(),   vm::variableBuiltinSection(),     vm::threadBuiltinSection(),
          vm::waitBuiltinSection(),         storage::storageBuiltinSection(), graphics::pageBuiltinSection(),
          graphics::pictureBuiltinSection(), graphics::drawBuiltinSection(),
          graphics::spriteBuiltinSection(), graphics::presentationBuiltinSection(),
          shell::input::inputBuiltinSection(), shell::input::areaBuiltinSection(),
          shell::input::pointerBuiltinSection(), persist::persistBuiltinSection(),
          persist::thumbnailBuiltinSection(), persist::nameDialogBuiltinSection(),
          persist::slotDialogBuiltinSection(), text::textBuiltinSection(),
          text::consoleBuiltinSection(), sound::soundBuiltinSection(), movie::movieBuiltinSection(),
          shell::menus::menuBuiltinSection(), vm::DroppedSources::section(), shell::settingBuiltinSection()};
}

std::string markdown(const std::vector<vm::BuiltinSection>& sections) {
  std::string text =
      "# Built-in functions\n\n"
      "Generated from the built-in tables by `cmake --build --preset debug --target builtin_docs`; edit the\n"
      "tables, not this file. Arguments are in script order. A parameter is an int unless its name ends\n"
      "in `%` (float), `$` (string), `#` (int array) or `?` (any type); what follows `[` is optional and\n"
      "`...` repeats the last parameter any number of times. The dispatcher reads every argument as its\n"
      "parameter says (docs/machine_builtins.md). Waiting built-ins run again in the next pass until\n"
      "they are done; self-managing ones arrange the stack themselves.\n\n"
      "| built-in | arguments | result | subsystem | called |\n|---|---|---|---|---|\n";
  // The texts go into the row unescaped, so a name, argument list or subsystem must not contain
  // the column separator "|".
  for (const vm::BuiltinSection& section : sections)
    for (const vm::BuiltinDeclaration& d : section.builtins)
      text += "| `" + std::string(d.name) + "` | " + cell(d.arguments) + " | " + std::string(vm::resultOf(d)) +
              " | " + std::string(section.subsystem) + " | " + std::string(groupName(d.group)) + " |\n";
  return text;
}

std::string namesSource(const std::vector<vm::BuiltinSection>& sections) {
  // The views point at the names the declarations hold, so they are used up before this function
  // returns, while the caller's sections are still there.
  std::vector<std::string_view> names;
  for (const vm::BuiltinSection& section : sections)
    for (const vm::BuiltinDeclaration& d : section.builtins) names.push_back(d.name);
  // The assembler looks names up with std::binary_search, which needs exactly this ascending
  // order; sections arrive grouped by subsystem, not by name.
  std::sort(names.begin(), names.end());
  // The generated array is static, so the span that knownBuiltinNames() returns stays valid after
  // the call.
  std::string text =
      "// Generated from the built-in tables by builtin_catalogue; not kept in the repository.\n"
      "#include \"builtin_names.h\"\n\nnamespace sorven::catalogue {\n\n"
      "std::span<const std::string_view> knownBuiltinNames() {\n  static constexpr std::string_view kNames[] = {\n";
  for (std::string_view name : names) text += "      \"" + std::string(name) + "\",\n";
  text += "  };\n  return kNames;\n}\n\n}  // namespace sorven::catalogue\n";
  return text;
}

}  // namespace sorven::catalogue
