/*
 * Wraps a page's pixel buffer in a QImage whose format follows the page's depth.
 */
#include "graphics/page_image.h"

namespace sorven::graphics {

QImage pageImage(Page& page) {
  QImage::Format format = page.bpp == 32 ? QImage::Format_RGB32
                          : page.bpp == 24 ? QImage::Format_BGR888
                                           : QImage::Format_Indexed8;
  QImage image(page.bits.get(), page.width, page.height, page.stride, format);
  if (page.is8bit()) {
    QList<QRgb> table(256);
    // Colour table entries carry 0 in the top byte, which Qt would take as transparent alpha.
    for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | page.palette[i];
    image.setColorTable(table);
  }
  return image;
}

}  // namespace sorven::graphics
