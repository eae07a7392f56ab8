#pragma once
// Every built-in the runtime registers, subsystem by subsystem, as their tables declare them:
// the source of docs/builtins.md and of the names the tools know.

#include <string>
#include <vector>

#include "vm/builtin.h"

namespace sorven::catalogue {

std::vector<vm::BuiltinSection> runtimeBuiltins();

// docs/builtins.md.
std::string markdown(const std::vector<vm::BuiltinSection>& sections);
// A C++ source defining sorven::catalogue::knownBuiltinNames() (builtin_names.h) over the names.
std::string namesSource(const std::vector<vm::BuiltinSection>& sections);

}  // namespace sorven::catalogue
