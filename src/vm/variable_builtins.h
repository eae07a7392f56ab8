#pragma once
// Built-ins of the variable store: access by name, arrays, and is_read.

#include "vm/builtin.h"

namespace sorven::vm {

class Machine;
void registerVariableBuiltins(Machine& machine);
BuiltinSection variableBuiltinSection();

}  // namespace sorven::vm
