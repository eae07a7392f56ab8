#pragma once
// Built-ins of the variable store: access by name, arrays, and is_read.

namespace sorven::vm {

class Machine;
void registerVariableBuiltins(Machine& machine);

}  // namespace sorven::vm
