#pragma once
// svarc: packs folders into archives and lists, unpacks and checks archives.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "storage/archive.h"

namespace sorven::svarc {

// Every command reports its failures as one line on `err` and returns a process exit code.
int pack(const std::filesystem::path& folder, const std::filesystem::path& output, storage::ArchiveVersion version,
         std::ostream& err);
int list(const std::filesystem::path& archive, std::ostream& out, std::ostream& err);
// `names` (UTF-8, one per line) name the members; the others are written as <key>.bin.
int unpack(const std::filesystem::path& archive, const std::filesystem::path& outputFolder,
           const std::vector<std::string>& names, std::ostream& err);
int check(const std::filesystem::path& archive, std::ostream& out);

// The command line: svarc pack|list|unpack|check ...
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace sorven::svarc
