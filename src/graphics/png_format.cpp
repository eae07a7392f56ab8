// PNG through libpng: 8 bits per channel only, the five colour types, Adam7 and tRNS.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "graphics/picture_formats.h"

namespace sorven::graphics {
namespace {

// Read cursor over the file's bytes. pos never passes data.size(), so the subtraction in
// readFromMemory cannot wrap.
struct MemoryInput {
  std::span<const uint8_t> data;
  size_t pos = 0;
};

// With 4 bytes left and 8 wanted, png_error jumps out and does not return, so the copy is not
// reached.
void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (input->data.size() - input->pos < length) png_error(png, "truncated");
  std::memcpy(out, input->data.data() + input->pos, length);
  input->pos += length;
}

// libpng forbids an error handler to return. The jump lands at the setjmp of decodePng or
// writePng, which then reports failure; the message text is dropped.
void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// Frees libpng's structures on each way out of decodePng, including the one after a jump. info is
// still null if creating it failed.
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
  // For palette pictures tRNS is a list of alphas by index; for grey and RGB it is the one colour
  // that is fully transparent.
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
      // Page transparency is the reverse of PNG alpha: alpha 200 becomes 55, and 0 is opaque.
      uint8_t r, g, b, transparency = 0;
      switch (type) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
          r = g = b = p[0];
          // The tRNS grey is a 16-bit field of which 8-bit pictures use the low byte.
          if (hasAlphaChannel) transparency = 255 - p[1];
          else if (hasTrns && p[0] == (trnsColour->gray & 0xFF)) transparency = 255;
          break;
        case PNG_COLOR_TYPE_PALETTE:
          if (p[0] < paletteCount) {
            r = palette[p[0]].red, g = palette[p[0]].green, b = palette[p[0]].blue;
          } else {
            r = g = b = 0;
          }
          // tRNS may list fewer entries than the palette; the rest are opaque.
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

// Runs before pixel memory is allocated. fillPages relies on it for one byte per channel and for a
// colour type its switch handles.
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

// Checks the header, reads the rows into one buffer and then builds the pages; a libpng error on
// the way gives nullopt.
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
  // Makes png_read_info itself fail on a longer side; the pixel count is left to acceptedHeader.
  png_set_user_limits(reading.png, kMaxPictureSide, kMaxPictureSide);
  png_read_info(reading.png, reading.info);
  if (!acceptedHeader(reading.png, reading.info)) return std::nullopt;
  // Must come before png_read_update_info, so that the rows are set up for the Adam7 passes that
  // png_read_image combines.
  png_set_interlace_handling(reading.png);
  png_read_update_info(reading.png, reading.info);
  const uint32_t w = png_get_image_width(reading.png, reading.info);
  const uint32_t h = png_get_image_height(reading.png, reading.info);
  const size_t rowBytes = png_get_rowbytes(reading.png, reading.info);
  // Sized before the row pointers are taken, since a later resize could leave them dangling. At
  // most 1 << 26 pixels of 4 bytes, so 256 MiB.
  pixels.resize(rowBytes * h);
  rows.resize(h);
  for (uint32_t y = 0; y < h; ++y) rows[y] = pixels.data() + rowBytes * y;
  png_read_image(reading.png, rows.data());
  // Reads on to the end chunk, so a file cut off after its last row is refused too.
  png_read_end(reading.png, nullptr);
  picture.colour = makePage(static_cast<int32_t>(w), static_cast<int32_t>(h), 24, true);
  fillPages(reading.png, reading.info, rows, picture);
  // Grey and palette pictures become 32-bit as well, which is why readPngInfo reports full colour
  // whatever the type.
  picture.colour = convertTo32(std::move(picture.colour));
  return picture;
}

std::optional<PictureInfo> readPngInfo(std::span<const uint8_t> file) {
  // Signature, then the IHDR chunk: length, "IHDR", width and height big-endian.
  if (file.size() < 24 || png_sig_cmp(file.data(), 0, 8) != 0 || std::memcmp(file.data() + 12, "IHDR", 4) != 0)
    return std::nullopt;
  // Bytes 00 00 02 80 give 640.
  auto be32 = [&](size_t at) {
    return uint32_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
  };
  uint32_t w = be32(16), h = be32(20);
  // Larger values do not fit the int32_t fields. kMaxPictureSide is not applied here, so a
  // reported size is no promise that decodePng accepts the file.
  if (w > INT32_MAX || h > INT32_MAX) return std::nullopt;
  return PictureInfo{static_cast<int32_t>(w), static_cast<int32_t>(h), true};
}

namespace {

void writeToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Passed explicitly because libpng's default would treat the io pointer as a FILE.
void flushNothing(png_structp) {}

struct Writing {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Writing() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// The PNG rows of a page: palette indices, RGB or RGBA.
std::vector<uint8_t> pngRows(const Page& page, const Page* alpha, int channels) {
  std::vector<uint8_t> rows(size_t{static_cast<uint32_t>(page.width)} * page.height * channels);
  uint8_t* out = rows.data();
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      // Palette pictures store the indices as they are; the colours go out through png_set_PLTE.
      if (channels == 1) {
        *out++ = page.row(y)[x];
        continue;
      }
      // Colour words hold red in bits 16 to 23: 0x112233 is written as 11 22 33.
      uint32_t c = page.is8bit() ? page.palette[page.row(y)[x]] : page.row32(y)[x];
      *out++ = c >> 16 & 0xFF;
      *out++ = c >> 8 & 0xFF;
      *out++ = c & 0xFF;
      // Reverses decodePng's step, so 55 goes out as 200 and comes back as 55. encodePng passes 4
      // channels only with an alpha page.
      if (channels == 4) *out++ = 255 - alpha->row(y)[x];
    }
  return rows;
}

// out and pixels belong to encodePng and rows is built before setjmp, so they still exist when an
// error jumps back here.
bool writePng(Writing& w, Bytes& out, const Page& page, int type, std::vector<uint8_t>& pixels, int channels) {
  std::vector<png_bytep> rows(page.height);
  for (int32_t y = 0; y < page.height; ++y) rows[y] = pixels.data() + size_t{static_cast<uint32_t>(page.width)} * channels * y;
  png_color palette[256];
  for (int i = 0; i < 256; ++i)
    palette[i] = {png_byte(page.palette[i] >> 16), png_byte(page.palette[i] >> 8), png_byte(page.palette[i])};
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, &out, writeToMemory, flushNothing);
  png_set_IHDR(w.png, w.info, page.width, page.height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Needed before png_write_info, which writes the palette chunk.
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(w.png, w.info, palette, 256);
  png_write_info(w.png, w.info);
  png_write_image(w.png, rows.data());
  png_write_end(w.png, nullptr);
  return true;
}

}  // namespace

std::optional<Bytes> encodePng(const Page& page, const Page* alpha) {
  if (page.bpp != 8 && page.bpp != 32) return std::nullopt;
  if (alpha && (!alpha->is8bit() || alpha->width != page.width || alpha->height != page.height)) return std::nullopt;
  // type and channels must agree, as libpng works out the row length from type. An alpha page
  // makes even an 8-bit page RGBA, since a palette row has no room for per-pixel alpha.
  const int type = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : page.is8bit() ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
  const int channels = alpha ? 4 : page.is8bit() ? 1 : 3;
  std::vector<uint8_t> pixels = pngRows(page, alpha, channels);
  Writing w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!w.png) return std::nullopt;
  w.info = png_create_info_struct(w.png);
  if (!w.info) return std::nullopt;
  Bytes out;
  if (!writePng(w, out, page, type, pixels, channels)) return std::nullopt;
  return out;
}

}  // namespace sorven::graphics
