#pragma once
// The svasm command line, kept apart from main() so that tests can drive it.
//
//   svasm SOURCE -o OBJECT.svo [--scramble]     assemble
//   svasm --disassemble OBJECT.svo [-o TEXT]    disassemble (to standard output by default)
//   svasm /f /t /d /txt /sSOURCE                the script compiler's command line: writes
//                                               SOURCE's base name + ".svo" beside it

#include <iosfwd>
#include <string>
#include <vector>

namespace sorven::svasm {

// Returns the process exit status: 0 on success, non-zero on any failure (reported on `err`).
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sorven::svasm
