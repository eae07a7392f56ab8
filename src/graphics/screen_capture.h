#pragma once
// The one picture file the engine writes: the screen capture, a bottom-up 32-bit BMP.

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "graphics/page.h"
#include "graphics/picture_loader.h"
#include "graphics/picture_source.h"

namespace sorven::graphics {

// The capture layout of a 32-bit page from (firstColumn, firstRow) to its right and bottom
// edges: file header, BITMAPINFOHEADER, the rows last first, two zero bytes.
Bytes captureBmp(const Page& page, int32_t firstColumn = 0, int32_t firstRow = 0);

// Writes a page in the capture layout through a temporary file renamed into place. False when
// the page is not 32-bit or the file cannot be written. Used by --dump-screen as well.
bool writeCaptureFile(const Page& page, const std::filesystem::path& path, int32_t firstColumn = 0,
                      int32_t firstRow = 0);

// The capture command: the front page with "capture_copyright" (through its alpha map
// "capture_copyright_") drawn over a copy of it, cut to what lies inside the window when the
// picture is displaced by (offsetX, offsetY).
bool captureScreen(const Page* front, PictureLoader& pictures, const std::filesystem::path& path,
                   int32_t offsetX = 0, int32_t offsetY = 0);

// "<base>(YY年MM月DD日 hh時mm分ss秒).bmp" in Shift-JIS.
std::string captureFileName(std::string_view base, const std::tm& localTime);

}  // namespace sorven::graphics
