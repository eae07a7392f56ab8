#pragma once
// The text files scripts open with `file_open` and `file_create`, named by opaque handles that
// recognise stale use (slot index in the low 16 bits, the slot's generation above).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "vm/desktop/machine_text_file.h"

namespace sorven::vm {

// A text file being written: the lines go to a temporary file beside the target, which is
// renamed into place when the file is committed, so no half-written file is ever left behind.
class TextFileWriter {
 public:
  // Nothing when the temporary file cannot be made.
  static std::unique_ptr<TextFileWriter> create(const std::filesystem::path& target);
  ~TextFileWriter();  // commits if that has not happened yet
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  void writeLine(std::string_view text);
  // Flushes, closes and renames into place; false on any failure (the temporary file is removed).
  bool commit();
  const std::filesystem::path& target() const { return target_; }

 private:
  TextFileWriter(std::FILE* out, std::filesystem::path target, std::filesystem::path temp);

  std::FILE* out_;
  std::filesystem::path target_, temp_;
  bool failed_ = false;
};

class ScriptFileTable {
 public:
  // 0 when every handle is in use.
  int32_t add(std::unique_ptr<TextFileReader> reader);
  int32_t add(std::unique_ptr<TextFileWriter> writer);
  // Null for a handle that names no open file of that kind.
  TextFileReader* reader(int32_t handle);
  TextFileWriter* writer(int32_t handle);
  // Frees the handle; a writer is committed first. False for a handle that names no open
  // file, or a writer whose file could not be written.
  bool close(int32_t handle);

 private:
  struct Slot {
    uint16_t generation = 1;
    std::unique_ptr<TextFileReader> reader;
    std::unique_ptr<TextFileWriter> writer;
    bool used() const { return reader || writer; }
  };
  Slot* find(int32_t handle);
  int32_t place(Slot filled);

  std::vector<Slot> slots_;
};

}  // namespace sorven::vm
