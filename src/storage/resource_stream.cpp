/*
 * Reads one resource through an owned C file handle, with seek adding origin_ and tell subtracting
 * it: at origin 100, position 5 is file offset 105.
 */
#include "storage/resource_stream.h"

namespace sorven::storage {

ResourceStream::ResourceStream(std::FILE* file, uint64_t origin, uint64_t size)
    : file_(file), origin_(origin), size_(size) {}

size_t ResourceStream::read(void* buffer, size_t bytes) { return std::fread(buffer, 1, bytes, file_.get()); }

bool ResourceStream::readLine(std::string& line, size_t maxBytes) {
  line.clear();
  while (line.size() < maxBytes) {
    int c = std::getc(file_.get());
    if (c == EOF) break;
    line.push_back(char(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

bool ResourceStream::seek(uint64_t position) {
  return std::fseek(file_.get(), long(origin_ + position), SEEK_SET) == 0;
}

uint64_t ResourceStream::tell() const {
  long position = std::ftell(file_.get());
  return position < 0 ? 0 : uint64_t(position) - origin_;
}

std::vector<uint8_t> ResourceStream::readAll() {
  std::vector<uint8_t> bytes(size_);
  if (!seek(0)) return {};
  // Shrinks the buffer to what was really read, so a file that ends early gives a shorter result
  // without zero padding.
  bytes.resize(read(bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace sorven::storage
