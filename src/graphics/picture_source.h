#pragma once
// Where picture files come from. The runtime adapts the file access layer to this; tools and
// tests read a folder. Names are Shift-JIS file names with extension ("bg01.png"), looked up
// by file name only and without regard to letter case.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace sorven::graphics {

using Bytes = std::vector<uint8_t>;

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  virtual bool exists(std::string_view name) const = 0;
  virtual std::optional<Bytes> readAll(std::string_view name) const = 0;
};

class FolderPictureSource final : public PictureSource {
 public:
  explicit FolderPictureSource(std::filesystem::path folder) : folder_(std::move(folder)) {}
  bool exists(std::string_view name) const override { return locate(name).has_value(); }
  std::optional<Bytes> readAll(std::string_view name) const override;

 private:
  std::optional<std::filesystem::path> locate(std::string_view name) const;
  std::filesystem::path folder_;
};

}  // namespace sorven::graphics
