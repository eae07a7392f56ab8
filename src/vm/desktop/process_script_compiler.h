#pragma once
// The script compiler as an outside process, started with an argument vector (never a shell).

#include <memory>

#include "vm/loader.h"

namespace sorven::vm {

// Waits for the process while dispatching events every 10 ms, then 50 ms more, as the runtime
// waited for the compiler's completion message.
std::unique_ptr<ScriptCompiler> makeProcessScriptCompiler();

}  // namespace sorven::vm
