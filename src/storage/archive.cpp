/*
 * Reads the member tables of three archive versions and looks members up by a hash of their file
 * name. loadArchive() checks the magic, the table's size and the end of the data against the
 * file's length before it builds an Archive; salvageArchive() decodes the same way but keeps
 * whichever members still fit. Both read only the header and table, never member data. Lookup is a
 * binary search, so entries must be in ascending key order: salvaging sorts them, while a normal
 * load keeps the stored order.
 */
#include "storage/archive.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/format.h"
#include "common/hash.h"
#include "common/little_endian.h"
#include "common/sjis.h"

namespace sorven::storage {
namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Version 1 stores a 4-byte key and an offset, version 2 adds a size, and version 3 widens the key
// to 8 bytes.
size_t entrySize(ArchiveVersion version) {
  switch (version) {
    case ArchiveVersion::V1: return 8;
    case ArchiveVersion::V2: return 12;
    case ArchiveVersion::V3: return 16;
  }
  return 16;
}

std::optional<ArchiveVersion> versionOfMagic(const uint8_t* magic) {
  for (int index = 0; index < 3; ++index)
    if (std::memcmp(magic, kArchiveMagics[index], kArchiveMagicSize) == 0)  // includes the zero byte
      return ArchiveVersion(index + 1);
  return std::nullopt;
}

// Leaves the position at the end of the file, so callers must seek back before they read the
// header.
std::optional<int64_t> fileLength(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return std::nullopt;
  long length = std::ftell(file);
  if (length < 0) return std::nullopt;
  return length;
}

// Decodes the raw table; version 1 turns its N + 1 offsets into sizes. Those are differences
// of offsets, which wrap when the data is not stored in table order: every member is kept
// within the data end (the terminator's offset), so that no member promises bytes the file
// lacks; one placed beyond it reads as empty, as it would at its stored place.
std::vector<ArchiveEntry> decodeTable(ArchiveVersion version, const std::vector<uint8_t>& raw, uint32_t count) {
  std::vector<ArchiveEntry> entries(count);
  const uint8_t* bytes = raw.data();
  if (version == ArchiveVersion::V1) {
    // The terminator sits at index count, so raw must hold count + 1 entries here.
    uint32_t end = loadLe32(bytes + 8 * count + 4);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t offset = loadLe32(bytes + 8 * i + 4), next = loadLe32(bytes + 8 * (i + 1) + 4);
      uint32_t start = std::min(offset, end);
      // With offsets 300 and 100 and an end of 500, the first difference wraps to 4,294,967,096
      // and is cut to 200, the bytes left before the end; the second member gets 500 − 100 = 400.
      entries[i] = {loadLe32(bytes + 8 * i), start, std::min(next - offset, end - start)};
    }
  } else {
    size_t stride = entrySize(version);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* entry = bytes + stride * i;
      if (version == ArchiveVersion::V2)
        entries[i] = {loadLe32(entry), loadLe32(entry + 4), loadLe32(entry + 8)};
      else
        entries[i] = {uint64_t(loadLe32(entry + 4)) << 32 | loadLe32(entry), loadLe32(entry + 8), loadLe32(entry + 12)};
    }
  }
  return entries;
}

// Version 1 takes the terminator's offset; the others take the furthest member end, added in 64
// bits so that a large offset plus size cannot wrap.
uint64_t dataEnd(ArchiveVersion version, const std::vector<ArchiveEntry>& entries, const std::vector<uint8_t>& raw) {
  if (version == ArchiveVersion::V1) return loadLe32(raw.data() + 8 * entries.size() + 4);
  uint64_t end = 0;
  for (const ArchiveEntry& entry : entries) end = std::max(end, uint64_t(entry.offset) + entry.size);
  return end;
}

LoadResult damaged(std::string what) { return {LoadStatus::Damaged, std::nullopt, std::move(what)}; }

}  // namespace

std::string_view memberFileName(std::string_view name) {
  // A drive prefix is dropped even without a separator after it: "C:a.wav" gives "a.wav".
  size_t start = name.size() >= 2 && name[1] == ':' && !sjis::isLeadByte(uint8_t(name[0])) ? 2 : 0;
  // Steps by whole characters because the second byte of a Shift-JIS character can equal a
  // backslash; a bytewise scan would cut such names in the middle.
  for (size_t pos = start; pos < name.size(); pos += sjis::charLength(name, pos))
    if (name[pos] == '\\' || name[pos] == '/') start = pos + 1;
  return name.substr(start);
}

uint32_t memberKey32(std::string_view name) { return crc32(sjis::toLower(memberFileName(name))); }
uint64_t memberKey64(std::string_view name) { return nameHash64(sjis::toLower(memberFileName(name))); }

// Keys of versions 1 and 2 are widened to 64 bits, so one comparison in findKey() serves every
// version.
uint64_t memberKey(ArchiveVersion version, std::string_view name) {
  return version == ArchiveVersion::V3 ? memberKey64(name) : memberKey32(name);
}

std::optional<Member> Archive::find(std::string_view name) const { return findKey(memberKey(version_, name)); }

std::optional<Member> Archive::findKey(uint64_t key) const {
  // Among equal keys the first entry is the one found.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const ArchiveEntry& entry, uint64_t wanted) { return entry.key < wanted; });
  if (it == entries_.end() || it->key != key) return std::nullopt;
  return Member{it->offset, it->size};
}

LoadResult loadArchive(const std::filesystem::path& path) {
  // Folders open as files here, though not as archives: one named like an archive is absent.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return {LoadStatus::Missing, std::nullopt, {}};
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return {LoadStatus::Missing, std::nullopt, {}};
  return loadArchive(file.get(), path);
}

// The caller keeps ownership of the handle and may pass it at any position; path is only handed on
// to the Archive.
LoadResult loadArchive(std::FILE* file, const std::filesystem::path& path) {
  std::optional<int64_t> length = fileLength(file);
  if (!length || std::fseek(file, 0, SEEK_SET) != 0) return damaged("the file cannot be read");

  uint8_t header[kArchiveHeaderSize];
  if (std::fread(header, 1, sizeof header, file) != sizeof header)
    return damaged(format("the file of %lld bytes is shorter than the %zu-byte header", static_cast<long long>(*length),
                          kArchiveHeaderSize));
  std::optional<ArchiveVersion> version = versionOfMagic(header);
  if (!version) return damaged("no archive magic (\"SorvenArcV1.000\" to \"SorvenArcV3.000\") at offset 0");

  uint32_t count = loadLe32(header + 16);
  // An empty version 1 archive still has its 8-byte terminator; in the other versions a count of 0
  // makes tableBytes 0, which is refused below. The 64-bit product cannot overflow, even for the
  // largest count.
  uint64_t tableEntries = uint64_t(count) + (*version == ArchiveVersion::V1 ? 1 : 0);
  uint64_t tableBytes = tableEntries * entrySize(*version);
  // A table longer than the rest of the file cannot be read in full: damage, before allocating.
  if (tableBytes == 0 || tableBytes > uint64_t(*length) - kArchiveHeaderSize)
    return damaged(format("the member table (%u members, %llu bytes from offset %zu) does not fit the file of %lld bytes",
                          count, static_cast<unsigned long long>(tableBytes), kArchiveHeaderSize,
                          static_cast<long long>(*length)));
  std::vector<uint8_t> raw(tableBytes);
  if (std::fread(raw.data(), 1, raw.size(), file) != raw.size())
    return damaged(format("the member table at offset %zu cannot be read", kArchiveHeaderSize));

  std::vector<ArchiveEntry> entries = decodeTable(*version, raw, count);

  // The file must end exactly at the end of the data.
  uint64_t end = dataEnd(*version, entries, raw);
  // Both a truncated file and one with bytes appended fail this test.
  if (end == 0 || end != uint64_t(*length))
    return damaged(format("the members end at offset %llu, but the file is %lld bytes long",
                          static_cast<unsigned long long>(end), static_cast<long long>(*length)));
  return {LoadStatus::Loaded, Archive(path, *version, std::move(entries)), {}};
}

// total must not be null. It receives the count the header promises, which the caller can compare
// with what was kept, and stays untouched if the header cannot be read or recognized.
std::optional<Archive> salvageArchive(const std::filesystem::path& path, uint32_t* total) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  std::optional<int64_t> length = file ? fileLength(file.get()) : std::nullopt;
  uint8_t header[kArchiveHeaderSize];
  if (!length || std::fseek(file.get(), 0, SEEK_SET) != 0 || std::fread(header, 1, sizeof header, file.get()) != sizeof header)
    return std::nullopt;
  std::optional<ArchiveVersion> version = versionOfMagic(header);
  if (!version) return std::nullopt;
  *total = loadLe32(header + 16);
  // The entries that were written in full; version 1 needs the next entry's offset for a size.
  uint64_t readable = (uint64_t(*length) - kArchiveHeaderSize) / entrySize(*version);
  uint64_t extra = *version == ArchiveVersion::V1 ? 1 : 0;
  // Version 1 with 10 members promised and 52 bytes after the header: 52 / 8 = 6 whole entries,
  // less one for the last size, leaves 5 members and a 48-byte read.
  uint32_t count = uint32_t(std::min<uint64_t>(*total, readable > extra ? readable - extra : 0));
  std::vector<uint8_t> raw((count + extra) * entrySize(*version));
  if (std::fread(raw.data(), 1, raw.size(), file.get()) != raw.size()) return std::nullopt;
  std::vector<ArchiveEntry> entries;
  // A member cut off by the end of the file is dropped whole, not shortened.
  for (const ArchiveEntry& entry : decodeTable(*version, raw, count))
    if (uint64_t(entry.offset) + entry.size <= uint64_t(*length)) entries.push_back(entry);
  // findKey() needs ascending keys, and a damaged table may not have them in order.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return Archive(path, *version, std::move(entries));
}

std::string damageMessage(std::string_view setName) {
  // The view need not end in a zero byte, so it is copied before c_str().
  return message("ファイル[%s]が破損しています。再インストールしてください", std::string(setName).c_str());
}

// The inverse of decodeTable(). Entries are written in the order given, so they must already be
// sorted by key. Version 1 stores no sizes: each member must end where the next entry's offset
// begins, and the last at dataEnd, which the other versions ignore.
std::vector<uint8_t> archiveHeaderAndTable(ArchiveVersion version, const std::vector<ArchiveEntry>& entries,
                                           uint32_t dataEnd) {
  std::vector<uint8_t> out(kArchiveMagics[int(version) - 1], kArchiveMagics[int(version) - 1] + kArchiveMagicSize);
  appendLe32(out, uint32_t(entries.size()));
  out.resize(kArchiveHeaderSize, 0);
  for (const ArchiveEntry& entry : entries) {
    appendLe32(out, uint32_t(entry.key));
    if (version == ArchiveVersion::V3) appendLe32(out, uint32_t(entry.key >> 32));
    appendLe32(out, entry.offset);
    if (version != ArchiveVersion::V1) appendLe32(out, entry.size);
  }
  if (version == ArchiveVersion::V1) {
    appendLe32(out, 0);  // the terminator's key is never compared
    appendLe32(out, dataEnd);
  }
  return out;
}

// Equals the length of what archiveHeaderAndTable() returns, but needs only the count, so member
// offsets can be worked out first. Three version 1 members take the header plus 8 × 4 = 32 bytes.
size_t archiveTableSize(ArchiveVersion version, size_t count) {
  return kArchiveHeaderSize + entrySize(version) * (count + (version == ArchiveVersion::V1 ? 1 : 0));
}

}  // namespace sorven::storage
