#pragma once
// Resource names are Shift-JIS with '\' separators; the file system wants UTF-8 with '/'.

#include <string>
#include <string_view>

namespace sorven::platform {

// "savedata\\sorven_0001.sav" (Shift-JIS) -> "savedata/sorven_0001.sav" (UTF-8). A '\' that is
// the second byte of a double-byte character is text, not a separator.
std::string toFileSystemPath(std::string_view resourceName);
// The reverse: UTF-8 with '/' -> Shift-JIS with '\'.
std::string toResourceName(std::string_view fileSystemPath);

}  // namespace sorven::platform
