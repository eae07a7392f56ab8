/*
 * Wraps the caller's pixels in a QImage of the matching format; any depth other than 32 or 24 is
 * treated as 8-bit indexes.
 */
#include "platform/qt_image.h"

namespace sorven::platform {

QImage imageOver(const PixelView& view) {
  QImage::Format format = view.bpp == 32 ? QImage::Format_RGB32
                          : view.bpp == 24 ? QImage::Format_BGR888
                                           : QImage::Format_Indexed8;
  QImage image(view.bits, view.width, view.height, view.stride, format);
  if (view.bpp == 8 && view.palette) {
    QList<QRgb> table(256);
    // Palette entries have a zero top byte, which QRgb reads as fully transparent: 0x00102030
    // becomes 0xFF102030.
    for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | view.palette[i];
    image.setColorTable(table);
  }
  return image;
}

}  // namespace sorven::platform
