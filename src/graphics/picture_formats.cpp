/*
 * Chooses a format by extension, passes the file's bytes to that format's decoder or header
 * reader, and holds the size limit for pictures.
 */
#include "graphics/picture_formats.h"

#include "common/sjis.h"

namespace sorven::graphics {

// The sides are checked before the product, which therefore fits 64 bits. 8192 x 8192 is exactly
// the 1 << 26 pixels allowed; 65535 x 1025 passes on its sides but not on its pixels.
bool acceptableSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

PictureFormat formatOfExtension(std::string_view extension) {
  std::string lower = sjis::toLower(extension);
  if (lower == ".png") return PictureFormat::Png;
  if (lower == ".bmp") return PictureFormat::Bmp;
  if (lower == ".jpg") return PictureFormat::Jpeg;
  if (lower == ".rct") return PictureFormat::Rct;
  // So ".jpeg" and an empty extension also count as RC8.
  return PictureFormat::Rc8;
}

// Only RCT uses the key.
std::optional<Picture> decodePicture(PictureFormat format, std::span<const uint8_t> file, const KeyStream& key) {
  switch (format) {
    case PictureFormat::Png: return decodePng(file);
    case PictureFormat::Bmp: return decodeBmp(file);
    case PictureFormat::Jpeg: return decodeJpeg(file);
    case PictureFormat::Rct: return decodeRct(file, key);
    case PictureFormat::Rc8: return decodeRc8(file);
  }
  return std::nullopt;
}

std::optional<PictureInfo> readPictureInfo(PictureFormat format, std::span<const uint8_t> file) {
  switch (format) {
    case PictureFormat::Png: return readPngInfo(file);
    case PictureFormat::Bmp: return readBmpInfo(file);
    case PictureFormat::Jpeg: return readJpegInfo(file);
    case PictureFormat::Rct: return readRctInfo(file);
    case PictureFormat::Rc8: return readRc8Info(file);
  }
  return std::nullopt;
}

}  // namespace sorven::graphics
