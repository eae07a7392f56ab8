/*
 * Draws one page rectangle into another with zoom and rotation, and brings the target's alpha page
 * along. modifyCopy rejects unusable arguments, then takes one of three paths: a whole turn at
 * zoom 1 becomes a plain copyRect, a whole turn with other positive zooms goes to smoothZoom, and
 * the rest, mirrored copies included, is sampled in rotate. rotate writes while it reads, so
 * modifyCopy gives it a snapshot when source and target are one page.
 */
#include "graphics/draw_transform.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "graphics/draw_rows.h"
#include "graphics/scale_hq.h"

namespace sorven::graphics {

namespace {

void clearAlpha(Page& target, const Rect& area) {
  Page* ta = alphaOf(target);
  if (!ta) return;
  for (int32_t y = area.y; y < area.y + area.height; ++y) std::memset(ta->row(y) + area.x, 0, area.width);
}

// The thousandfold angle is taken as a 32-bit int; one beyond that range converts to the
// lowest int, which is no multiple of a turn.
bool wholeTurns(double angle) {
  // The cast drops fractions below a thousandth of a degree: 360.0004 becomes 360000 and still
  // counts as a whole turn.
  const double scaled = angle * 1000;
  if (!(std::fabs(scaled) < 2147483648.0)) return false;
  return static_cast<int32_t>(scaled) % 360000 == 0;
}

// The scaler may leave margins of the target untouched, but the alpha step covers the whole
// clipped target, so that whole rectangle is what changed.
Changed smoothZoom(const Page& source, const Rect& src, Page& target, const Rect& dst, double zx, double zy,
                   int workers) {
  auto area = clipToPage(target, dst);
  if (!area) return std::nullopt;
  auto drawn = HQGrpModifyCopy(source, src, target, dst, zx, zy, workers);
  if (!drawn) return std::nullopt;
  Page* sa = alphaOf(source);
  Page* ta = alphaOf(target);
  if (sa && ta)
    HQGrpModifyCopy(*sa, src, *ta, dst, zx, zy, workers);
  else
    clearAlpha(target, *area);
  return area;
}

// A copy of a page with its alpha page, for transforms that read and write one page.
struct Snapshot {
  // The cloned page points at `alpha` without owning it, so both must live until the drawing is
  // done.
  std::unique_ptr<Page> page, alpha;
};
Snapshot snapshotOf(const Page& page) {
  auto clone = [](const Page& p) {
    auto c = makePage(p.width, p.height, p.bpp, false);
    std::memcpy(c->bits.get(), p.bits.get(), p.byteSize());
    c->palette = p.palette;
    return c;
  };
  Snapshot s{clone(page), nullptr};
  if (Page* a = alphaOf(page)) {
    s.alpha = clone(*a);
    s.page->alpha = s.alpha.get();
  }
  return s;
}

Changed rotate(const Page& source, const Rect& src, Page& target, const Rect& dst, double angle, double zx,
               double zy) {
  const bool supported = (target.bpp == 32 && (source.bpp == 32 || source.bpp == 8)) ||
                         (target.bpp == 8 && source.bpp == 8);
  auto srcClip = clipToPage(source, src);
  auto dstClip = clipToPage(target, dst);
  if (!supported || !srcClip || !dstClip) return std::nullopt;
  // The angle is negated because the loop maps target pixels back to source pixels. At 90 degrees
  // and zoom 1, colY is -65536 and rowX is 65536: one step right in the target reads one source
  // row higher.
  const double theta = -angle * 3.1415926535 / 180;
  const double co = std::cos(theta) * 65536, si = std::sin(theta) * 65536;
  const auto colX = static_cast<int64_t>(co / zx), colY = static_cast<int64_t>(si / zy);
  const auto rowX = static_cast<int64_t>(-si / zx), rowY = static_cast<int64_t>(co / zy);
  // Centres come from the unclipped rectangles, so clipping at a page edge cuts the picture
  // without shifting it.
  const int64_t scx = int64_t{src.x} + src.width / 2, scy = int64_t{src.y} + src.height / 2;
  const int64_t dcx = int64_t{dst.x} + dst.width / 2, dcy = int64_t{dst.y} + dst.height / 2;
  const int64_t sx0 = srcClip->x, sx1 = sx0 + srcClip->width, sy0 = srcClip->y, sy1 = sy0 + srcClip->height;

  Page* sa = alphaOf(source);
  Page* ta = alphaOf(target);
  for (int32_t y = dstClip->y; y < dstClip->y + dstClip->height; ++y) {
    const int64_t u0 = dstClip->x - dcx, v = y - dcy;
    int64_t px = scx * 65536 + u0 * colX + v * rowX;
    int64_t py = scy * 65536 + u0 * colY + v * rowY;
    bool inRun = false;
    for (int32_t x = dstClip->x; x < dstClip->x + dstClip->width; ++x, px += colX, py += colY) {
      // The shift rounds down, so -0.5 (-32768) gives -1 and stays outside; division would give 0
      // and draw an extra edge pixel.
      const int64_t ix = px >> 16, iy = py >> 16;
      const bool inside = ix >= sx0 && ix < sx1 && iy >= sy0 && iy < sy1;
      if (!inside) {
        // A straight line crosses the source rectangle in a single run, so nothing more can follow
        // once it has left.
        if (inRun) break;
        continue;
      }
      inRun = true;
      const auto cx = static_cast<int32_t>(ix), cy = static_cast<int32_t>(iy);
      const uint8_t* s = rows::at(source, cx, cy);
      uint8_t* d = rows::at(target, x, y);
      if (target.bpp == 8)
        *d = *s;
      else if (source.bpp == 8)
        std::memcpy(d, &source.palette[*s], 4);
      else
        std::memcpy(d, s, 4);
      if (ta) ta->row(y)[x] = sa ? sa->row(cy)[cx] : 0;
    }
  }
  return dstClip;
}

}  // namespace

Changed modifyCopy(const Page& source, const Rect& src, Page& target, const Rect& dst, double angle, double zx,
                   double zy, int workers) {
  // NaN would pass the comparison below, so it has to be caught first.
  if (!std::isfinite(angle) || !std::isfinite(zx) || !std::isfinite(zy)) return std::nullopt;
  // The zooms are divisors in rotate; this limit keeps each step below 32768000 in 16.16, far from
  // overflowing 64 bits.
  if (std::fabs(zx) <= 0.002 || std::fabs(zy) <= 0.002) return std::nullopt;
  if (source.bpp == 32 && target.bpp == 8) return std::nullopt;
  if (wholeTurns(angle)) {
    if (zx == 1 && zy == 1) {
      // Only the centre of dst matters here, and a larger src is not cut to it. With widths 10 and
      // 7 the offset is (3 + 1) / 2 = 2.
      const int32_t dx = static_cast<int32_t>(int64_t{dst.x} + (int64_t{dst.width} - src.width + 1) / 2);
      const int32_t dy = static_cast<int32_t>(int64_t{dst.y} + (int64_t{dst.height} - src.height + 1) / 2);
      auto drawn = copyRect(source, src, target, dx, dy);
      if (drawn && !alphaOf(source)) clearAlpha(target, *drawn);
      return drawn;
    }
    if (zx > 0 && zy > 0) return smoothZoom(source, src, target, dst, zx, zy, workers);
  }
  // Rotated reads can land on any row, so no walking order would protect pixels not yet read.
  if (&source == &target) {
    Snapshot copy = snapshotOf(source);
    return rotate(*copy.page, src, target, dst, angle, zx, zy);
  }
  return rotate(source, src, target, dst, angle, zx, zy);
}

}  // namespace sorven::graphics
