/*
 * Implements the archive tool: run() reads the command line, picks a command and turns the outcome
 * into an exit code. Packing collects the files of a folder, sorts them by key, lays them out
 * behind the table and writes the archive through a temporary file, then the names list. Listing,
 * unpacking and checking start from a loaded archive, or from a salvaged one where that is asked
 * for. An archive holds keys and no names, so names from a list are hashed with the archive's own
 * version and matched by key.
 */
#include "svarc.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

#include "common/sjis.h"
#include "common/whole_file.h"
#include "storage/archive.h"

namespace sorven::svarc {
namespace fs = std::filesystem;
using storage::ArchiveEntry;
using storage::ArchiveVersion;

namespace {

constexpr const char* kUsage =
    "usage: svarc pack FOLDER OUT.arc [--version 1|2|3]    (also writes OUT.arc.names)\n"
    "       svarc list ARCHIVE [--names LISTFILE]\n"
    "       svarc unpack ARCHIVE OUTDIR [--names LISTFILE] [--force] [--salvage]\n"
    "       svarc check ARCHIVE\n"
    "       svarc --help | --version\n"
    "Archives keep no names, only keys: LISTFILE (UTF-8, a name a line) gives them back; without\n"
    "--names the list ARCHIVE.names beside the archive is read when it is there.\n";

// collect() fills in key and size and leaves the offset 0; pack() sets the offset once the files
// are sorted, because it depends on the sizes of all members before it.
struct PackedFile {
  ArchiveEntry entry;
  fs::path source;
};

// Pads to 16 digits for V3 and to 8 for the other versions: key 0x1a2b prints as 00001a2b in V1.
// The buffer holds 16 digits and the terminating zero. The same text names unpacked members that
// have no known name.
std::string hexKey(ArchiveVersion version, uint64_t key) {
  char text[17];
  std::snprintf(text, sizeof text, version == ArchiveVersion::V3 ? "%016llx" : "%08llx",
                static_cast<unsigned long long>(key));
  return text;
}

// Every regular file of the tree, keyed by its file name; two files with one key are an error.
bool collect(const fs::path& folder, ArchiveVersion version, std::vector<PackedFile>& files, std::ostream& err) {
  // Keeps the path with each key, so that a clash can name both files.
  std::map<uint64_t, fs::path> byKey;
  bool flattened = false;
  std::error_code error;
  // Errors of the walk end the loop instead of throwing, and the check after the loop tells such
  // an early end from a finished walk.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::string name = it->path().filename().string();
    if (!sjis::representable(name)) {
      err << "svarc: " << it->path().string() << ": the file name has no Shift-JIS form\n";
      return false;
    }
    // Only the file name goes into the key, not its folder, so a/x.txt and b/x.txt clash.
    uint64_t key = storage::memberKey(version, sjis::fromUtf8(name));
    auto [earlier, added] = byKey.emplace(key, it->path());
    if (!added) {
      err << "svarc: " << earlier->second.string() << " and " << it->path().string() << " have the same key "
          << hexKey(version, key) << "\n";
      return false;
    }
    uint64_t size = it->file_size();
    // The table entry holds the size in 32 bits; without this test the cast below would cut off a
    // larger size silently.
    if (size > UINT32_MAX) {
      err << "svarc: " << it->path().string() << ": too large for an archive\n";
      return false;
    }
    files.push_back({{key, 0, uint32_t(size)}, it->path()});
    // Depth 0 is the folder itself, so this is set only by a file that lies in a subfolder.
    if (it.depth() > 0) flattened = true;
  }
  if (error) {
    err << "svarc: " << folder.string() << ": " << error.message() << "\n";
    return false;
  }
  if (flattened)
    err << "svarc: note: members are keyed by file name alone, so the subfolders of " << folder.string()
        << " are flattened\n";
  return true;
}

// Copies exactly `size` bytes or returns false. The offsets are already in the table by now, so a
// source that has grown since collect() must not push later members along, and one that has shrunk
// is an error. With a size of 70000 it reads 65536 bytes, then 4464. Write errors are left to the
// caller, which tests the stream at the end.
bool copyInto(std::ofstream& out, const fs::path& source, uint64_t size) {
  std::ifstream in(source, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  uint64_t copied = 0;
  while (in && copied < size) {
    in.read(buffer.data(), std::streamsize(std::min<uint64_t>(buffer.size(), size - copied)));
    out.write(buffer.data(), in.gcount());
    copied += uint64_t(in.gcount());
  }
  return copied == size;
}

// Returns an empty optional when there is no archive to work with, after saying why on `err`. The
// damage message is built in Shift-JIS and converted for output; a second line adds the detail.
std::optional<storage::Archive> loadOrReport(const fs::path& archive, std::ostream& err) {
  storage::LoadResult loaded = storage::loadArchive(archive);
  if (loaded.status == storage::LoadStatus::Missing) {
    err << "svarc: " << archive.string() << ": cannot be opened\n";
  } else if (loaded.status == storage::LoadStatus::Damaged) {
    err << sjis::toUtf8(storage::damageMessage(sjis::fromUtf8(archive.stem().string()))) << "\n";
    err << "svarc: " << archive.string() << " is damaged: " << loaded.damage << "\n";
  }
  return std::move(loaded.archive);
}

// The archive, or what a damaged one still holds (said on `err`).
std::optional<storage::Archive> salvageOrReport(const fs::path& archive, std::ostream& err) {
  storage::LoadResult loaded = storage::loadArchive(archive);
  if (loaded.status == storage::LoadStatus::Loaded) return std::move(loaded.archive);
  uint32_t total = 0;
  // Salvaging is tried only for a damaged archive; for a missing file there is nothing to read.
  std::optional<storage::Archive> salvaged =
      loaded.status == storage::LoadStatus::Damaged ? storage::salvageArchive(archive, &total) : std::nullopt;
  // Loads the archive a second time only to have the failure reported in the usual words.
  if (!salvaged) return loadOrReport(archive, err);
  err << "svarc: " << archive.string() << " is damaged: " << loaded.damage << "; salvaging "
      << salvaged->entries().size() << " of " << total << " members\n";
  return salvaged;
}

// The file-name part of a listed name, or nothing when it would leave the output folder.
std::optional<fs::path> safeOutputName(const std::string& utf8Name) {
  std::string name(storage::memberFileName(sjis::fromUtf8(utf8Name)));
  // Joined to the output folder, these names would give the folder itself or its parent instead of
  // a file in it. unpack() then falls back to the key as the name.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return fs::path(sjis::toUtf8(name));
}

// Appends to the whole file name and keeps the extension, so game.arc gives game.arc.names and not
// game.names.
fs::path namesListOf(const fs::path& archive) {
  fs::path list = archive;
  list += ".names";
  return list;
}

// The members' file names in table order, the list that list and unpack read back.
bool writeNamesList(const std::vector<PackedFile>& files, const fs::path& list, std::ostream& err) {
  std::string text;
  for (const PackedFile& file : files) text += file.source.filename().string() + "\n";
  if (writeFileAtomically(list, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) return true;
  err << "svarc: cannot write the names list " << list.string() << "\n";
  return false;
}

// The names of a names list (UTF-8, one a line); nothing, with the reason on `err`, when it
// cannot be read.
std::optional<std::vector<std::string>> readNamesList(const fs::path& list, std::ostream& err) {
  std::string failure;
  std::optional<std::vector<uint8_t>> bytes = readWholeFile(list, &failure);
  if (!bytes) {
    err << "svarc: " << failure << "\n";
    return std::nullopt;
  }
  std::vector<std::string> names;
  std::istringstream lines(std::string(bytes->begin(), bytes->end()));
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

// Member keys to the names that give them.
std::map<uint64_t, std::string> namesByKey(ArchiveVersion version, const std::vector<std::string>& names) {
  std::map<uint64_t, std::string> byKey;
  // The key depends on the version, so it has to be that of the archive at hand. When two names
  // give the same key, the one listed first stays.
  for (const std::string& name : names) byKey.emplace(storage::memberKey(version, sjis::fromUtf8(name)), name);
  return byKey;
}

}  // namespace

// Returns 0 only when both the archive and its names list are written. The output path gets its
// new content in the final rename, so a failure before that leaves an earlier archive there as it
// was.
int pack(const fs::path& folder, const fs::path& output, ArchiveVersion version, std::ostream& err) {
  std::vector<PackedFile> files;
  if (!collect(folder, version, files, err)) return 1;
  if (files.empty() && version != ArchiveVersion::V1) {
    err << "svarc: " << folder.string() << ": no files (an archive of this version needs at least one member)\n";
    return 1;
  }
  // Table, member data and names list all follow this one order, ascending by key. It must be
  // settled before the offsets are given out.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.entry.key < b.entry.key; });
  // The first member begins right behind the table. If the table takes 40 bytes and the members 10
  // and 20, their offsets are 40 and 50 and the archive ends at 70.
  uint64_t position = storage::archiveTableSize(version, files.size());
  std::vector<ArchiveEntry> entries;
  for (PackedFile& file : files) {
    file.entry.offset = uint32_t(position);
    position += file.entry.size;
    // Counts in 64 bits and tests after each member, so the next offset, and at last the total
    // size, fit the 32 bits they are cast to.
    if (position > UINT32_MAX) {
      err << "svarc: the members do not fit below 4 GiB\n";
      return 1;
    }
    entries.push_back(file.entry);
  }

  // The temporary file lies beside the output, so the rename stays within one folder.
  fs::path temporary = output;
  temporary += ".tmp";
  {
    // The stream lives in a block of its own, so that it is closed before the file is renamed.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    std::vector<uint8_t> table = storage::archiveHeaderAndTable(version, entries, uint32_t(position));
    // Goes out before any member, since the offsets count from the start of the file with the
    // table included.
    out.write(reinterpret_cast<const char*>(table.data()), std::streamsize(table.size()));
    for (const PackedFile& file : files)
      if (!copyInto(out, file.source, file.entry.size)) {
        err << "svarc: " << file.source.string() << ": read failed\n";
        out.close();
        fs::remove(temporary);
        return 1;
      }
    // A failed write leaves the stream in a failed state, so this one test covers the table and
    // all members, including what was still buffered.
    if (!out.flush()) {
      err << "svarc: " << output.string() << ": write failed\n";
      fs::remove(temporary);
      return 1;
    }
  }
  std::error_code error;
  fs::rename(temporary, output, error);
  if (error) {
    err << "svarc: " << output.string() << ": " << error.message() << "\n";
    fs::remove(temporary, error);
    return 1;
  }
  // The archive is already in place here; if the list cannot be written, the result is 1 but the
  // archive stays.
  return writeNamesList(files, namesListOf(output), err) ? 0 : 1;
}

int list(const fs::path& archive, const std::vector<std::string>& names, std::ostream& out, std::ostream& err) {
  std::optional<storage::Archive> loaded = loadOrReport(archive, err);
  if (!loaded) return 1;
  std::map<uint64_t, std::string> named = namesByKey(loaded->version(), names);
  out << "version " << int(loaded->version()) << "\n";
  out << "members " << loaded->entries().size() << "\n";
  // One line per member: key, offset, size, and the name if one is known, such as "00001a2b 40 10
  // a.txt".
  for (const ArchiveEntry& entry : loaded->entries()) {
    out << hexKey(loaded->version(), entry.key) << " " << entry.offset << " " << entry.size;
    if (auto name = named.find(entry.key); name != named.end()) out << " " << name->second;
    out << "\n";
  }
  return 0;
}

// Works in two rounds: the first settles the target path of each member, the second writes.
// Without `force`, an existing target is thus found before anything is written or any folder
// created.
int unpack(const fs::path& archive, const fs::path& outputFolder, const std::vector<std::string>& names, bool force,
           std::ostream& err, bool salvage) {
  std::optional<storage::Archive> loaded = salvage ? salvageOrReport(archive, err) : loadOrReport(archive, err);
  if (!loaded) return 1;
  std::map<uint64_t, fs::path> named;
  // A name that yields no usable file name is dropped here, and its member is unpacked under its
  // key.
  for (const auto& [key, name] : namesByKey(loaded->version(), names))
    if (std::optional<fs::path> output = safeOutputName(name)) named.emplace(key, *output);
  std::vector<fs::path> targets;
  for (const ArchiveEntry& entry : loaded->entries()) {
    auto name = named.find(entry.key);
    targets.push_back(outputFolder /
                      (name != named.end() ? name->second : fs::path(hexKey(loaded->version(), entry.key) + ".bin")));
    std::error_code error;
    if (!force && fs::exists(targets.back(), error)) {
      err << "svarc: " << targets.back().string() << " exists; --force overwrites it\n";
      return 1;
    }
  }
  // A failure to create the folder is not reported here; it shows when the first member's file
  // cannot be opened.
  std::error_code error;
  fs::create_directories(outputFolder, error);
  std::ifstream in(archive, std::ios::binary);
  std::vector<char> bytes;
  // targets[i] belongs to entries()[i]; both follow the table order.
  for (size_t i = 0; i < targets.size(); ++i) {
    const ArchiveEntry& entry = loaded->entries()[i];
    bytes.resize(entry.size);
    in.seekg(std::streamoff(entry.offset));
    in.read(bytes.data(), std::streamsize(bytes.size()));
    std::ofstream out(targets[i], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A short read sets the failure state of `in`, so an archive that ends too early stops here as
    // well, under the same message. Members written before stay in the folder.
    if (!in || !out) {
      err << "svarc: " << targets[i].string() << ": write failed\n";
      return 1;
    }
  }
  return 0;
}

// Its findings are the output of the command, so the damage report goes to `out` too. The result
// is 1 for an archive that does not load, even if some or all members can be salvaged.
int check(const fs::path& archive, std::ostream& out) {
  std::optional<storage::Archive> loaded = loadOrReport(archive, out);
  if (loaded) {
    out << "ok\n";
    return 0;
  }
  uint32_t total = 0;
  if (std::optional<storage::Archive> salvaged = storage::salvageArchive(archive, &total))
    out << "svarc: unpack --salvage recovers " << salvaged->entries().size() << " of " << total << " members\n";
  return 1;
}

namespace {

// Unset `names` and `version` mean that the option was not given, which callers treat differently
// from any given value.
struct Arguments {
  std::vector<std::string> positional;
  std::optional<std::string> names, version;
  bool force = false, salvage = false;
};

// Options may come anywhere after the command; an unknown one is named.
std::optional<Arguments> parseArguments(const std::vector<std::string>& arguments, std::ostream& err) {
  Arguments parsed;
  // Starts at 1 because arguments[0] is the command.
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // Takes the next argument as the value, whatever it looks like. When the option comes last,
    // the condition fails and it ends up in the "--" branch below, hence the "or missing value"
    // there.
    if ((arg == "--names" || arg == "--version") && i + 1 < arguments.size()) {
      (arg == "--names" ? parsed.names : parsed.version) = arguments[++i];
    } else if (arg == "--force") {
      parsed.force = true;
    } else if (arg == "--salvage") {
      parsed.salvage = true;
    } else if (arg.starts_with("--")) {
      err << "svarc: unknown option or missing value: '" << arg << "'\n" << kUsage;
      return std::nullopt;
    } else {
      parsed.positional.push_back(arg);
    }
  }
  return parsed;
}

// --names, else the list beside the archive when there is one.
std::optional<std::vector<std::string>> namesFor(const fs::path& archive, const Arguments& parsed,
                                                 std::ostream& err) {
  // A list asked for by name must be readable, or the command fails. The list beside the archive
  // is optional: if it is absent, the result is an empty list of names, not an empty optional, and
  // members go by their keys.
  if (parsed.names) return readNamesList(*parsed.names, err);
  std::error_code error;
  if (!fs::is_regular_file(namesListOf(archive), error)) return std::vector<std::string>{};
  return readNamesList(namesListOf(archive), err);
}

}  // namespace

// Exit codes: 0 for success, 1 when a command fails at its work, 2 for a wrong command line.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "svarc: " << why << "\n" << kUsage;
    return 2;
  };
  if (arguments.empty()) return usage("no command");
  const std::string& command = arguments[0];
  if (command == "--help" || command == "-h") return out << kUsage, 0;
  // Here --version stands in the place of the command and prints the tool's version; after pack it
  // selects the archive version.
  if (command == "--version") return out << "svarc 0.1.0\n", 0;
  std::optional<Arguments> parsed = parseArguments(arguments, err);
  if (!parsed) return 2;
  const std::vector<std::string>& files = parsed->positional;
  auto wants = [&](size_t count) { return files.size() == count; };
  if (command == "pack" && wants(2)) {
    ArchiveVersion version = ArchiveVersion::V3;
    // An unset version equals none of these strings, so it keeps V3. The last branch has to ask
    // whether it is set at all, since an empty optional also differs from "3".
    if (parsed->version == "1") version = ArchiveVersion::V1;
    else if (parsed->version == "2") version = ArchiveVersion::V2;
    else if (parsed->version && parsed->version != "3") return usage("--version takes 1, 2 or 3");
    return pack(files[0], files[1], version, err);
  }
  if (command == "check" && wants(1)) return check(files[0], out);
  if ((command == "list" && wants(1)) || (command == "unpack" && wants(2))) {
    std::optional<std::vector<std::string>> names = namesFor(files[0], *parsed, err);
    if (!names) return 1;
    return command == "list" ? list(files[0], *names, out, err) : unpack(files[0], files[1], *names, parsed->force, err, parsed->salvage);
  }
  // Reached when no command matched or when a known one had the wrong number of operands; this
  // test tells the two apart for the message.
  if (command != "pack" && command != "list" && command != "unpack" && command != "check")
    return usage("unknown command '" + command + "'");
  return usage("wrong arguments for " + command);
}

}  // namespace sorven::svarc
