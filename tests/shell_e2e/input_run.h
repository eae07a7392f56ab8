#pragma once
// Game runs driven by an --input file, whose scripts write what they see to the debug log:
// assembly pieces for such scripts and the fixture that plays them.

#include <cstdio>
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
// An event name whose CRC-32 is `hash`, as an assembly string literal: the runtime sends its
// own events by hash only, so a name is made up of a prefix and four bytes that give that hash.
inline std::string eventNameFor(uint32_t hash) {
  uint32_t table[256];
  uint8_t byTopByte[256];
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
    byTopByte[c >> 24] = static_cast<uint8_t>(i);
  }
  for (char variant = 'a';; ++variant) {
    std::string prefix = std::string("ev_") + variant;
    // Backwards from the hash, the table entry each of the four bytes must select.
    uint8_t index[4];
    uint32_t r = ~hash;
    for (int k = 3; k >= 0; --k) {
      index[k] = byTopByte[r >> 24];
      r = (r ^ table[index[k]]) << 8;
    }
    uint32_t reg = ~sorven::crc32(prefix);
    std::string name = prefix, literal = prefix;
    for (int k = 0; k < 4; ++k) {
      uint8_t byte = static_cast<uint8_t>((reg ^ index[k]) & 0xFF);
      reg = (reg >> 8) ^ table[index[k]];
      name += static_cast<char>(byte);
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      literal += hex;
    }
    if (name.find('\0', prefix.size()) == std::string::npos && sorven::crc32(name) == hash) return literal;
  }
}
// Hooks `$function@GLOBAL` to the runtime's event `hash`.
inline std::string hookEvent(uint32_t hash, const std::string& function) {
  return "    push.i " + std::to_string(functionHash(function)) + "\n    push.s \"" + eventNameFor(hash) +
         "\"\n    builtin.pop event_hook, 2\n";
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
    std::vector<fs::path> earlierLogs;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().filename() == "debugout.log") earlierLogs.push_back(entry.path());
    for (const fs::path& log : earlierLogs) fs::remove(log);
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
