#pragma once
// The object list: every loaded script object, newest first, never unloaded. Each object owns a
// range of the one 32-bit code address space, so code positions fit the 32-bit script words.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vm/object_file.h"
#include "vm/opcode_table.h"
#include "vm/read_marks.h"

namespace sorven::vm {

struct ScriptObject {
  std::string name;  // normalised: base name + ".svo", upper case
  uint64_t fileTime = 0;
  uint32_t nameHash = 0;
  int32_t entry = -1;
  uint32_t readMarkCount = 0;
  ReadMarkTable* readMarks = nullptr;
  std::vector<FunctionEntry> functions;
  std::vector<uint8_t> code;  // unscrambled; call caches and slot words are written into it
  // What each offset of the code holds (decodeInstructions), checked once at load: the
  // interpreter runs an instruction behind an ordinal without checking its operands again.
  std::vector<uint8_t> instructions;
  // The interpreter's handler for each offset, made the first time it runs the object.
  std::vector<void*> threaded;
  uint32_t base = 0;          // code address of code[0]

  bool contains(uint32_t address) const { return address >= base && address - base < code.size(); }
  uint32_t entryAddress() const { return entry < 0 ? 0 : base + static_cast<uint32_t>(entry); }
  // Code address of the function, or 0.
  uint32_t findFunction(uint32_t hash) const {
    for (const FunctionEntry& f : functions)
      if (f.hash == hash) return base + f.offset;
    return 0;
  }
};

// Drops drive, folders and extension, appends ".svo" and upper-cases ASCII and full-width Latin.
std::string normaliseObjectName(const std::string& name);
// The base name alone (drive, folders and extension dropped).
std::string objectBaseName(const std::string& name);

class ObjectList {
 public:
  ScriptObject* find(const std::string& normalisedName);
  // Adds a new object at the head, or replaces the code of an existing one in place (it then
  // gets a fresh address range, so stale caches into the old code find no object).
  ScriptObject* install(const std::string& normalisedName, uint64_t fileTime, ObjectImage image, ReadMarks& marks);

  ScriptObject* objectOfAddress(uint32_t address);
  // Function hash search over all objects, newest first; 0 when none has it.
  uint32_t findFunction(uint32_t hash, const ScriptObject* first) const;

  const std::vector<std::unique_ptr<ScriptObject>>& objects() const { return objects_; }
  // Forgets every read-mark table pointer (the read-mark list is about to be emptied).
  void detachReadMarks();
  void reattachReadMarks(ReadMarks& marks);

 private:
  std::vector<std::unique_ptr<ScriptObject>> objects_;  // newest first
  uint32_t nextBase_ = 0x10000;
  ScriptObject* lastHit_ = nullptr;
};

}  // namespace sorven::vm
