#pragma once
// Splitting Shift-JIS picture names. A '\' or '.' that is the second byte of a double-byte
// character is text, not a separator.

#include <string>
#include <string_view>

namespace sorven::graphics {

// "cg\\bg01.png" -> "bg01.png"
std::string withoutFolder(std::string_view name);
// "cg\\bg01.png" -> "bg01"
std::string fileNamePart(std::string_view name);
// "cg\\bg01.png" -> ".png"; "" when the file name has no dot
std::string extensionOf(std::string_view name);

}  // namespace sorven::graphics
