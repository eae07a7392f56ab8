/*
 * Builds a BMP image of a page in memory and writes it to disk, optionally with an overlay
 * picture. captureScreen turns the displacement into a first column and row, draws the overlay
 * onto a copy when one is found, and passes the result to writeCaptureFile. That checks the depth
 * before captureBmp, which itself assumes 4 bytes per pixel.
 */
#include "graphics/screen_capture.h"

#include <algorithm>
#include <cstring>

#include "common/format.h"
#include "common/little_endian.h"
#include "common/whole_file.h"
#include "graphics/picture_compose.h"

namespace sorven::graphics {
Bytes captureBmp(const Page& page, int32_t firstColumn, int32_t firstRow) {
  firstColumn = std::clamp(firstColumn, 0, page.width);
  firstRow = std::clamp(firstRow, 0, page.height);
  const uint32_t w = page.width - firstColumn, h = page.height - firstRow;
  // 54 header bytes, the pixels and 2 trailing bytes: 640 x 480 gives 1228856.
  Bytes out(size_t{4} * w * h + 56, 0);  // the reserved words and the two trailing bytes stay 0
  uint8_t* p = out.data();
  p[0] = 'B', p[1] = 'M';
  storeLe32(p + 2, 4 * w * h + 56);
  // Offset of the pixels: 14 bytes of file header plus the 40 of the info header.
  storeLe32(p + 10, 54);
  storeLe32(p + 14, 40);  // BITMAPINFOHEADER: size, width, height (bottom-up), planes, bit count
  storeLe32(p + 18, w);
  storeLe32(p + 22, h);
  storeLe16(p + 26, 1);
  storeLe16(p + 28, 32);
  uint8_t* rows = p + 54;
  // A positive BMP height means the bottom row comes first. Rows of 4-byte pixels need no padding.
  for (int32_t y = page.height - 1; y >= firstRow; --y, rows += 4 * w)
    std::memcpy(rows, page.row(y) + 4 * firstColumn, 4 * w);
  return out;
}

bool writeCaptureFile(const Page& page, const std::filesystem::path& path, int32_t firstColumn, int32_t firstRow) {
  if (page.bpp != 32) return false;
  Bytes bytes = captureBmp(page, firstColumn, firstRow);
  return writeFileAtomically(path, bytes);
}

bool captureScreen(const Page* front, PictureLoader& pictures, const std::filesystem::path& path, int32_t offsetX,
                   int32_t offsetY) {
  if (!front || front->bpp != 32) return false;
  // A negative offset pushes the first columns or rows out of the window, so -20 skips 20. A
  // positive one cuts nothing.
  const int32_t firstColumn = offsetX < 0 ? -offsetX : 0, firstRow = offsetY < 0 ? -offsetY : 0;
  Resolution copyright = pictures.resolve("capture_copyright");
  if (!copyright.found) return writeCaptureFile(*front, path, firstColumn, firstRow);

  // The overlay goes onto a copy so that the front page stays unchanged. If the picture fails to
  // load, the plain copy is still written.
  auto screen = copyPage(*front);
  if (auto picture = pictures.loadShared(copyright.name)) {
    std::shared_ptr<const Page> alpha;
    Resolution alphaName = pictures.resolve("capture_copyright_");
    if (alphaName.found) alpha = pictures.loadShared(alphaName.name);
    placePicture(*picture, alpha && alpha->is8bit() ? alpha.get() : nullptr, *screen, 0, 0);
  }
  return writeCaptureFile(*screen, path, firstColumn, firstRow);
}

std::string captureFileName(std::string_view base, const std::tm& t) {
  // tm_year counts from 1900, so 124 becomes "24" by the remainder. tm_mon starts at 0, hence the
  // + 1 below.
  auto two = [](int v) { return format("%02d", v % 100); };
  return message("%s(%s年%s月%s日 %s時%s分%s秒).bmp", std::string(base).c_str(), two(t.tm_year).c_str(),
                 two(t.tm_mon + 1).c_str(), two(t.tm_mday).c_str(), two(t.tm_hour).c_str(), two(t.tm_min).c_str(),
                 two(t.tm_sec).c_str());
}

}  // namespace sorven::graphics
