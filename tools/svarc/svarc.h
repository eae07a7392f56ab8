#pragma once
// svarc: packs folders into archives and lists, unpacks and checks archives.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "storage/archive.h"

namespace sorven::svarc {

// Every command reports its failures as one line on `err` and returns a process exit code.
// Packing writes the members' names to "<output>.names" beside the archive.
int pack(const std::filesystem::path& folder, const std::filesystem::path& output, storage::ArchiveVersion version,
         std::ostream& err);
// `names` (UTF-8) name the members: listed beside their keys, unpacked under their names (the
// others as <key>.bin). Unpacking refuses to overwrite a file unless `force`.
int list(const std::filesystem::path& archive, const std::vector<std::string>& names, std::ostream& out,
         std::ostream& err);
// `salvage` unpacks what a damaged archive still holds (storage::salvageArchive).
int unpack(const std::filesystem::path& archive, const std::filesystem::path& outputFolder,
           const std::vector<std::string>& names, bool force, std::ostream& err, bool salvage = false);
int check(const std::filesystem::path& archive, std::ostream& out);

// The command line: svarc pack|list|unpack|check ...
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace sorven::svarc
