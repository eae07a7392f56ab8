#pragma once
// Archives: one file packing many members as raw bytes, found by a hash of the lower-cased
// file name in a table sorted by that hash. Only the table is held in memory.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorven::storage {

enum class ArchiveVersion { V1 = 1, V2 = 2, V3 = 3 };

inline constexpr size_t kArchiveHeaderSize = 28;
inline constexpr size_t kArchiveMagicSize = 16;
// The 15 magic characters; the 16th byte on disk is a zero.
inline constexpr const char* kArchiveMagics[] = {"SorvenArcV1.000", "SorvenArcV2.000", "SorvenArcV3.000"};

// The file-name part of a request: everything after the last '\' or '/' (a '\' that is the
// second byte of a double-byte character does not count) and after a drive ("c:").
std::string_view memberFileName(std::string_view name);
// Lower-cased file name hashed with CRC-32 (versions 1, 2) or the 64-bit name hash (version 3).
uint32_t memberKey32(std::string_view name);
uint64_t memberKey64(std::string_view name);
// The key an archive of `version` files the name under (32-bit keys zero-extended).
uint64_t memberKey(ArchiveVersion version, std::string_view name);

struct ArchiveEntry {
  uint64_t key;  // 32-bit keys are zero-extended
  uint32_t offset;
  uint32_t size;
};

struct Member {
  uint64_t offset;
  uint64_t size;
};

class Archive {
 public:
  Archive(std::filesystem::path path, ArchiveVersion version, std::vector<ArchiveEntry> entries)
      : path_(std::move(path)), version_(version), entries_(std::move(entries)) {}

  const std::filesystem::path& path() const { return path_; }
  ArchiveVersion version() const { return version_; }
  bool wideKeys() const { return version_ == ArchiveVersion::V3; }
  // Version 1 tables are kept in the (key, offset, size) form, without the terminator.
  const std::vector<ArchiveEntry>& entries() const { return entries_; }

  // Binary search by the key of the name's file-name part; unsigned key order.
  std::optional<Member> find(std::string_view name) const;
  std::optional<Member> findKey(uint64_t key) const;

 private:
  std::filesystem::path path_;
  ArchiveVersion version_;
  std::vector<ArchiveEntry> entries_;
};

enum class LoadStatus { Loaded, Missing, Damaged };

struct LoadResult {
  LoadStatus status;
  std::optional<Archive> archive;
  std::string damage;  // for Damaged: what is wrong and where, in English
};

// Opens and checks an archive: header, magic, whole table, and a file that ends exactly where
// the data ends. Never allocates more than the file holds.
LoadResult loadArchive(const std::filesystem::path& path);
// The same checks on an open file (positioned anywhere); `path` is only recorded.
LoadResult loadArchive(std::FILE* file, const std::filesystem::path& path);

// What a damaged archive still holds, for svarc: the members of the readable part of its table
// whose bytes lie wholly inside the file. Nothing without a magic and member count; `total`
// gets the member count the header states.
std::optional<Archive> salvageArchive(const std::filesystem::path& path, uint32_t* total);

// The damage message with the set name.
std::string damageMessage(std::string_view setName);

// Bytes of header and table for `count` members.
size_t archiveTableSize(ArchiveVersion version, size_t count);

// Serialises a table and data in the byte layout; entries must already be sorted by key and
// their offsets must point into `data` placed right after the table. For the packer and tests.
std::vector<uint8_t> archiveHeaderAndTable(ArchiveVersion version, const std::vector<ArchiveEntry>& entries,
                                           uint32_t dataEnd);

}  // namespace sorven::storage
