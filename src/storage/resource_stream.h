#pragma once
// A stream over one resource. For an archive member it is the archive file itself, positioned
// at the member's first byte: reads do not stop at the member's end, so readers know their
// length from their own data or from size().

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace sorven::storage {

class ResourceStream {
 public:
  // Takes ownership of `file`; `origin` is the member's first byte in it, `size` its length.
  ResourceStream(std::FILE* file, uint64_t origin, uint64_t size);

  // Bytes actually read (fewer at the end of the file).
  size_t read(void* buffer, size_t bytes);
  // Like fgets: reads through the first '\n', at most `maxBytes` bytes; false when nothing was
  // left to read. The line keeps its '\n' and any '\r'.
  bool readLine(std::string& line, size_t maxBytes);
  // Positions are relative to the member's first byte.
  bool seek(uint64_t position);
  uint64_t tell() const;
  uint64_t size() const { return size_; }
  // The member's bytes from its first byte to size().
  std::vector<uint8_t> readAll();

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  uint64_t origin_;
  uint64_t size_;
};

}  // namespace sorven::storage
