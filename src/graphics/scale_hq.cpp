/*
 * Resamples a rectangle of one page into another by mixing neighbouring pixels, first along rows
 * and then between rows. HQGrpModifyCopy checks the formats and factors, clips both rectangles,
 * and builds a fixed-point map and a range of drawable targets for each axis. These go into a Job
 * that runWorkers splits into bands of rows. scaleRows handles a band with its own row buffers, so
 * bands share only data they read and write separate target rows.
 */
#include "graphics/scale_hq.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "graphics/blend_kernels.h"

namespace sorven::graphics {

namespace {

constexpr int64_t kOne = 16384;  // 1.0 in 14-bit fixed point

// Target position -> source position along one axis; positions grow with the target index.
struct AxisMap {
  int64_t origin, step;  // position(i) = origin + i * step
  int64_t at(int64_t i) const { return origin + i * step; }
};

// Matches pixel centres, hence the two half-pixel terms. Enlarging 4 pixels to 8 with step 8192
// gives origin 32768 - 32768 + 4096 - 8192 = -4096, so target 0 lies at source position -0.25 and
// target 1 at 0.25.
AxisMap axisMap(int32_t srcCorner, int32_t srcSize, int32_t dstCorner, int32_t dstSize, int64_t step) {
  const int64_t srcCentre = int64_t{srcCorner} + srcSize / 2, dstCentre = int64_t{dstCorner} + dstSize / 2;
  return {srcCentre * kOne - dstCentre * step + step / 2 - kOne / 2, step};
}

struct Range {
  int64_t first = 0, end = 0;  // [first, end)
  bool empty() const { return end <= first; }
};

// Target indices within [lo, hi) whose position lies inside [srcLo, srcHi - 1) so that the
// next source pixel is still inside.
Range validTargets(const AxisMap& map, int64_t lo, int64_t hi, int64_t srcLo, int64_t srcHi) {
  // Positions never decrease with the index, so the accepted targets form one run and two scans
  // find it. In the 4 to 8 example targets 1 to 6 remain: 0 falls before the source, and 7 at 3.25
  // would need a source pixel 4.
  auto inside = [&](int64_t i) {
    int64_t p = map.at(i);
    return p >= srcLo * kOne && (p >> 14) < srcHi - 1;
  };
  Range r{lo, lo};
  while (r.first < hi && !inside(r.first)) ++r.first;
  r.end = r.first;
  while (r.end < hi && inside(r.end)) ++r.end;
  return r;
}

// Shared by reference between the workers and not changed while they run.
struct Job {
  const Page* source;
  Page* target;
  int bpp;  // bytes per pixel
  AxisMap xs, ys;
  Range cols, rows;
};

// Resamples one source row horizontally into `out` (cols.end - cols.first pixels).
void resampleRow(const Job& job, int64_t sourceRow, uint8_t* out) {
  const uint8_t* row = job.source->row(static_cast<int32_t>(sourceRow));
  const int bpp = job.bpp;
  if (bpp == 4) {
    blend::kernels().resample32(reinterpret_cast<uint32_t*>(out), row, job.xs.at(job.cols.first), job.xs.step,
                                static_cast<size_t>(job.cols.end - job.cols.first));
    return;
  }
  for (int64_t x = job.cols.first; x < job.cols.end; ++x, out += bpp) {
    const int64_t p = job.xs.at(x);
    // The low 14 bits are the share of the right pixel: with 100 and 200 and f = 4096 the result
    // is 125. validTargets has ensured that the right pixel exists.
    const int f = static_cast<int>(p & (kOne - 1));
    const uint8_t* left = row + (p >> 14) * bpp;
    const uint8_t* right = left + bpp;
    for (int c = 0; c < bpp; ++c) out[c] = static_cast<uint8_t>((left[c] * (kOne - f) + right[c] * f) >> 14);
  }
}

void scaleRows(const Job& job, int64_t firstRow, int64_t endRow) {
  const auto& kernels = blend::kernels();
  const size_t width = static_cast<size_t>(job.cols.end - job.cols.first);
  const size_t bytes = width * job.bpp;
  // With a step of exactly one pixel the half-pixel terms cancel and each column falls on a whole
  // source pixel. Horizontal resampling would change nothing, so source rows are mixed directly.
  const bool direct = job.xs.step == kOne;
  const int64_t firstColumn = job.xs.at(job.cols.first) >> 14;
  // Two resampled rows; the lower one becomes the upper one of the next target row.
  std::vector<uint8_t> upper(direct ? 0 : width * 4 + 256), lower(upper.size());
  // -1 matches no source row, as valid positions are not negative, so the first target row fills
  // both buffers.
  int64_t upperRow = -1, lowerRow = -1;
  for (int64_t y = firstRow; y < endRow; ++y) {
    const int64_t p = job.ys.at(y);
    const int64_t r = p >> 14;
    // The top 8 of the 14 fraction bits become the vertical weight: p = 20480 is row 1 with
    // fraction 4096, so w = 64.
    const int w = static_cast<int>((p >> 6) & 255);
    uint8_t* out = job.target->row(static_cast<int32_t>(y)) + job.cols.first * job.bpp;
    if (direct) {
      const uint8_t* a = job.source->row(static_cast<int32_t>(r)) + firstColumn * job.bpp;
      const uint8_t* b = job.source->row(static_cast<int32_t>(r + 1)) + firstColumn * job.bpp;
      kernels.mixBytes(out, a, b, bytes, w);
      continue;
    }
    if (upperRow != r) {
      // When enlarging, several target rows often share r and resample nothing. When r advances by
      // one, the old lower row is swapped up and only r + 1 is computed. A larger jump recomputes
      // both.
      if (lowerRow == r) {
        std::swap(upper, lower);
        std::swap(upperRow, lowerRow);
      } else {
        resampleRow(job, r, upper.data());
        upperRow = r;
      }
    }
    if (lowerRow != r + 1) {
      resampleRow(job, r + 1, lower.data());
      lowerRow = r + 1;
    }
    kernels.mixBytes(out, upper.data(), lower.data(), bytes, w);
  }
}

void runWorkers(const Job& job, int workers) {
  const int64_t count = job.rows.end - job.rows.first;
  if (workers <= 1 || count < 2) {
    scaleRows(job, job.rows.first, job.rows.end);
    return;
  }
  const int64_t share = count / workers;
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i) {
    int64_t first = job.rows.first + i * share;
    // The last worker takes the remainder: 10 rows for 4 workers are split 2, 2, 2 and 4. With
    // fewer rows than workers the share is 0, the others are skipped and the last one does
    // everything.
    int64_t end = i == workers - 1 ? job.rows.end : first + share;
    if (end <= first) continue;
    try {
      threads.emplace_back(scaleRows, std::cref(job), first, end);
    } catch (const std::system_error&) {
      scaleRows(job, first, end);  // no thread to be had: these rows on the calling thread
    }
  }
  // The threads hold a reference to `job`, which lives in the caller, so they must finish before
  // this returns.
  for (auto& t : threads) t.join();
}

}  // namespace

int scalerWorkers() {
  static const int workers = [] {
    // The count may be 0 when it is unknown, which ends up as one worker. The static keeps the
    // first answer for later calls.
    unsigned n = std::thread::hardware_concurrency();
    return n > 7 ? 8 : n > 3 ? 4 : n > 1 ? 2 : 1;
  }();
  return workers;
}

std::optional<Rect> HQGrpModifyCopy(const Page& source, const Rect& src, Page& target, const Rect& dst, double sx,
                                    double sy, int workers) {
  const bool sameDepth = source.bpp == target.bpp && (source.bpp == 32 || source.bpp == 8);
  if (!sameDepth) {
    std::fputs("HQGrpModifyCopy NotSupportFormat\n", stderr);
    return std::nullopt;
  }
  // Written as a negated comparison so that NaN is rejected too.
  if (!(sx > 0 && sy > 0) || !std::isfinite(sx) || !std::isfinite(sy)) return std::nullopt;
  // Source distance per target pixel, the inverse of the zoom: a factor of 1.25 gives 13107 once
  // cut to an integer.
  const double fx = kOne / sx, fy = kOne / sy;
  if (fx > 1e9 || fy > 1e9) return std::nullopt;  // a zoom this small maps nothing onto the target
  auto srcClip = clipToPage(source, src);
  auto dstClip = clipToPage(target, dst);
  if (!srcClip || !dstClip) return std::nullopt;

  // Reading and writing one page at once would depend on the row order: scale from a copy.
  std::unique_ptr<Page> snapshot;
  const Page* from = &source;
  if (&source == &target) {
    snapshot = makePage(source.width, source.height, source.bpp, false);
    std::memcpy(snapshot->bits.get(), source.bits.get(), source.byteSize());
    from = snapshot.get();
  }

  // Centres are those of the clipped rectangles.
  Job job{from, &target, source.bpp / 8,
          axisMap(srcClip->x, srcClip->width, dstClip->x, dstClip->width, static_cast<int64_t>(fx)),
          axisMap(srcClip->y, srcClip->height, dstClip->y, dstClip->height, static_cast<int64_t>(fy)), {}, {}};
  job.cols = validTargets(job.xs, dstClip->x, int64_t{dstClip->x} + dstClip->width, srcClip->x,
                          int64_t{srcClip->x} + srcClip->width);
  job.rows = validTargets(job.ys, dstClip->y, int64_t{dstClip->y} + dstClip->height, srcClip->y,
                          int64_t{srcClip->y} + srcClip->height);
  if (job.cols.empty() || job.rows.empty()) return std::nullopt;

  // The clipped height decides, so small copies avoid the cost of starting threads.
  if (workers <= 0) workers = srcClip->height >= 100 ? scalerWorkers() : 1;
  runWorkers(job, workers);
  // This can be smaller than the clipped target, since targets without a full pair of source
  // pixels are left undrawn.
  return Rect{static_cast<int32_t>(job.cols.first), static_cast<int32_t>(job.rows.first),
              static_cast<int32_t>(job.cols.end - job.cols.first), static_cast<int32_t>(job.rows.end - job.rows.first)};
}

}  // namespace sorven::graphics
