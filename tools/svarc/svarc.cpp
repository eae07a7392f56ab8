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
    "usage: svarc pack FOLDER OUT.arc [--version 1|2|3]\n"
    "       svarc list ARCHIVE\n"
    "       svarc unpack ARCHIVE OUTDIR [--names LISTFILE]\n"
    "       svarc check ARCHIVE\n";

struct PackedFile {
  ArchiveEntry entry;
  fs::path source;
};

std::string hexKey(ArchiveVersion version, uint64_t key) {
  char text[17];
  std::snprintf(text, sizeof text, version == ArchiveVersion::V3 ? "%016llx" : "%08llx",
                static_cast<unsigned long long>(key));
  return text;
}

// Every regular file of the tree, keyed by its file name; two files with one key are an error.
bool collect(const fs::path& folder, ArchiveVersion version, std::vector<PackedFile>& files, std::ostream& err) {
  std::map<uint64_t, fs::path> byKey;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::string name = it->path().filename().string();
    if (!sjis::representable(name)) {
      err << "svarc: " << it->path().string() << ": the file name has no Shift-JIS form\n";
      return false;
    }
    uint64_t key = storage::memberKey(version, sjis::fromUtf8(name));
    auto [earlier, added] = byKey.emplace(key, it->path());
    if (!added) {
      err << "svarc: " << earlier->second.string() << " and " << it->path().string() << " have the same key "
          << hexKey(version, key) << "\n";
      return false;
    }
    uint64_t size = it->file_size();
    if (size > UINT32_MAX) {
      err << "svarc: " << it->path().string() << ": too large for an archive\n";
      return false;
    }
    files.push_back({{key, 0, uint32_t(size)}, it->path()});
  }
  if (error) {
    err << "svarc: " << folder.string() << ": " << error.message() << "\n";
    return false;
  }
  return true;
}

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

// The file-name part of a listed name, or nothing when it would leave the output folder.
std::optional<fs::path> safeOutputName(const std::string& utf8Name) {
  std::string name(storage::memberFileName(sjis::fromUtf8(utf8Name)));
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return fs::path(sjis::toUtf8(name));
}

}  // namespace

int pack(const fs::path& folder, const fs::path& output, ArchiveVersion version, std::ostream& err) {
  std::vector<PackedFile> files;
  if (!collect(folder, version, files, err)) return 1;
  if (files.empty() && version != ArchiveVersion::V1) {
    err << "svarc: " << folder.string() << ": no files (an archive of this version needs at least one member)\n";
    return 1;
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.entry.key < b.entry.key; });
  uint64_t position = storage::archiveTableSize(version, files.size());
  std::vector<ArchiveEntry> entries;
  for (PackedFile& file : files) {
    file.entry.offset = uint32_t(position);
    position += file.entry.size;
    if (position > UINT32_MAX) {
      err << "svarc: the members do not fit below 4 GiB\n";
      return 1;
    }
    entries.push_back(file.entry);
  }

  fs::path temporary = output;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    std::vector<uint8_t> table = storage::archiveHeaderAndTable(version, entries, uint32_t(position));
    out.write(reinterpret_cast<const char*>(table.data()), std::streamsize(table.size()));
    for (const PackedFile& file : files)
      if (!copyInto(out, file.source, file.entry.size)) {
        err << "svarc: " << file.source.string() << ": read failed\n";
        out.close();
        fs::remove(temporary);
        return 1;
      }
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
  return 0;
}

int list(const fs::path& archive, std::ostream& out, std::ostream& err) {
  std::optional<storage::Archive> loaded = loadOrReport(archive, err);
  if (!loaded) return 1;
  out << "version " << int(loaded->version()) << "\n";
  out << "members " << loaded->entries().size() << "\n";
  for (const ArchiveEntry& entry : loaded->entries())
    out << hexKey(loaded->version(), entry.key) << " " << entry.offset << " " << entry.size << "\n";
  return 0;
}

int unpack(const fs::path& archive, const fs::path& outputFolder, const std::vector<std::string>& names,
           std::ostream& err) {
  std::optional<storage::Archive> loaded = loadOrReport(archive, err);
  if (!loaded) return 1;
  std::map<uint64_t, fs::path> named;
  for (const std::string& name : names) {
    std::optional<fs::path> output = safeOutputName(name);
    if (!output) continue;
    named.emplace(storage::memberKey(loaded->version(), sjis::fromUtf8(name)), *output);
  }
  std::error_code error;
  fs::create_directories(outputFolder, error);
  std::ifstream in(archive, std::ios::binary);
  std::vector<char> bytes;
  for (const ArchiveEntry& entry : loaded->entries()) {
    auto name = named.find(entry.key);
    fs::path file = outputFolder / (name != named.end() ? name->second : fs::path(hexKey(loaded->version(), entry.key) + ".bin"));
    bytes.resize(entry.size);
    in.seekg(std::streamoff(entry.offset));
    in.read(bytes.data(), std::streamsize(bytes.size()));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!in || !out) {
      err << "svarc: " << file.string() << ": write failed\n";
      return 1;
    }
  }
  return 0;
}

int check(const fs::path& archive, std::ostream& out) {
  std::optional<storage::Archive> loaded = loadOrReport(archive, out);
  if (!loaded) return 1;
  out << "ok\n";
  return 0;
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  auto usage = [&] {
    err << kUsage;
    return 2;
  };
  if (arguments.empty()) return usage();
  const std::string& command = arguments[0];
  if (command == "pack" && (arguments.size() == 3 || arguments.size() == 5)) {
    ArchiveVersion version = ArchiveVersion::V3;
    if (arguments.size() == 5) {
      if (arguments[3] != "--version") return usage();
      if (arguments[4] == "1") version = ArchiveVersion::V1;
      else if (arguments[4] == "2") version = ArchiveVersion::V2;
      else if (arguments[4] != "3") return usage();
    }
    return pack(arguments[1], arguments[2], version, err);
  }
  if (command == "list" && arguments.size() == 2) return list(arguments[1], out, err);
  if (command == "check" && arguments.size() == 2) return check(arguments[1], out);
  if (command == "unpack" && (arguments.size() == 3 || arguments.size() == 5)) {
    std::vector<std::string> names;
    if (arguments.size() == 5) {
      if (arguments[3] != "--names") return usage();
      std::string failure;
      std::optional<std::vector<uint8_t>> listFile = readWholeFile(arguments[4], &failure);
      if (!listFile) {
        err << "svarc: " << failure << "\n";
        return 1;
      }
      std::istringstream lines(std::string(listFile->begin(), listFile->end()));
      for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) names.push_back(line);
      }
    }
    return unpack(arguments[1], arguments[2], names, err);
  }
  return usage();
}

}  // namespace sorven::svarc
