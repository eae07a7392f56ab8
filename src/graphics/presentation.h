#pragma once
// How the front page reaches the window: where the picture lies in the client area and at
// which scale (window sizing modes, full-screen placements, the display-mode search), and the
// scaled page that the software path paints when the scale is not 1, kept up to date cell by
// cell from the screen grid.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "graphics/composition.h"
#include "graphics/page.h"

namespace sorven::graphics {

struct Size {
  int32_t width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// The picture in the client area: output size, top-left corner and scale factors. `half`: the
// scaled page is a 2:1 reduction.
struct OutputGeometry {
  int32_t width = 0, height = 0;
  int32_t x = 0, y = 0;
  double sx = 1, sy = 1;
  bool half = false;
  bool operator==(const OutputGeometry&) const = default;
};

// FREEFIXCLIENTAREA: 0 the client area stays W x H, 1 it is free and the picture fits it,
// 2 it is free and the picture is halved when it does not fit.
enum class WindowSizing { Fixed = 0, Fit = 1, Half = 2 };

// The geometry in a window of `client` for a screen of `screen`; `accelerated`: the OpenGL
// path, which always fits.
OutputGeometry windowGeometry(Size client, Size screen, WindowSizing sizing, bool accelerated);
// The geometry on a display of `display` by FullScreenFit `placement` (0 centred unscaled,
// 1 fit, 2 taller by 1.2 or 1.3, 3 full height, 4 full height at the left and 1.05 wide);
// `accelerated` always fits. `current` is kept for placements above 4.
OutputGeometry fullScreenGeometry(Size display, Size screen, int placement, bool accelerated,
                                  const OutputGeometry& current);
// A geometry computed for a display of `display` shown fitted and centred in `monitor`: this
// is how a full-screen resolution is honoured without changing the monitor's mode.
OutputGeometry fittedInto(const OutputGeometry& geometry, Size display, Size monitor);

// The picture zoomed by `z` about its centre (grp_zoom); 1 leaves it.
OutputGeometry zoomedAbout(const OutputGeometry& geometry, double z);

// A window size a player dragged to within 0.99 ... 1.12 times the default width and
// 0.92 ... 1.12 times its height snaps to the default (modes 1 and 2).
Size snappedWindowSize(Size requested, Size defaultSize);
// The smallest client area a free window can be dragged to.
Size minimumWindowSize(Size screen);

// The display-mode search for a picture of at least `required`.
struct DisplayModes {
  std::vector<Size> modes;  // what the platform reports, in its order (15 bits or more)
  Size monitor;             // the primary monitor
  Size fixed;               // RegWidth3 x RegHeight3; used when both are positive
  bool detectWide = true;   // DETECTWIDEMONITOR
  int reduced = 0;          // RegSyukusyou as stored
  std::optional<int> preference;  // FullScWide5 when the player chose one: the aspect class first tried
};
int aspectClass(Size size);
Size searchDisplayMode(const DisplayModes& modes, Size required);

// Keeps the picture to paint: the front page itself, or the scaled page made from it.
class Presentation {
 public:
  // What the window paints: `page` at `target` in the client area, black around it.
  struct Picture {
    const Page* page = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
  };

  // The software path makes a scaled page whenever a factor is not 1 (the accelerated one
  // stretches the front page as it paints); the whole screen is marked in `grid` so that the
  // scaled page is made from every cell.
  void setGeometry(const OutputGeometry& geometry, ScreenGrid& grid, bool software = true);
  const OutputGeometry& geometry() const { return geometry_; }
  // Screen shake: an extra displacement of the picture, (0, 0) after a game reset.
  void setScriptOffset(int32_t x, int32_t y) { offsetX_ = x, offsetY_ = y; }
  // Brings the scaled page up to date for the marked cells of `grid` (which stay marked).
  void refresh(const Page& front, const ScreenGrid& grid, int workers = 0);
  // A front page of another size drops the scaled page until the next geometry.
  void dropScaledPage() { scaled_.reset(); }
  Picture picture(const Page* front) const;

 private:
  OutputGeometry geometry_;
  std::unique_ptr<Page> scaled_;
  int32_t offsetX_ = 0, offsetY_ = 0;
};

// The 2:1 reduction of the half mode: each target pixel's blue, green and red are the sum of
// the 2 x 2 source pixels shifted right by 2. `area` is on the front page.
void halveInto(const Page& front, const Rect& area, Page& target);

}  // namespace sorven::graphics
