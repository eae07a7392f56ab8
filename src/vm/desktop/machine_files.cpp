/*
 * Writes text files through a temporary file and keeps open readers and writers in slots that
 * scripts name by integer handles. A writer collects failures while lines are written, and its
 * commit, run by the table's close or by the destructor, decides whether the target is replaced.
 * The table fills the first free slot, checks slot and generation on every lookup, and raises the
 * generation on close so that old handles stop matching.
 */
#include "vm/desktop/machine_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace sorven::vm {

std::unique_ptr<TextFileWriter> TextFileWriter::create(const std::filesystem::path& target) {
  // Lying beside the target keeps the later rename within one folder. mkstemp writes the real name
  // into pattern, which is then kept as the temporary path.
  std::string pattern = target.string() + ".XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  // mkstemp makes the file private; the player's text file gets the usual permissions.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  std::FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    ::close(fd);
    std::filesystem::remove(pattern);
    return nullptr;
  }
  return std::unique_ptr<TextFileWriter>(new TextFileWriter(out, target, pattern));
}

TextFileWriter::TextFileWriter(std::FILE* out, std::filesystem::path target, std::filesystem::path temp)
    : out_(out), target_(std::move(target)), temp_(std::move(temp)) {}

TextFileWriter::~TextFileWriter() { commit(); }

void TextFileWriter::writeLine(std::string_view text) {
  if (!out_) return;
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fputc('\n', out_) == EOF)
    failed_ = true;
}

bool TextFileWriter::commit() {
  // A second commit, such as the destructor's after close(), does nothing more and repeats the
  // first result.
  if (!out_) return !failed_;
  // Buffered text may fail to reach the disk only at this point, so both results count before the
  // rename.
  if (std::fflush(out_) != 0) failed_ = true;
  if (std::fclose(out_) != 0) failed_ = true;
  out_ = nullptr;
  std::error_code error;
  if (!failed_) std::filesystem::rename(temp_, target_, error);
  if (failed_ || error) {
    failed_ = true;
    // The error_code form keeps remove from throwing, which matters because the destructor runs
    // this code.
    std::filesystem::remove(temp_, error);
  }
  return !failed_;
}

ScriptFileTable::Slot* ScriptFileTable::find(int32_t handle) {
  // Handle 0 wraps to 0xFFFFFFFF here and fails the bounds test. 65537 (0x10001) means index 0,
  // generation 1.
  uint32_t index = (static_cast<uint32_t>(handle) & 0xFFFF) - 1;
  uint32_t generation = static_cast<uint32_t>(handle) >> 16;
  if (index >= slots_.size()) return nullptr;
  Slot& slot = slots_[index];
  return slot.used() && slot.generation == generation ? &slot : nullptr;
}

int32_t ScriptFileTable::place(Slot filled) {
  size_t index = 0;
  while (index < slots_.size() && slots_[index].used()) ++index;
  // index + 1 has to fit into 16 bits, so 0xFFFE is the last usable index.
  if (index == 0xFFFF) return 0;
  if (index == slots_.size()) slots_.emplace_back();
  // The new slot carries the default generation; without this copy, reuse would make old handles
  // valid again.
  filled.generation = slots_[index].generation;
  slots_[index] = std::move(filled);
  return static_cast<int32_t>((static_cast<uint32_t>(slots_[index].generation) << 16) | (index + 1));
}

int32_t ScriptFileTable::add(std::unique_ptr<TextFileReader> reader) {
  Slot slot;
  slot.reader = std::move(reader);
  return place(std::move(slot));
}

int32_t ScriptFileTable::add(std::unique_ptr<TextFileWriter> writer) {
  Slot slot;
  slot.writer = std::move(writer);
  return place(std::move(slot));
}

TextFileReader* ScriptFileTable::reader(int32_t handle) {
  Slot* slot = find(handle);
  return slot ? slot->reader.get() : nullptr;
}

TextFileWriter* ScriptFileTable::writer(int32_t handle) {
  Slot* slot = find(handle);
  return slot ? slot->writer.get() : nullptr;
}

bool ScriptFileTable::close(int32_t handle) {
  Slot* slot = find(handle);
  if (!slot) return false;
  // A reader has nothing to write and counts as success. The generation then goes from 1 to 2, and
  // from 32767 back to 1, never to 0.
  bool written = slot->writer ? slot->writer->commit() : true;
  slot->reader.reset();
  slot->writer.reset();
  // Generations stay within 15 bits so that handles are positive.
  slot->generation = static_cast<uint16_t>(slot->generation % 0x7FFF + 1);
  return written;
}

}  // namespace sorven::vm
