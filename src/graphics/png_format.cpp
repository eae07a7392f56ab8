// PNG through libpng: 8 bits per channel only, the five colour types, Adam7 and tRNS.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "graphics/picture_formats.h"

namespace sorven::graphics {
namespace {

struct MemoryInput {
  std::span<const uint8_t> data;
  size_t pos = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (input->data.size() - input->pos < length) png_error(png, "truncated");
  std::memcpy(out, input->data.data() + input->pos, length);
  input->pos += length;
}

void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

struct Reading {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Reading() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Fills the pages from the decoded rows; separate from the setjmp frame so that nothing with
// a destructor lives across the longjmp.
void fillPages(png_structp png, png_infop info, const std::vector<png_bytep>& rows, Picture& picture) {
  const int32_t w = picture.colour->width, h = picture.colour->height;
  const int type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int paletteCount = 0;
  if (type == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(png, info, &palette, &paletteCount);
  png_bytep trns = nullptr;
  int trnsCount = 0;
  png_color_16p trnsColour = nullptr;
  bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) && png_get_tRNS(png, info, &trns, &trnsCount, &trnsColour);
  bool hasAlphaChannel = type & PNG_COLOR_MASK_ALPHA;
  if (hasTrns || hasAlphaChannel) picture.alpha = makePage(w, h, 8, true);
  const int channels = png_get_channels(png, info);

  for (int32_t y = 0; y < h; ++y) {
    const png_bytep in = rows[y];
    uint8_t* colour = picture.colour->row(y);
    uint8_t* alpha = picture.alpha ? picture.alpha->row(y) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      const png_bytep p = in + size_t{static_cast<uint32_t>(x)} * channels;
      uint8_t r, g, b, transparency = 0;
      switch (type) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
          r = g = b = p[0];
          if (hasAlphaChannel) transparency = 255 - p[1];
          else if (hasTrns && p[0] == (trnsColour->gray & 0xFF)) transparency = 255;
          break;
        case PNG_COLOR_TYPE_PALETTE:
          if (p[0] < paletteCount) {
            r = palette[p[0]].red, g = palette[p[0]].green, b = palette[p[0]].blue;
          } else {
            r = g = b = 0;
          }
          if (hasTrns && p[0] < trnsCount) transparency = 255 - trns[p[0]];
          break;
        default:
          r = p[0], g = p[1], b = p[2];
          if (hasAlphaChannel) transparency = 255 - p[3];
          else if (hasTrns && r == (trnsColour->red & 0xFF) && g == (trnsColour->green & 0xFF) &&
                   b == (trnsColour->blue & 0xFF))
            transparency = 255;
      }
      colour[3 * x] = b;
      colour[3 * x + 1] = g;
      colour[3 * x + 2] = r;
      if (alpha) alpha[x] = transparency;
    }
  }
}

bool acceptedHeader(png_structp png, png_infop info) {
  int type = png_get_color_type(png, info);
  int interlace = png_get_interlace_type(png, info);
  bool knownType = type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA || type == PNG_COLOR_TYPE_RGB ||
                   type == PNG_COLOR_TYPE_RGB_ALPHA || type == PNG_COLOR_TYPE_PALETTE;
  return png_get_bit_depth(png, info) == 8 && knownType &&
         (interlace == PNG_INTERLACE_NONE || interlace == PNG_INTERLACE_ADAM7) &&
         acceptableSize(png_get_image_width(png, info), png_get_image_height(png, info));
}

}  // namespace

std::optional<Picture> decodePng(std::span<const uint8_t> file) {
  if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) return std::nullopt;
  Reading reading;
  reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!reading.png) return std::nullopt;
  reading.info = png_create_info_struct(reading.png);
  if (!reading.info) return std::nullopt;
  MemoryInput input{file};
  Picture picture;
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  // Everything that must survive a longjmp is declared above this point.
  if (setjmp(png_jmpbuf(reading.png))) return std::nullopt;
  png_set_read_fn(reading.png, &input, readFromMemory);
  png_set_user_limits(reading.png, kMaxPictureSide, kMaxPictureSide);
  png_read_info(reading.png, reading.info);
  if (!acceptedHeader(reading.png, reading.info)) return std::nullopt;
  png_set_interlace_handling(reading.png);
  png_read_update_info(reading.png, reading.info);
  const uint32_t w = png_get_image_width(reading.png, reading.info);
  const uint32_t h = png_get_image_height(reading.png, reading.info);
  const size_t rowBytes = png_get_rowbytes(reading.png, reading.info);
  pixels.resize(rowBytes * h);
  rows.resize(h);
  for (uint32_t y = 0; y < h; ++y) rows[y] = pixels.data() + rowBytes * y;
  png_read_image(reading.png, rows.data());
  png_read_end(reading.png, nullptr);
  picture.colour = makePage(static_cast<int32_t>(w), static_cast<int32_t>(h), 24, true);
  fillPages(reading.png, reading.info, rows, picture);
  picture.colour = convertTo32(std::move(picture.colour));
  return picture;
}

std::optional<PictureInfo> readPngInfo(std::span<const uint8_t> file) {
  // Signature, then the IHDR chunk: length, "IHDR", width and height big-endian.
  if (file.size() < 24 || png_sig_cmp(file.data(), 0, 8) != 0 || std::memcmp(file.data() + 12, "IHDR", 4) != 0)
    return std::nullopt;
  auto be32 = [&](size_t at) {
    return uint32_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
  };
  uint32_t w = be32(16), h = be32(20);
  if (w > INT32_MAX || h > INT32_MAX) return std::nullopt;
  return PictureInfo{static_cast<int32_t>(w), static_cast<int32_t>(h), true};
}

}  // namespace sorven::graphics
