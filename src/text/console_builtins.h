#pragma once
// The message console's built-ins: its area, pen, font and colours, on and off, the shown
// text, the message log with its pages and replay, and the speech table of a replayed page.

#include "text/message_console.h"
#include "vm/builtin.h"

namespace sorven::text {

struct ConsoleBuiltins {
  MessageConsole& console;
  bool vertical = false;  // TATEGAKI: faces get their '@'
};

// `builtins` must outlive the registry's use of them.
void registerConsoleBuiltins(vm::BuiltinRegistry& registry, ConsoleBuiltins& builtins);
vm::BuiltinSection consoleBuiltinSection();

}  // namespace sorven::text
