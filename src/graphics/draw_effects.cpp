// Alpha tables, the outline copy and the mosaic.
#include <algorithm>
#include <cstring>

#include "graphics/draw_ops.h"
#include "graphics/draw_rows.h"

namespace sorven::graphics {

using rows::at;

// Elements missing from a short array stay 0, and those past the end of the table are ignored.
AlphaTable clampedTable(std::span<const int32_t> elements) {
  AlphaTable table{};
  for (size_t i = 0; i < table.size() && i < elements.size(); ++i)
    table[i] = static_cast<uint8_t>(std::clamp(elements[i], 0, 255));
  return table;
}

Changed makeAlphaTable(const Page& source, Page& target, const AlphaTable& table) {
  if (source.bpp != 8 || target.bpp != 8) return std::nullopt;
  const int32_t w = std::min(source.width, target.width), h = std::min(source.height, target.height);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = source.row(y);
    uint8_t* d = target.row(y);
    for (int32_t x = 0; x < w; ++x) d[x] = table[s[x]];
  }
  return Rect{0, 0, target.width, target.height};
}

Changed alphaTabledCopy(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy, const Page& base,
                        const AlphaTable& table) {
  if (base.bpp != 8) return std::nullopt;
  // The mapped values go to a temporary page, so base itself keeps its contents. It has the size
  // of base, so makeAlphaTable fills all of it.
  auto mapped = makePage(base.width, base.height, 8, false);
  makeAlphaTable(base, *mapped, table);
  // The mapped base stands in for the source's alpha page, so it must cover the source area.
  auto area = clipCopy(std::min(source.width, base.width), std::min(source.height, base.height), src, target.width,
                       target.height, dx, dy);
  if (!area) return std::nullopt;
  alphaComposite(source, *mapped, *area, target, 0);
  return area->target();
}

namespace {

// da and sa are either both set or both null: applyOutline tests da alone and then reads sa.
struct OutlinePixel {
  uint8_t* d;
  const uint8_t* s;
  uint8_t* da;        // destination alpha, or null
  const uint8_t* sa;  // source alpha, or null
};

// The top byte of the element selects the operation, and the low three bytes are channel values in
// pixel byte order, lowest first. 0x10000020 has op 16 and adds 32 to the first source channel,
// capped at 255. An op of 192 or more leaves the pixel alone.
void applyOutline(const OutlinePixel& p, uint32_t element) {
  const int op = static_cast<int>(element >> 24);
  const int colour[3] = {static_cast<int>(element & 0xFF), static_cast<int>(element >> 8 & 0xFF),
                         static_cast<int>(element >> 16 & 0xFF)};
  const bool alpha = p.da != nullptr;
  auto channels = [&](auto f) {
    for (int c = 0; c < 3; ++c) p.d[c] = static_cast<uint8_t>(f(p.d[c], p.s[c], colour[c]));
  };
  if (op == 0) {
    // Copies all four bytes, while the channel operations below leave the target's fourth byte as
    // it was.
    std::memcpy(p.d, p.s, 4);
    if (alpha) *p.da = *p.sa;
  } else if (op < 64) {
    const int kind = op & 0x30;
    if (kind == 48) return;
    if (kind == 0) {
      const int v = op & 15;
      // v is the target's share in fifteenths: op 5 with d = 150 and s = 0 gives 50, and op 15
      // keeps the target's colour.
      channels([&](int d, int s, int) { return (d * v + s * (15 - v)) / 15; });
    } else if (kind == 16) {
      channels([](int, int s, int k) { return std::min(255, k + s); });
    } else {
      channels([](int, int s, int k) { return std::max(0, s - k); });
    }
    if (alpha) *p.da = *p.sa;
  } else if (op < 128) {
    // Operations 64 to 127 change the target's own colour and leave its alpha alone; kinds 0 and
    // 48 do nothing.
    const int kind = op & 0x30;
    if (kind == 16) channels([](int d, int, int k) { return std::min(255, k + d); });
    if (kind == 32) channels([](int d, int, int k) { return std::max(0, d - k); });
  } else if (op < 192) {
    channels([](int, int, int k) { return k; });
    if (!alpha) return;
    // Neither form can raise the target's alpha. Op 128 multiplies it by the source's, while op
    // 136 takes the smallest of both alphas and 17 * 8 = 136.
    if (op == 128)
      *p.da = static_cast<uint8_t>(*p.da * *p.sa >> 8);
    else
      *p.da = static_cast<uint8_t>(std::min<int>(*p.da, std::min<int>(*p.sa, 17 * (op & 15))));
  }
}

}  // namespace

Changed fuchidoriCopy(const Page& source, Page& target, const Page& tablePage, int32_t dx, int32_t dy,
                      std::span<const int32_t> elements) {
  // A table byte indexes elements directly and can be anything from 0 to 255, hence the demand for
  // 256 of them.
  if (source.bpp != 32 || target.bpp != 32 || tablePage.bpp != 8 || elements.size() < 256) return std::nullopt;
  // The table page is aligned with the source, not with the target. Limiting the rectangle to both
  // sizes keeps the table reads inside the page.
  const Rect src{0, 0, std::min(tablePage.width, source.width), std::min(tablePage.height, source.height)};
  auto area = clipCopy(source, src, target, dx, dy);
  if (!area) return std::nullopt;
  Page* sa = alphaOf(source);
  Page* ta = alphaOf(target);
  const bool withAlpha = sa && ta;
  rows::walk(source, target, *area, [&](int32_t i) {
    const int32_t sy = area->sy + i, dy2 = area->dy + i;
    const uint8_t* table = tablePage.row(sy) + area->sx;
    for (int32_t x = 0; x < area->width; ++x) {
      OutlinePixel p{at(target, area->dx + x, dy2), at(source, area->sx + x, sy),
                     withAlpha ? ta->row(dy2) + area->dx + x : nullptr,
                     withAlpha ? sa->row(sy) + area->sx + x : nullptr};
      applyOutline(p, static_cast<uint32_t>(elements[table[x]]));
    }
  });
  return area->target();
}

Changed makeMosaic(const Page& source, Rect src, Page& target, int32_t dx, int32_t dy, int32_t size,
                   ScriptRandom& random) {
  if (source.bpp != 32 || target.bpp != 32 || size < 1) return std::nullopt;
  src.width = std::max(src.width, 1);
  src.height = std::max(src.height, 1);
  auto area = clipCopy(source, src, target, dx, dy);
  if (!area) return std::nullopt;
  const int64_t left = area->dx, top = area->dy, right = left + area->width, bottom = top + area->height;
  const int64_t shiftX = area->sx - left, shiftY = area->sy - top;
  // Half the remainder goes before the first whole block, which centres the grid in the clipped
  // area: a height of 10 with size 4 starts at top - 3 and gives blocks of 1, 4, 4 and 1 rows. The
  // 64-bit positions keep by + size from overflowing for a huge size.
  for (int64_t by = top + area->height % size / 2 - size; by < bottom; by += size) {
    const int64_t y0 = std::max(by, top), y1 = std::min(by + size, bottom);
    // If the half remainder is 0, the first block ends at top. Skipping it also takes no random
    // numbers for it.
    if (y1 <= y0) continue;
    for (int64_t bx = left + area->width % size / 2 - size; bx < right; bx += size) {
      const int64_t x0 = std::max(bx, left), x1 = std::min(bx + size, right);
      if (x1 <= x0) continue;
      int sum[3] = {0, 0, 0};
      // Each visible block averages three random pixels and so takes six numbers, row before
      // column. Changing that count or order changes what later users of the same generator get.
      for (int n = 0; n < 3; ++n) {
        const int64_t row = random.next() % (y1 - y0), column = random.next() % (x1 - x0);
        const uint8_t* s = at(source, static_cast<int32_t>(x0 + column + shiftX), static_cast<int32_t>(y0 + row + shiftY));
        for (int c = 0; c < 3; ++c) sum[c] += s[c];
      }
      for (int64_t y = y0; y < y1; ++y) {
        uint8_t* d = at(target, static_cast<int32_t>(x0), static_cast<int32_t>(y));
        for (int64_t x = x0; x < x1; ++x, d += 4)
          for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(sum[c] / 3);
      }
    }
  }
  return area->target();
}

}  // namespace sorven::graphics
