#pragma once
// Names the disassembler writes in place of hashes, so that a listing reads like its source.
// A name is only used where assembling it gives the same hash back.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace sorven::svasm {

class NameBook {
 public:
  // Knows the runtime's built-ins from the start.
  NameBook();
  // Takes a full function name ("$init@GLOBAL"), a full variable name ("#kuitan@CONFIG",
  // "@flag@GLOBAL", "%count@GLOBAL") or a built-in's bare name ("system_end"), in UTF-8.
  // Returns false for text the assembler would not read back as such a name.
  bool add(std::string_view name);
  // Adds every line of the text (blank lines and ';' comments are skipped); returns the number
  // of lines that were not names.
  int addLines(std::string_view text);

  const std::string* function(uint32_t hash) const { return find(functions_, hash); }
  const std::string* builtin(uint32_t key) const { return find(builtins_, key); }
  const std::string* variable(uint8_t scope, uint32_t id) const;

 private:
  static const std::string* find(const std::map<uint32_t, std::string>& names, uint32_t hash) {
    auto it = names.find(hash);
    return it == names.end() ? nullptr : &it->second;
  }

  std::map<uint32_t, std::string> functions_, builtins_;
  std::map<uint32_t, std::string> variables_[3];  // by scope: persistent, global, thread
};

}  // namespace sorven::svasm
