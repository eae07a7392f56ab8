#include "common/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace sorven {

// stdio rather than streams: a folder or a failing device sets an error flag here, where a
// stream buffer throws from inside the iterator.
std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path, std::string* failure) {
  auto fail = [&](const char* what) -> std::optional<std::vector<uint8_t>> {
    if (failure) *failure = std::string(what) + " " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    errno = EISDIR;
    return fail("cannot read");
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return fail("cannot open");
  std::vector<uint8_t> bytes;
  uint8_t block[1 << 16];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) bytes.insert(bytes.end(), block, block + got);
  bool failed = std::ferror(in) != 0;
  int readErrno = errno;
  std::fclose(in);
  if (failed) {
    errno = readErrno;
    return fail("cannot read");
  }
  return bytes;
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // On the disk before the rename, so that a power cut leaves the old file or the new one.
  written = written && std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
  written = std::fclose(out) == 0 && written;
  std::error_code error;
  if (written) std::filesystem::rename(temporary, path, error);
  if (!written || error) std::filesystem::remove(temporary, error);
  return written && !error;
}

}  // namespace sorven
