// JPEG through libjpeg (the 6b API). Greyscale files are expanded to RGB by the library.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "graphics/picture_formats.h"

namespace sorven::graphics {
namespace {

// The manager must stay the first member: onError casts the library's pointer to it back to the
// whole struct.
struct ErrorExit {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg expects this handler not to return; its default one ends the process.
void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1); }
void onMessage(j_common_ptr) {}

// Zeroed info lets the destructor run even if creation failed, as destroying without a memory
// manager does nothing. info.err points into this object, so it must not be copied or moved.
struct Decompress {
  jpeg_decompress_struct info{};
  ErrorExit error{};
  ~Decompress() { jpeg_destroy_decompress(&info); }
};

// Reads the header; false on a libjpeg error. Kept apart so no destructor spans the setjmp.
bool start(Decompress& d, std::span<const uint8_t> file) {
  d.info.err = jpeg_std_error(&d.error.manager);
  d.error.manager.error_exit = onError;
  d.error.manager.output_message = onMessage;
  if (setjmp(d.error.jump)) return false;
  jpeg_create_decompress(&d.info);
  // The library reads straight from these bytes, so `file` must outlive the decompressor.
  jpeg_mem_src(&d.info, const_cast<unsigned char*>(file.data()), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d.info, TRUE);
  return true;
}

bool readLines(Decompress& d, Page& page) {
  // The jump target set in start died when that function returned, so it is set again before
  // further library calls.
  if (setjmp(d.error.jump)) return false;
  // Must follow the header read, which resets this to a default. CMYK files have no conversion to
  // RGB and end in the error path.
  d.info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d.info);
  // Rows are written directly into the page, so a differing size would overrun it.
  if (d.info.output_components != 3 || static_cast<int32_t>(d.info.output_width) != page.width ||
      static_cast<int32_t>(d.info.output_height) != page.height)
    return false;
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW row = page.row(static_cast<int32_t>(d.info.output_scanline));
    jpeg_read_scanlines(&d.info, &row, 1);
  }
  jpeg_finish_decompress(&d.info);
  return true;
}

}  // namespace

std::optional<Picture> decodeJpeg(std::span<const uint8_t> file) {
  if (file.size() < 4) return std::nullopt;
  Decompress d;
  if (!start(d, file) || !acceptableSize(d.info.image_width, d.info.image_height)) return std::nullopt;
  auto page = makePage(static_cast<int32_t>(d.info.image_width), static_cast<int32_t>(d.info.image_height), 24, true);
  if (!readLines(d, *page)) return std::nullopt;
  for (int32_t y = 0; y < page->height; ++y) {
    uint8_t* p = page->row(y);
    // The library delivers R, G, B while pages hold B, G, R.
    for (int32_t x = 0; x < page->width; ++x, p += 3) std::swap(p[0], p[2]);
  }
  Picture picture;
  picture.colour = convertTo32(std::move(page));
  return picture;
}

std::optional<PictureInfo> readJpegInfo(std::span<const uint8_t> file) {
  if (file.size() < 4) return std::nullopt;
  Decompress d;
  if (!start(d, file)) return std::nullopt;
  return PictureInfo{static_cast<int32_t>(d.info.image_width), static_cast<int32_t>(d.info.image_height), true};
}

}  // namespace sorven::graphics
