#pragma once
// Assembler and disassembler of script objects. The syntax is described in docs/assembly.md.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "svasm/name_book.h"
#include "vm/object_file.h"

namespace sorven::svasm {

struct SourceError {
  std::string file;
  int line = 0;
  std::string message;
  // "file:line: message"
  std::string text() const;
};

struct AssemblyResult {
  std::optional<vm::ObjectImage> image;  // set exactly when `errors` is empty
  std::vector<SourceError> errors;
  std::vector<SourceError> warnings;  // calls of names that are no built-in of the runtime
};

// Assembles UTF-8 source text. `fileName` only names the source in error messages.
// The image is scrambled when the source says `.scrambled`.
AssemblyResult assemble(std::string_view sourceText, std::string_view fileName);

// Source text that assembles back to the same image (scrambled flag included), whatever bytes
// its code holds: what does not decode into an instruction that re-encodes the same way is
// written as raw bytes. Hashes found in `names` are written as those names.
std::string disassemble(const vm::ObjectImage& image, const NameBook* names = nullptr);

}  // namespace sorven::svasm
