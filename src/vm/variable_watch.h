#pragma once
// The variable watch of development mode: the values of the persistent and global variables
// that the watch list names, as one line for the debug bar.

#include <string>
#include <string_view>

namespace sorven::vm {

class Machine;

// Each blank-separated name of `watchList` that begins with "@" or "#" ("@GLOBAL" added when it
// names no group) as "%d ", "%e ", "\"%s\" ", or "??? " for arrays and names not found; other
// names are skipped.
std::string watchText(Machine& machine, std::string_view watchList);

}  // namespace sorven::vm
