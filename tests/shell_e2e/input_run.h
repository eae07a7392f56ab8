#pragma once
// Game runs driven by an --input file, whose scripts write what they see to the debug log:
// assembly pieces for such scripts and the fixture that plays them.

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/hash.h"
#include "game_run.h"

namespace sorven::e2e {

// Assembly pieces for a main function that logs what built-ins answer.
inline std::string waitMs(int ms) { return "    push.i " + std::to_string(ms) + "\n    builtin.pop wait, 1\n"; }
inline std::string call(const std::string& builtin, std::initializer_list<long long> args = {}) {
  std::string text;
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) text += "    push.i " + std::to_string(*it) + "\n";
  return text + "    builtin.pop " + builtin + ", " + std::to_string(args.size()) + "\n";
}
inline std::string callString(const std::string& builtin, const std::string& text) {
  return "    push.s \"" + text + "\"\n    builtin.pop " + builtin + ", 1\n";
}
// Logs the result of `builtin` called with `args`.
inline std::string logOf(const std::string& builtin, std::initializer_list<long long> args = {}) {
  std::string text;
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) text += "    push.i " + std::to_string(*it) + "\n";
  return text + "    builtin " + builtin + ", " + std::to_string(args.size()) + "\n    builtin.pop debugout, 1\n";
}
// The hash by which a built-in names the script function `$name@GLOBAL`.
inline long long functionHash(const std::string& name) { return sorven::crc32("$" + name + "@GLOBAL"); }
// A function `$name@GLOBAL` that logs `name` and its first `arguments` arguments on one line.
inline std::string loggingFunction(const std::string& name, int arguments) {
  std::string text = ".function $" + name + "@GLOBAL\n";
  for (int i = arguments; i >= 1; --i) text += "    push.var arg " + std::to_string(i) + "\n";
  return text + "    push.s \"" + name + "\"\n    builtin.pop debugout, " + std::to_string(arguments + 1) +
         "\n    push.i 0\n    return\n";
}
// Calls `builtin` once a pass (every 10 ms) until the run ends.
inline std::string everyPass(const std::string& builtin) {
  return "every_pass:\n    builtin.pop " + builtin + ", 0\n" + waitMs(10) + "    jmp every_pass\n";
}

class InputRun : public GameRun {
 protected:
  // Runs `body` as the main function, with `events` as the --input file; returns the status.
  // `functions` follow the main function.
  int play(const std::string& body, const std::string& events, const std::string& extra = "",
           const std::string& functions = "") {
    script(".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n    line 1\n" + body +
           "    builtin.pop system_end, 0\n    push.i 0\n    return\n" + functions);
    std::ofstream(dir / "input.txt") << events;
    return run("--input " + (dir / "input.txt").string() + " " + extra);
  }
  // The logged lines, one per debugout, without the blank after the last value.
  std::vector<std::string> logged() const {
    std::vector<std::string> values;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.path().filename() != "debugout.log") continue;
      std::ifstream in(entry.path());
      // Each debugout is a stamped line of values, then its call trace and a rule.
      for (std::string line; std::getline(in, line);) {
        if (stripTimeStamps(line) != 1) continue;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        values.push_back(line);
      }
    }
    return values;
  }
  using Values = std::vector<std::string>;
};

}  // namespace sorven::e2e
