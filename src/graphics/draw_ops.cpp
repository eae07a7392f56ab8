/*
 * Draws rectangles of one page onto another as copies, blends, alpha composites, swaps or
 * nearest-pixel scalings, and fills through a mask. Operations clip before they touch pixels, then
 * work row by row, and return the changed area, or nothing if the area is empty or the depths do
 * not suit. In the blends and composites, alpha and the strength t both say how much of the target
 * remains: 0 draws the source fully, 255 leaves the target. The internal helpers trust the area
 * they are given, so it must be clipped beforehand.
 */
#include "graphics/draw_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/blend_kernels.h"
#include "graphics/draw_rows.h"

namespace sorven::graphics {

using rows::at;

// An alpha page counts only if it is 8-bit, has bits and matches the page's size exactly. Callers
// rely on this when they use an area clipped against the page on its alpha page without clipping
// again.
Page* alphaOf(const Page& page) {
  Page* a = page.alpha;
  if (a && a->bpp == 8 && a->width == page.width && a->height == page.height && a->bits) return a;
  return nullptr;
}

// Swaps the first and third bytes and clears the top one: 0x123456 becomes 0x563412. The swap is
// its own inverse, so colourOfPixel can reuse it.
uint32_t pixelOfColour(int32_t colour) {
  auto c = static_cast<uint32_t>(colour);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

int32_t colourOfPixel(uint32_t pixel) { return static_cast<int32_t>(pixelOfColour(static_cast<int32_t>(pixel & 0xFFFFFF))); }

namespace {

int clampT(int t) { return std::clamp(t, 0, 255); }

const uint8_t* paletteBytes(const Page& page, uint8_t index) {
  return reinterpret_cast<const uint8_t*>(&page.palette[index]);
}

void fillAlpha(Page& alpha, const Rect& r, uint8_t value) {
  for (int32_t y = r.y; y < r.y + r.height; ++y) std::memset(alpha.row(y) + r.x, value, r.width);
}

}  // namespace

// Handles pairs of 8 and 32 bits in either direction; other depths leave the target as it is.
void plainCopy(const Page& source, const CopyArea& a, Page& target) {
  const size_t w = a.width;
  rows::walk(source, target, a, [&](int32_t i) {
    const uint8_t* s = at(source, a.sx, a.sy + i);
    uint8_t* d = at(target, a.dx, a.dy + i);
    if (source.bpp == target.bpp && (source.bpp == 32 || source.bpp == 8)) {
      // Within one page the two spans of a row can overlap, which memcpy does not allow.
      std::memmove(d, s, w * rows::bytesPerPixel(source));
    } else if (source.bpp == 8 && target.bpp == 32) {
      for (size_t x = 0; x < w; ++x) std::memcpy(d + 4 * x, paletteBytes(source, s[x]), 3);
    } else if (source.bpp == 32 && target.bpp == 8) {
      for (size_t x = 0; x < w; ++x) d[x] = s[4 * x + 2];
    }
  });
}

void uniformBlend(const Page& source, const CopyArea& a, Page& target, int t) {
  t = clampT(t);
  const size_t w = a.width;
  const auto& k = blend::kernels();
  rows::SourceRow sourceRow(source, target, w * rows::bytesPerPixel(source));
  rows::walk(source, target, a, [&](int32_t i) {
    uint8_t* d = at(target, a.dx, a.dy + i);
    if (source.bpp == target.bpp && (source.bpp == 32 || source.bpp == 8)) {
      size_t bytes = w * rows::bytesPerPixel(source);
      k.mixBytes(d, sourceRow.get(at(source, a.sx, a.sy + i), bytes), d, bytes, t);
    } else if (source.bpp == 8 && target.bpp == 32) {
      const uint8_t* s = at(source, a.sx, a.sy + i);
      for (size_t x = 0; x < w; ++x) {
        const uint8_t* p = paletteBytes(source, s[x]);
        // The weights t + 1 and 256 - t make both ends exact: t = 0 gives p and t = 255 keeps d.
        // They add up to 257, yet the sum of the two shifted products still fits a byte.
        for (int c = 0; c < 3; ++c)
          d[4 * x + c] = static_cast<uint8_t>((d[4 * x + c] * (t + 1) >> 8) + (p[c] * (256 - t) >> 8));
      }
    }
  });
}

namespace {

// The composite from an 8-bit source; k = 0 stands for a copy of the whole table entry.
void compositeFromPalette(const Page& source, const uint8_t* s, const uint8_t* alpha, uint8_t* d, size_t w, int t) {
  for (size_t x = 0; x < w; ++x) {
    int a = alpha[x];
    int k;
    // k weighs the target and 257 - k the source. Alphas near the ends are snapped: here 254 and
    // 255 skip the pixel, 0 and 1 copy it. For a = 100, p = 200 and d = 0, k is 101 and the result
    // is 200 * 156 >> 8 = 121.
    if (t == 0) {
      if (a >= 254) continue;
      k = a <= 1 ? 0 : a + 1;
    } else {
      // The strength is added to the alpha, so a = 200 with t = 60 gives 261 and the pixel is
      // skipped.
      k = a + t + 1;
      if (k >= 255) continue;
      if (k <= 2) k = 0;
    }
    const uint8_t* p = paletteBytes(source, s[x]);
    if (k == 0) {
      std::memcpy(d + 4 * x, p, 4);
      continue;
    }
    for (int c = 0; c < 3; ++c) d[4 * x + c] = static_cast<uint8_t>((p[c] * (257 - k) + d[4 * x + c] * k) >> 8);
  }
}

}  // namespace

// sourceAlpha is read at source coordinates, so it must cover the source side of the area;
// alphaTabledCopy passes a mapped page here. A t of 255 or more draws nothing, and a negative one
// counts as 0.
void alphaComposite(const Page& source, const Page& sourceAlpha, const CopyArea& a, Page& target, int t) {
  if (target.bpp != 32 || t >= 255) return;
  if (source.bpp != 32 && source.bpp != 8) return;
  t = std::max(t, 0);
  const size_t w = a.width;
  const auto& k = blend::kernels();
  Page* targetAlpha = alphaOf(target);
  rows::SourceRow sourceRow(source, target, w * 4);
  rows::SourceRow alphaRow(sourceAlpha, targetAlpha ? *targetAlpha : target, w);
  rows::walk(source, target, a, [&](int32_t i) {
    const uint8_t* alpha = sourceAlpha.row(a.sy + i) + a.sx;
    uint8_t* d = at(target, a.dx, a.dy + i);
    if (source.bpp == 32) {
      auto* s = reinterpret_cast<const uint32_t*>(sourceRow.get(at(source, a.sx, a.sy + i), w * 4));
      k.alphaComposite(reinterpret_cast<uint32_t*>(d), s, alpha, w, t);
    } else {
      compositeFromPalette(source, at(source, a.sx, a.sy + i), alpha, d, w, t);
    }
    // Comes after the composite because sourceAlpha and targetAlpha can be the same page, and
    // changing the row first would alter the alpha that the composite reads.
    if (targetAlpha) k.scaleAlpha(targetAlpha->row(a.dy + i) + a.dx, alphaRow.get(alpha, w), w);
  });
}

Changed compose(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy, int t) {
  auto area = clipCopy(source, src, target, dx, dy);
  if (!area) return std::nullopt;
  t = clampT(t);
  const auto& k = blend::kernels();
  const int mode = source.draw_mode;
  // These modes need 32 bits on both sides and do not use the alpha pages.
  if (mode == 1 || mode == 3 || mode == 4) {
    if (source.bpp != 32 || target.bpp != 32) return std::nullopt;
    // Modes 1 and 4 skip the work at full strength but still report the area; mode 3 goes on to
    // its kernel.
    if (t == 255 && mode != 3) return area->target();
    rows::SourceRow sourceRow(source, target, area->width * 4);
    rows::walk(source, target, *area, [&](int32_t i) {
      uint8_t* d = at(target, area->dx, area->dy + i);
      const uint8_t* s = sourceRow.get(at(source, area->sx, area->sy + i), area->width * 4);
      if (mode == 1) k.additive(d, s, area->width * 4, t);
      if (mode == 3)
        k.multiply(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), area->width, t);
      if (mode == 4) k.lighten(d, s, area->width * 4, t);
    });
    return area->target();
  }
  Page* sourceAlpha = alphaOf(source);
  Page* targetAlpha = alphaOf(target);
  if (sourceAlpha) {
    alphaComposite(source, *sourceAlpha, *area, target, t);
  } else if (t == 0) {
    plainCopy(source, *area, target);
    // A full copy hides the old target completely, so its alpha becomes 0, which is opaque.
    if (targetAlpha) fillAlpha(*targetAlpha, area->target(), 0);
  } else {
    uniformBlend(source, *area, target, t);
    if (targetAlpha)
      for (int32_t y = area->dy; y < area->dy + area->height; ++y) {
        // The source counts as opaque, so the target's alpha shrinks with t: 200 at t = 128
        // becomes 100.
        uint8_t* row = targetAlpha->row(y) + area->dx;
        for (int32_t x = 0; x < area->width; ++x) row[x] = static_cast<uint8_t>(row[x] * t >> 8);
      }
  }
  return area->target();
}

Changed maskedFill(Page& target, int32_t dx, int32_t dy, const MaskView& mask, int32_t colour) {
  if (target.bpp != 32) return std::nullopt;
  auto area = clipCopy(mask.width, mask.height, {0, 0, mask.width, mask.height}, target.width, target.height, dx, dy);
  if (!area) return std::nullopt;
  const auto& k = blend::kernels();
  const uint32_t pixel = pixelOfColour(colour);
  Page* targetAlpha = alphaOf(target);
  for (int32_t i = 0; i < area->height; ++i) {
    // The row is widened first so that the offset is not computed in 32-bit int.
    const uint8_t* m = mask.bits + static_cast<size_t>(area->sy + i) * mask.stride + area->sx;
    k.maskedFill(reinterpret_cast<uint32_t*>(at(target, area->dx, area->dy + i)), m, area->width, pixel);
    if (targetAlpha) k.scaleAlpha(targetAlpha->row(area->dy + i) + area->dx, m, area->width);
  }
  return area->target();
}

// ---- Copies ----

namespace {

// The copy family carries transparency along: the same rectangle between the alpha pages.
void copyAlphaPages(const Page& source, const CopyArea& area, Page& target) {
  Page* sa = alphaOf(source);
  Page* ta = alphaOf(target);
  // If either page lacks a usable alpha page, the target's alpha stays as it was.
  if (sa && ta) plainCopy(*sa, area, *ta);
}

}  // namespace

Changed copyRect(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy) {
  auto area = clipCopy(source, src, target, dx, dy);
  if (!area) return std::nullopt;
  plainCopy(source, *area, target);
  copyAlphaPages(source, *area, target);
  return area->target();
}

// Does not look at draw_mode, unlike compose, and passes t on unclamped because both helpers limit
// it. Without a source alpha page the target's alpha is left unchanged.
Changed extCopy(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy, int t) {
  auto area = clipCopy(source, src, target, dx, dy);
  if (!area) return std::nullopt;
  if (Page* sa = alphaOf(source))
    alphaComposite(source, *sa, *area, target, t);
  else
    uniformBlend(source, *area, target, t);
  return area->target();
}

namespace {

// op gets the target value first and the source value second. The alpha rectangle is copied, not
// combined.
template <class Op>
Changed combine8(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy, Op op) {
  if (source.bpp != 8 || target.bpp != 8) return std::nullopt;
  auto area = clipCopy(source, src, target, dx, dy);
  if (!area) return std::nullopt;
  rows::SourceRow sourceRow(source, target, area->width);
  rows::walk(source, target, *area, [&](int32_t i) {
    const uint8_t* s = sourceRow.get(at(source, area->sx, area->sy + i), area->width);
    uint8_t* d = at(target, area->dx, area->dy + i);
    for (int32_t x = 0; x < area->width; ++x) d[x] = static_cast<uint8_t>(op(d[x], s[x]));
  });
  copyAlphaPages(source, *area, target);
  return area->target();
}

}  // namespace

Changed mulCopy(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy) {
  // s = 255 keeps d and s = 0 clears it; d = 200 with s = 127 gives 100.
  return combine8(source, src, target, dx, dy, [](int d, int s) { return d * (s + 1) >> 8; });
}

Changed revMulCopy(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy) {
  // Multiplies the inverted values: s = 0 keeps d, s = 255 gives 255, and d = 100 with s = 128
  // gives 255 - 77 = 178.
  return combine8(source, src, target, dx, dy, [](int d, int s) { return 255 - ((255 - d) * (256 - s) >> 8); });
}

namespace {

void swapArea(Page& source, const CopyArea& a, Page& target) {
  const size_t bytes = static_cast<size_t>(a.width) * rows::bytesPerPixel(source);
  std::vector<uint8_t> buffer(bytes);
  rows::walk(source, target, a, [&](int32_t i) {
    uint8_t* s = at(source, a.sx, a.sy + i);
    uint8_t* d = at(target, a.dx, a.dy + i);
    // The target row must be saved first, since the next move overwrites it.
    std::memcpy(buffer.data(), d, bytes);
    std::memmove(d, s, bytes);
    std::memmove(s, buffer.data(), bytes);
  });
}

}  // namespace

// Both pages change, so the result carries both rectangles. The depths must match because swapArea
// takes its byte count from the source alone.
std::optional<CopyArea> swapRects(Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy) {
  if (source.bpp != target.bpp || (source.bpp != 8 && source.bpp != 32)) return std::nullopt;
  auto area = clipCopy(source, src, target, dx, dy);
  if (!area) return std::nullopt;
  swapArea(source, *area, target);
  Page* sa = alphaOf(source);
  Page* ta = alphaOf(target);
  if (sa && ta) swapArea(*sa, *area, *ta);
  return area;
}

// ---- Nearest-pixel scaling ----

namespace {

struct ScaledAxis {
  int64_t s, sl, d, dl;
};

// Cuts one side's span to [0, limit) and corrects the other proportionally.
void cutProportionally(int64_t& pos, int64_t& len, int64_t limit, int64_t& otherPos, int64_t& otherLen) {
  // pos = -10 and len = 40 against otherPos = 0 and otherLen = 80 end as 0 and 30 against 20 and
  // 60. Both corrections use the old len, so it is changed last. A cut longer than the span leaves
  // a negative length, which modCopy rejects.
  if (pos < 0 && len > 0) {
    int64_t cut = -pos;
    otherPos += cut * otherLen / len;
    otherLen = otherLen * (len - cut) / len;
    len -= cut;
    pos = 0;
  }
  // Cutting the far end changes only the lengths. The len > 0 test prevents a division by zero
  // when an earlier cut has used up the span.
  if (pos + len > limit && len > 0) {
    int64_t kept = limit - pos;
    otherLen = otherLen * kept / len;
    len = kept;
  }
}

// Source index for every destination index, by the error accumulator.
std::vector<int32_t> resampleMap(int64_t s, int64_t sl, int64_t dl) {
  std::vector<int32_t> map(dl);
  // Two source pixels onto four give 0, 0, 1, 1; equal lengths map one to one.
  if (dl >= sl) {  // enlarging: walk the destination, repeat source pixels
    // Beyond 2x the accumulator steps past the last pixel before the end; hold the last one.
    int64_t acc = dl / 2, j = 0;
    for (int64_t i = 0; i < dl; ++i) {
      map[i] = static_cast<int32_t>(s + std::min(j, sl - 1));
      acc -= sl;
      if (acc < 0) {
        ++j;
        acc += dl;
      }
    }
  } else {  // shrinking: walk the source, take a sample whenever the accumulator runs out
    // Four source pixels onto two give 1, 3. For positive lengths the loop takes exactly dl
    // samples, so no map entry is left unset.
    int64_t acc = sl / 2, i = 0;
    for (int64_t j = 0; j < sl && i < dl; ++j) {
      acc -= dl;
      if (acc < 0) {
        map[i++] = static_cast<int32_t>(s + j);
        acc += sl;
      }
    }
  }
  return map;
}

void scaledCopy(const Page& source, Page& target, const std::vector<int32_t>& xs, const std::vector<int32_t>& ys,
                int32_t dx, int32_t dy) {
  // The pixel size comes from the source, so both pages must have the same depth.
  const int bpp = rows::bytesPerPixel(source);
  std::vector<uint8_t> row(xs.size() * bpp);
  for (size_t i = 0; i < ys.size(); ++i) {
    const uint8_t* s = source.row(ys[i]);
    if (bpp == 4) {
      auto* out = reinterpret_cast<uint32_t*>(row.data());
      for (size_t x = 0; x < xs.size(); ++x) std::memcpy(out + x, s + 4 * static_cast<size_t>(xs[x]), 4);
    } else {
      for (size_t x = 0; x < xs.size(); ++x) row[x] = s[xs[x]];
    }
    std::memcpy(at(target, dx, dy + static_cast<int32_t>(i)), row.data(), row.size());
  }
}

}  // namespace

Changed modCopy(const Page& source, const Rect& src, Page& target, const Rect& dst) {
  if (source.bpp != target.bpp || (source.bpp != 8 && source.bpp != 32)) return std::nullopt;
  ScaledAxis h{src.x, src.width, dst.x, dst.width}, v{src.y, src.height, dst.y, dst.height};
  if (h.sl <= 0 || h.dl <= 0 || v.sl <= 0 || v.dl <= 0) return std::nullopt;
  // Each axis is cut at the source edges first and then at the target edges, where the second cut
  // corrects the source span again.
  cutProportionally(h.s, h.sl, source.width, h.d, h.dl);
  cutProportionally(h.d, h.dl, target.width, h.s, h.sl);
  cutProportionally(v.s, v.sl, source.height, v.d, v.dl);
  cutProportionally(v.d, v.dl, target.height, v.s, v.sl);
  // The proportional corrections can round a corner back outside; keep every index inside.
  if (h.s < 0 || h.d < 0 || v.s < 0 || v.d < 0) return std::nullopt;
  h.sl = std::min(h.sl, source.width - h.s);
  v.sl = std::min(v.sl, source.height - v.s);
  h.dl = std::min(h.dl, target.width - h.d);
  v.dl = std::min(v.dl, target.height - v.d);
  // The cuts may have used up a span or rounded it to zero, as 1 * 30 / 40 does, and resampleMap
  // needs positive lengths.
  if (h.sl <= 0 || h.dl <= 0 || v.sl <= 0 || v.dl <= 0) return std::nullopt;
  auto xs = resampleMap(h.s, h.sl, h.dl);
  auto ys = resampleMap(v.s, v.sl, v.dl);
  const auto dx = static_cast<int32_t>(h.d), dy = static_cast<int32_t>(v.d);
  // Through a row buffer, so a scaled copy within one page reads each source row whole.
  scaledCopy(source, target, xs, ys, dx, dy);
  Page* sa = alphaOf(source);
  Page* ta = alphaOf(target);
  // alphaOf guarantees equal sizes, so the same index maps fit the alpha pages.
  if (sa && ta) scaledCopy(*sa, *ta, xs, ys, dx, dy);
  return Rect{dx, dy, static_cast<int32_t>(h.dl), static_cast<int32_t>(v.dl)};
}

}  // namespace sorven::graphics
