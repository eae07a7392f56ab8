// Fills, filters and single pixels.
#include <algorithm>
#include <cstring>

#include "graphics/draw_ops.h"
#include "graphics/draw_rows.h"

namespace sorven::graphics {

namespace {

// Channel values of a colour value in pixel byte order (blue, green, red).
struct Bgr {
  int c[3];
};
// The low byte of a colour value is red and the third is blue, so 0x0000FF becomes {0, 0, 255}.
// The top byte is ignored.
Bgr channels(int32_t colour) {
  auto v = static_cast<uint32_t>(colour);
  return {{static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)}};
}

// Calls f(pixel bytes) for every pixel of the clipped rectangle.
template <class F>
Changed eachPixel(Page& page, const Rect& rect, F f) {
  auto r = clipToPage(page, rect);
  if (!r) return std::nullopt;
  const int bpp = rows::bytesPerPixel(page);
  for (int32_t y = r->y; y < r->y + r->height; ++y) {
    uint8_t* p = rows::at(page, r->x, y);
    for (int32_t x = 0; x < r->width; ++x, p += bpp) f(p);
  }
  return r;
}

// Refuses other depths and leaves the fourth byte of each pixel unchanged.
template <class F>
Changed eachChannel32(Page& page, const Rect& rect, F f) {
  if (page.bpp != 32) return std::nullopt;
  return eachPixel(page, rect, [&](uint8_t* p) {
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(f(p[c], c));
  });
}

}  // namespace

Changed boxFill(Page& page, const Rect& rect, int32_t colour) {
  // On an 8-bit page the low byte of the colour is stored as it is, without a palette lookup.
  if (page.bpp == 8) return eachPixel(page, rect, [&](uint8_t* p) { *p = static_cast<uint8_t>(colour); });
  Bgr k = channels(colour);
  return eachChannel32(page, rect, [&](int, int c) { return k.c[c]; });
}

Changed extBoxFill(Page& page, const Rect& rect, int32_t colour, int t) {
  // k is the weight of the old pixel and 257 - k that of the colour. t = 0 gives exactly the
  // colour and t = 255 keeps the pixel; t = 127 with old value 200 and colour 100 gives 38500 >> 8
  // = 150.
  const int k = std::clamp(t, 0, 255) + 1;
  if (page.bpp == 8) {
    const int c = colour & 0xFF;
    return eachPixel(page, rect, [&](uint8_t* p) { *p = static_cast<uint8_t>((k * *p + (257 - k) * c) >> 8); });
  }
  Bgr col = channels(colour);
  return eachChannel32(page, rect, [&](int d, int c) { return (col.c[c] * (257 - k) + d * k) >> 8; });
}

Changed mulBoxFill(Page& page, const Rect& rect, int32_t colour) {
  Bgr col = channels(colour);
  // The added 1 lets a colour channel of 255 keep d exactly; 0 clears it.
  return eachChannel32(page, rect, [&](int d, int c) { return (col.c[c] + 1) * d >> 8; });
}

Changed overlayBoxFill(Page& page, const Rect& rect, int32_t colour) {
  Bgr col = channels(colour);
  return eachChannel32(page, rect, [&](int d, int c) {
    int k = col.c[c];
    // Darkens or brightens around the middle of the range: k = 100 turns d = 50 into 39 and d =
    // 200 into 189. Black and white stay as they are.
    return d < 128 ? 2 * d * k / 255 : 2 * (d + k - d * k / 255) - 255;
  });
}

Changed reverseRect(Page& page, const Rect& rect) {
  return eachChannel32(page, rect, [](int d, int) { return 255 - d; });
}

namespace {

// Tints one B, G, R pixel in place: dark end colour 1, bright end colour 2.
void tint(uint8_t* p, const Bgr& dark, const Bgr& bright, std::optional<int> keep) {
  // Must be computed before the loop overwrites p. The weights o and w add up to 2049, so after
  // the shift by 11 the value still fits a byte.
  const int o = 2 * p[2] + 4 * p[1] + p[0] + 1;
  const int w = 2049 - o;
  for (int c = 0; c < 3; ++c) {
    int value = (bright.c[c] * o + dark.c[c] * w) >> 11;
    if (keep) {
      // A keep of 255 leaves the pixel unchanged, and 0 gives the full tint, just as no value
      // does.
      int h = *keep + 1;
      value = (h * p[c] + value * (257 - h)) / 256;
    }
    p[c] = static_cast<uint8_t>(value);
  }
}

}  // namespace

Changed sepia(Page& page, const Rect& rect, int32_t colour1, int32_t colour2, std::optional<int> keep) {
  const Bgr dark = channels(colour1), bright = channels(colour2);
  // A strength outside the byte range would push channels out of 0 ... 255.
  if (keep) keep = std::clamp(*keep, 0, 255);
  if (page.bpp == 8) {
    // All pixels share the palette, so the rectangle only decides whether anything happens, and
    // the whole page is reported as changed.
    if (!clipToPage(page, rect)) return std::nullopt;
    for (auto& entry : page.palette) tint(reinterpret_cast<uint8_t*>(&entry), dark, bright, keep);
    return Rect{0, 0, page.width, page.height};
  }
  if (page.bpp != 32) return std::nullopt;
  return eachPixel(page, rect, [&](uint8_t* p) { tint(p, dark, bright, keep); });
}

// Returns -1 outside the page, which no pixel can produce because colourOfPixel yields 24 bits. On
// an 8-bit page this gives the palette colour, whereas pointSet stores a raw index.
int32_t pointGet(const Page& page, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= page.width || y >= page.height) return -1;
  if (page.bpp == 8) return colourOfPixel(page.palette[page.row(y)[x]]);
  uint32_t pixel;
  std::memcpy(&pixel, rows::at(page, x, y), 4);
  return colourOfPixel(pixel);
}

Changed pointSet(Page& page, int32_t x, int32_t y, int32_t colour) {
  if (x < 0 || y < 0 || x >= page.width || y >= page.height) return std::nullopt;
  return boxFill(page, {x, y, 1, 1}, colour);
}

}  // namespace sorven::graphics
