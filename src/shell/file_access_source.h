#pragma once
// Script objects come through the file access layer: the loader's source over `FileAccess`.

#include <optional>
#include <string>
#include <vector>

#include "storage/file_access.h"
#include "vm/loader.h"

namespace sorven::shell {

class FileAccessSource final : public vm::ObjectSource {
 public:
  explicit FileAccessSource(storage::FileAccess& files) : files_(files) {}
  bool exists(const std::string& name) override { return files_.resourceExists(name); }
  uint64_t fileTime(const std::string& name) override { return files_.resourceFileTime(name); }
  std::optional<std::vector<uint8_t>> read(const std::string& name) override { return files_.readResource(name); }
  void registerSets(const std::vector<std::string>& sets) override {
    for (const std::string& set : sets) files_.registerSet(set, false);
  }
  // A loose file has a path the compile check can compare with its source; a member has none.
  std::optional<std::string> locateLoose(const std::string& name) override {
    auto where = files_.locateResource(name);
    if (!where || where->inArchive) return std::nullopt;
    return where->file.string();
  }

 private:
  storage::FileAccess& files_;
};

}  // namespace sorven::shell
