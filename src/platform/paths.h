#pragma once
// Resource names are Shift-JIS with '\' separators; the file system wants UTF-8 with '/'.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorven::platform {

// "savedata\\sorven_0001.sav" (Shift-JIS) -> "savedata/sorven_0001.sav" (UTF-8). A '\' that is
// the second byte of a double-byte character is text, not a separator.
std::string toFileSystemPath(std::string_view resourceName);
// The reverse: UTF-8 with '/' -> Shift-JIS with '\'.
std::string toResourceName(std::string_view fileSystemPath);

// The relative path of a name from a game or a script that is joined to one of the runtime's
// folders, when it stays inside that folder: not empty, not absolute, no "..".
std::optional<std::filesystem::path> pathInsideFolder(std::string_view resourceName);

}  // namespace sorven::platform
