/*
 * Works out where a picture of a given screen size lies in a window or on a display, and maintains
 * the scaled 32-bit page painted there. The free geometry functions keep no state, so one result
 * can be passed on to the next, as from fullScreenGeometry to fittedInto or zoomedAbout.
 * Presentation::setGeometry stores the result, makes or drops the scaled page and marks the whole
 * grid. refresh then redraws the marked cells from the front page, and picture pairs the page to
 * paint with its rectangle. refresh has no effect until setGeometry has made a scaled page.
 */
#include "graphics/presentation.h"

#include <algorithm>
#include <cmath>

#include "graphics/scale_hq.h"

namespace sorven::graphics {
namespace {

// The picture of `screen` at scale (sx, sy), centred in `area`.
OutputGeometry centred(Size area, Size screen, double sx, double sy) {
  // Sizes are cut to whole pixels before centring. A picture larger than the area gets a negative
  // corner, so it is cropped equally on both sides.
  OutputGeometry g;
  g.width = static_cast<int32_t>(screen.width * sx);
  g.height = static_cast<int32_t>(screen.height * sy);
  g.x = (area.width - g.width) / 2;
  g.y = (area.height - g.height) / 2;
  g.sx = sx, g.sy = sy;
  return g;
}

OutputGeometry fitted(Size area, Size screen) {
  // The smaller ratio keeps the whole picture visible: 1024 x 576 in 1280 x 1024 gives min(1.25,
  // 1.77), so 1280 x 720 at (0, 152). Callers must rule out an empty screen size first because of
  // the divisions.
  double s = std::min(static_cast<double>(area.width) / screen.width, static_cast<double>(area.height) / screen.height);
  return centred(area, screen, s, s);
}

bool atLeast(Size mode, Size required) { return mode.width >= required.width && mode.height >= required.height; }

// Preferences 1 and 2 fall back to the other wide class and then to class 0, while preference 0
// accepts class 0 alone.
std::vector<int> classOrder(int preference) {
  if (preference == 1) return {1, 2, 0};
  if (preference == 2) return {2, 1, 0};
  return {0};
}

// The smallest mode of at least `required` in the first class of the order that has one.
std::optional<Size> smallestAtLeast(const std::vector<Size>& modes, Size required, const std::vector<int>& order) {
  for (int wanted : order) {
    std::optional<Size> choice;
    for (Size mode : modes) {
      if (aspectClass(mode) != wanted || !atLeast(mode, required)) continue;
      // A mode replaces the choice only when neither side is larger, so with 1280 x 800 chosen,
      // 1366 x 768 does not displace it. Between such modes the platform's order decides.
      if (!choice || (mode.width <= choice->width && mode.height <= choice->height)) choice = mode;
    }
    if (choice) return choice;
  }
  return std::nullopt;
}

// Unlike the smallest search, this pools the classes: `order` serves only as a set of accepted
// classes, and its sequence has no influence.
std::optional<Size> largestAtLeast(const std::vector<Size>& modes, Size required, const std::vector<int>& order) {
  std::optional<Size> choice;
  for (Size mode : modes) {
    if (std::find(order.begin(), order.end(), aspectClass(mode)) == order.end() || !atLeast(mode, required)) continue;
    if (!choice || (mode.width >= choice->width && mode.height >= choice->height)) choice = mode;
  }
  return choice;
}

}  // namespace

OutputGeometry windowGeometry(Size client, Size screen, WindowSizing sizing, bool accelerated) {
  if (screen.width < 1 || screen.height < 1) return {};
  if (accelerated || sizing != WindowSizing::Half) return fitted(client, screen);
  // One short side is enough to halve both: a 1024 x 576 screen in a 1000 x 700 client becomes 512
  // x 288 at (244, 206). The factor is 0.5 or 1 and nothing between, which lets refresh use
  // halveInto.
  double s = client.width < screen.width || client.height < screen.height ? 0.5 : 1.0;
  OutputGeometry g = centred(client, screen, s, s);
  g.half = s != 1.0;
  return g;
}

OutputGeometry fullScreenGeometry(Size display, Size screen, int placement, bool accelerated,
                                  const OutputGeometry& current) {
  if (screen.width < 1 || screen.height < 1) return {};
  // Only the width is compared here, so in the unscaled placement a picture taller than the
  // display keeps its size and gets a negative y.
  if (accelerated || placement == 1 || display.width < screen.width) return fitted(display, screen);
  double fullHeight = static_cast<double>(display.height) / screen.height;
  switch (placement) {
    case 0: return centred(display, screen, 1, 1);
    case 2: return centred(display, screen, 1, screen.width == 1024 ? 1.3 : 1.2);
    case 3: return centred(display, screen, 1, fullHeight);
    case 4: {
      OutputGeometry g = centred(display, screen, 1.05, fullHeight);
      g.x = 0;
      return g;
    }
    default: return current;
  }
}

OutputGeometry fittedInto(const OutputGeometry& g, Size display, Size monitor) {
  if (display.width < 1 || display.height < 1 || display == monitor) return g;
  // The display is treated as a virtual rectangle scaled into the monitor, and the picture keeps
  // its place inside it. For 1024 x 768 on 1920 x 1080, f is 1.40625, so a 1024 x 576 picture at
  // (0, 96) becomes 1440 x 810 at (240, 135).
  double f = std::min(static_cast<double>(monitor.width) / display.width,
                      static_cast<double>(monitor.height) / display.height);
  OutputGeometry out = g;
  out.width = static_cast<int32_t>(g.width * f);
  out.height = static_cast<int32_t>(g.height * f);
  out.x = (monitor.width - static_cast<int32_t>(display.width * f)) / 2 + static_cast<int32_t>(g.x * f);
  out.y = (monitor.height - static_cast<int32_t>(display.height * f)) / 2 + static_cast<int32_t>(g.y * f);
  out.sx = g.sx * f, out.sy = g.sy * f;
  // After another factor the scale is no longer tied to 2:1, so refresh has to take the general
  // scaler.
  out.half = false;
  return out;
}

OutputGeometry zoomedAbout(const OutputGeometry& g, double z) {
  if (z == 1) return g;
  OutputGeometry out = g;
  // The centre is taken from the old rectangle before the size changes: 1024 x 576 at (0, 0)
  // zoomed by 1.5 becomes 1536 x 864 at (-256, -144).
  int32_t cx = g.x + g.width / 2, cy = g.y + g.height / 2;
  out.width = static_cast<int32_t>(g.width * z), out.height = static_cast<int32_t>(g.height * z);
  out.x = cx - out.width / 2, out.y = cy - out.height / 2;
  out.sx = g.sx * z, out.sy = g.sy * z;
  out.half = false;
  return out;
}

Size snappedWindowSize(Size requested, Size defaultSize) {
  // Both sides must be in range to snap. For a default of 1024 x 576 that means widths 1014 to
  // 1146 and heights 530 to 645.
  auto within = [](int32_t v, int32_t base, double low, double high) { return v >= base * low && v <= base * high; };
  if (within(requested.width, defaultSize.width, 0.99, 1.12) && within(requested.height, defaultSize.height, 0.92, 1.12))
    return defaultSize;
  return requested;
}

Size minimumWindowSize(Size screen) { return {std::max(320, screen.width / 2), std::max(240, screen.height / 2)}; }

int aspectClass(Size size) {
  if (size.height < 1) return 2;
  // The ratio is in whole hundredths, with 64 bits so the product cannot overflow: 1024 x 768
  // gives 133 (class 0), 1280 x 800 gives 160 (class 1), 1920 x 1080 gives 177 (class 2).
  int64_t ratio = int64_t{size.width} * 100 / size.height;
  return ratio < 136 ? 0 : ratio < 175 ? 1 : 2;
}

Size searchDisplayMode(const DisplayModes& d, Size required) {
  // A fixed size wins outright: it is clamped but not looked up among the reported modes.
  if (d.fixed.width > 0 && d.fixed.height > 0)
    return {std::clamp(d.fixed.width, 640, 2560), std::clamp(d.fixed.height, 480, 2560)};
  int preference = d.preference ? std::clamp(*d.preference, 0, 2) : d.detectWide ? aspectClass(d.monitor) : 0;
  std::vector<int> order = classOrder(preference);
  if (auto found = smallestAtLeast(d.modes, required, order)) return *found;
  // Reached when no mode is large enough. For wide pictures a narrow monitor can raise the stored
  // reduction but not lower it: a width of 1100 gives at least 1, a width of 900 at least 2.
  int reduced = 0;
  if (required.width >= 1280) {
    reduced = d.reduced;
    if (d.monitor.width < 1280) reduced = std::max(reduced, 1);
    if (d.monitor.width < 1024) reduced = std::max(reduced, 2);
  }
  Size fallback = reduced == 2 ? Size{800, 450} : Size{1024, 576};
  // With a reduction the smallest mode above the fallback is taken, without one the largest. The
  // result may be smaller than `required`, and the fallback itself is returned even when it is not
  // a reported mode.
  std::optional<Size> found =
      reduced ? smallestAtLeast(d.modes, fallback, order) : largestAtLeast(d.modes, fallback, order);
  return found ? *found : fallback;
}

void Presentation::setGeometry(const OutputGeometry& geometry, ScreenGrid& grid, bool software) {
  geometry_ = geometry;
  // Beyond 8192 pixels the window's painter stretches the front page itself.
  auto fits = [](int32_t side) { return side >= 1 && side <= 8192; };
  bool scaled = software && (geometry.sx != 1 || geometry.sy != 1) && fits(geometry.width) && fits(geometry.height);
  // A page of the right size is reused with its old pixels, which is why the whole grid is marked
  // below even when nothing is allocated.
  if (!scaled) scaled_.reset();
  else if (!scaled_ || scaled_->width != geometry.width || scaled_->height != geometry.height)
    scaled_ = makePage(geometry.width, geometry.height, 32);
  grid.markAll();
}

void Presentation::refresh(const Page& front, const ScreenGrid& grid, int workers) {
  if (!scaled_ || front.bpp != 32) return;
  const int32_t W = front.width, H = front.height;
  for (int row = 0; row < ScreenGrid::kRows; ++row) {
    for (int col = 0; col < ScreenGrid::kCols; ++col) {
      if (!grid.at(col, row)) continue;
      Rect cell = ScreenGrid::cell(col, row, W, H);
      if (geometry_.half) {
        halveInto(front, cell, *scaled_);
        continue;
      }
      // Two pixels more on each side, so the filter of the cell's edges reads its neighbours
      // (and the cells' rounded sizes leave no row or column out).
      Rect src{cell.x - 2, cell.y - 2, W / 16 + 4, H / 9 + 4};
      // Corner and size are scaled from page coordinates, so neighbouring targets overlap. At
      // scale 1.25 a source from 62, 68 wide, lands at 77, 85 wide. Parts outside either page are
      // clipped by HQGrpModifyCopy.
      Rect dst{static_cast<int32_t>(src.x * geometry_.sx), static_cast<int32_t>(src.y * geometry_.sy),
               static_cast<int32_t>(src.width * geometry_.sx), static_cast<int32_t>(src.height * geometry_.sy)};
      HQGrpModifyCopy(front, src, *scaled_, dst, geometry_.sx, geometry_.sy, workers);
    }
  }
}

Presentation::Picture Presentation::picture(const Page* front) const {
  if (!front) return {};
  const Page* page = scaled_ ? scaled_.get() : front;
  // The script offset is added only here, so shaking the picture needs no new scaled page.
  return {page, geometry_.x + offsetX_, geometry_.y + offsetY_, geometry_.width, geometry_.height};
}

void halveInto(const Page& front, const Rect& area, Page& target) {
  if (front.bpp != 32 || target.bpp != 32) return;
  // Both edges are halved the same way, so adjoining areas leave no gap: columns 0 to 45 and 45 to
  // 90 become 0 to 22 and 22 to 45. The limits also guarantee that row 2y + 1 and column 2x + 1
  // exist.
  int32_t x0 = std::max(area.x / 2, 0), y0 = std::max(area.y / 2, 0);
  int32_t x1 = std::min({(area.x + area.width) / 2, front.width / 2, target.width});
  int32_t y1 = std::min({(area.y + area.height) / 2, front.height / 2, target.height});
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* upper = front.row(2 * y);
    const uint8_t* lower = front.row(2 * y + 1);
    uint8_t* out = target.row(y);
    for (int32_t x = x0; x < x1; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Two 4-byte source pixels per target pixel give the step of 8. The sum is at most 1020,
        // so the shifted value fits a byte.
        int sum = upper[8 * x + c] + upper[8 * x + 4 + c] + lower[8 * x + c] + lower[8 * x + 4 + c];
        out[4 * x + c] = static_cast<uint8_t>(sum >> 2);
      }
      out[4 * x + 3] = 0;
    }
  }
}

}  // namespace sorven::graphics
