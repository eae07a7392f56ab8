/*
 * Carries the game's picture from the sprites to the window. For a due frame, composeFrame() runs
 * the compositor, then presentFrame() refreshes the presentation from the damaged cells and asks
 * for a repaint; the window fetches the result through paintedFrame(). Both sides share the
 * compositor's damage grid, whose marks takeChangedCells() turns into counters and clears. Window
 * changes, zooms, script views and full-screen choices meet in updateGeometry(), which decides
 * where and how large the picture appears. Painting and screen dumps both take their page from
 * shownPicture(), so an active overlay is in both.
 */
#include "shell/runtime_graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/page_view.h"
#include "graphics/screen_capture.h"

namespace sorven::shell {

// The initialisers read setup_, since the parameter has been moved from by then; setup_ must
// therefore stay declared before the members built from it.
RuntimeGraphics::RuntimeGraphics(storage::FileAccess& files, platform::MessageBoxes& boxes, ScriptErrors& errors,
                                 ScriptRandom& random, RuntimeWindow& window, GraphicsSetup setup)
    : setup_(std::move(setup)),
      errors_(errors),
      window_(window),
      source_(files),
      cache_(setup_.cacheCapacity),
      loader_(source_, cache_, boxes, {setup_.caption, setup_.quit}),
      compositor_(pages_, sprites_, screen_),
      draw_{*this, *this, errors, random},
      spriteServices_{sprites_, compositor_, pages_, loader_, errors, screen_,
                      setup_.scriptNow, setup_.onMainThread, setup_.distributionMode} {
  screen_.width = setup_.width;
  screen_.height = setup_.height;
  graphics::createFrontPage(pages_, screen_);
  compositor_.frontPageChanged(0);
  compositor_.setMaxFps(setup_.maxFps);
  // dumpTimedScreens() stops at the first entry that is not yet due, so the times must ascend. The
  // stable sort keeps dumps for the same time in the order given.
  std::stable_sort(setup_.dumpScreenAt.begin(), setup_.dumpScreenAt.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  window_.paintFrom([this] { return paintedFrame(); });
  window_.onGeometryChanged([this] { updateGeometry(); });
  updateGeometry();
}

// Both callbacks capture this object, so they are detached before it goes. The window must still
// exist at this point.
RuntimeGraphics::~RuntimeGraphics() {
  window_.paintFrom(nullptr);
  window_.onGeometryChanged(nullptr);
}

// Called by the window when it paints. Without a picture to show it returns nothing.
std::optional<platform::ScreenFrame> RuntimeGraphics::paintedFrame() {
  graphics::Presentation::Picture picture = presentation_.picture(shownPicture());
  if (!picture.page) return std::nullopt;
  // The view is read-only for the painter.
  platform::ScreenFrame frame{graphics::pageView(const_cast<graphics::Page&>(*picture.page)),
                              picture.x,
                              picture.y,
                              picture.width,
                              picture.height,
                              screen_.width,
                              screen_.height,
                              {}};
  // Cells of the front page itself; a scaled page is painted whole.
  if (picture.page == front()) {
    for (int row = 0; row < graphics::ScreenGrid::kRows; ++row)
      for (int col = 0; col < graphics::ScreenGrid::kCols; ++col) {
        graphics::Rect cell = graphics::ScreenGrid::cell(col, row, screen_.width, screen_.height);
        // The count tells a changed cell from an unchanged one between two frames. Its index, row
        // by row, must match the one in takeChangedCells().
        frame.cells.push_back({cell.x, cell.y, cell.width, cell.height,
                               cellChanges_[static_cast<size_t>(row) * graphics::ScreenGrid::kCols + col]});
      }
  }
  return frame;
}

// Clearing the grid makes each mark count once, but it also takes the marks away from the
// presentation, so refresh() has to run first.
void RuntimeGraphics::takeChangedCells(graphics::ScreenGrid& grid) {
  for (int row = 0; row < graphics::ScreenGrid::kRows; ++row)
    for (int col = 0; col < graphics::ScreenGrid::kCols; ++col)
      if (grid.at(col, row)) ++cellChanges_[static_cast<size_t>(row) * graphics::ScreenGrid::kCols + col];
  grid.clear();
}

graphics::DisplayModes RuntimeGraphics::displayModes() const {
  platform::Monitors monitors = window_.monitors();
  graphics::DisplayModes d;
  for (platform::ClientSize mode : monitors.modes) d.modes.push_back({mode.width, mode.height});
  d.monitor = {monitors.primary.width, monitors.primary.height};
  d.fixed = setup_.fixedFullScreen;
  d.detectWide = setup_.detectWideMonitor;
  d.reduced = setup_.reducedFullScreen;
  d.preference = setup_.widePreference;
  return d;
}

// Only a full-screen window without a script view is affected at once; otherwise the values wait
// in setup_ until updateGeometry() takes that branch.
void RuntimeGraphics::setFullScreenChoice(int fit, graphics::Size fixed, int preference) {
  setup_.fullScreenFit = fit;
  setup_.fixedFullScreen = fixed;
  setup_.widePreference = preference;
  updateGeometry();
}

graphics::Size RuntimeGraphics::fullScreenSize(graphics::Size required) const {
  return graphics::searchDisplayMode(displayModes(), required);
}

// A view set by a script wins over full screen, and full screen over the plain window. Everything
// that alters one of the inputs calls this afterwards, as the geometry is not computed again at
// painting time.
void RuntimeGraphics::updateGeometry() {
  graphics::Size screen{screen_.width, screen_.height};
  graphics::Size client = window_.clientSize();
  graphics::OutputGeometry g;
  if (view_) {
    g = *view_;
  } else if (window_.fullScreen()) {
    // Linux desktops keep their mode: the chosen resolution is fitted into the monitor.
    graphics::Size display = fullScreenSize(screen);
    // The geometry still in force is an input here, so this must come before setGeometry().
    g = graphics::fullScreenGeometry(display, screen, setup_.fullScreenFit, setup_.accelerated, presentation_.geometry());
    g = graphics::fittedInto(g, display, client);
  } else {
    g = graphics::windowGeometry(client, screen, setup_.sizing, setup_.accelerated);
  }
  // A script view is already final; zoom_ is kept meanwhile but has no effect on it.
  if (!view_) g = graphics::zoomedAbout(g, zoom_);
  // The accelerated path stretches the front page itself. The new scaled page is made at once,
  // so the repaint shows it complete.
  graphics::ScreenGrid& grid = compositor_.screen();
  presentation_.setGeometry(g, grid, !setup_.accelerated);
  if (const graphics::Page* page = front()) presentation_.refresh(*page, grid);
  takeChangedCells(grid);
  window_.repaint();
}

void RuntimeGraphics::setScriptOffset(int32_t x, int32_t y) {
  presentation_.setScriptOffset(x, y);
  window_.repaint();
}

namespace {

// Scripts' direct sizes and factors are held to what a window can show: larger ones would only
// ask for pages and windows no memory holds.
constexpr int32_t kLargestOutput = 8192;
constexpr double kLargestFactor = 16;

}  // namespace

void RuntimeGraphics::zoom(double z) {
  // Written this way round, the test turns away NaN as well as zero and negative factors.
  if (!(z > 0)) return;
  zoom_ = std::min(z, kLargestFactor);
  updateGeometry();
}

// Blanks the front page and marks the whole screen, so that the next refresh covers areas no
// sprite update would touch.
void RuntimeGraphics::clearFront() {
  graphics::Page* page = front();
  if (!page) return;
  std::fill_n(page->bits.get(), page->byteSize(), uint8_t{0});
  compositor_.screen().markAll();
}

// An empty rectangle is ignored and leaves the current view in place.
void RuntimeGraphics::viewRect(const graphics::Rect& requested) {
  if (requested.width < 1 || requested.height < 1) return;
  graphics::Rect area = requested;
  area.width = std::min(area.width, kLargestOutput), area.height = std::min(area.height, kLargestOutput);
  viewArea_ = area;
  graphics::OutputGeometry g;
  g.x = area.x, g.y = area.y, g.width = area.width, g.height = area.height;
  // The factors stretch the whole screen into the area: 1280x960 for a 640x480 screen gives 2.0
  // both ways.
  g.sx = static_cast<double>(area.width) / screen_.width, g.sy = static_cast<double>(area.height) / screen_.height;
  view_ = g;
  clearFront();
  updateGeometry();
}

// Scales the screen by thousandths, at the position the last viewRect() stored. A factor below 1
// is ignored as a whole, window size included.
void RuntimeGraphics::viewZoom(graphics::Size client, int32_t zx, int32_t zy) {
  if (zx < 1 || zy < 1) return;
  graphics::OutputGeometry g;
  g.x = viewArea_.x, g.y = viewArea_.y;
  // On a 640 wide screen, zx 1500 gives 1.5 and a width of 960; zx 20000 is held to 16.
  g.sx = std::min(zx / 1000.0, kLargestFactor), g.sy = std::min(zy / 1000.0, kLargestFactor);
  g.width = static_cast<int32_t>(screen_.width * g.sx), g.height = static_cast<int32_t>(screen_.height * g.sy);
  view_ = g;
  clearFront();
  // The view is stored before the resize, so a geometry callback during it already works with the
  // new view. A client size below 1 leaves the window as it is.
  if (client.width >= 1 && client.height >= 1)
    window_.resizeClient(std::min(client.width, kLargestOutput), std::min(client.height, kLargestOutput));
  updateGeometry();
}

void RuntimeGraphics::registerBuiltins(vm::BuiltinRegistry& registry) {
  graphics::PageServices services{pages_, loader_, errors_, screen_, *this, sprites_,
                                  this,     setup_.distributionMode};
  graphics::registerPageBuiltins(registry, services);
  graphics::registerPictureBuiltins(registry, services);
  graphics::registerDrawBuiltins(registry, draw_);
  graphics::registerSpriteBuiltins(registry, spriteServices_);
  graphics::registerPresentationBuiltins(registry, *this);
}

// What exists at this moment counts as system and outlives the later resets, so this belongs after
// the global init and before the first game start.
void RuntimeGraphics::afterGlobalInit() {
  pages_.markAllSystem();
  graphics::markSpritesSystem(sprites_);
  compositor_.markAllSystem();
}

void RuntimeGraphics::reset(const ResetRequest& request) {
  // Another start object may name other pictures under the cached names.
  if (request.kind == ResetKind::Restart) cache_.clear();
  graphics::resetSprites(spriteServices_);
  pages_.releaseUnkept();
  setScriptOffset(0, 0);
}

void RuntimeGraphics::composeFrame() {
  // While the player skips, AGGSKIP frames in a row go without sprite updates.
  bool skipping = setup_.aggSkip > 0 && setup_.skipMode && setup_.skipMode();
  // With aggSkip 2, the counts 0, 1, 2, 3 update on 0 and 3, one frame in three. The counter
  // returns to 0 outside skipping, so the next skip begins with an updated frame.
  bool updates = !skipping || dueFrames_++ % (setup_.aggSkip + 1) == 0;
  if (!skipping) dueFrames_ = 0;
  compositor_.frame(setup_.scriptNow(), updates);
  // The accelerated path times the frame from the end of its sprite updates.
  if (setup_.accelerated) compositor_.restampFrame(setup_.frameClock());
}

void RuntimeGraphics::presentFrame() {
  graphics::ScreenGrid& damage = compositor_.screen();
  // An overlay changes with every frame, and where it was must be painted again when it goes.
  bool overlay = overlay_ && overlay_->active();
  // overlayShown_ still tells about the previous frame here, which gives one more full repaint
  // after the overlay has gone.
  if (overlay || overlayShown_) damage.markAll();
  overlayShown_ = overlay;
  if (damage.any()) {
    if (const graphics::Page* page = shownPicture()) presentation_.refresh(*page, damage);
    window_.repaint();
  }
  // Last use of the marks: any() and refresh() above need them, and this call clears them.
  takeChangedCells(damage);
  dumpTimedScreens();
}

// Gives the front page itself or, under an active overlay, a copy with the overlay drawn on top,
// so the game's own page stays untouched. Null when there is no front page. The copy is
// overwritten by the next call, so the pointer should not be kept.
graphics::Page* RuntimeGraphics::shownPicture() {
  graphics::Page* page = front();
  if (!page || page->bpp != 32 || !overlay_ || !overlay_->active()) return page;
  // The copy is reused while the size stays the same; the memcpy below relies on both pages having
  // the same size and depth.
  if (!shown_ || shown_->width != page->width || shown_->height != page->height)
    shown_ = graphics::makePage(page->width, page->height, 32, false);
  std::memcpy(shown_->bits.get(), page->bits.get(), page->byteSize());
  overlay_->drawOver(*shown_);
  return shown_.get();
}

void RuntimeGraphics::dumpTimedScreens() {
  const auto& dumps = setup_.dumpScreenAt;
  int64_t now = setup_.frameClock();
  // A late frame catches up: with dumps at 100 and 150 and a frame at 160, both files get the same
  // picture. A failed write also moves on and is not tried again.
  for (; timedDumpsDone_ < dumps.size() && dumps[timedDumpsDone_].first <= now; ++timedDumpsDone_) {
    const graphics::Page* page = shownPicture();
    const auto& file = dumps[timedDumpsDone_].second;
    if (!page || !graphics::writeCaptureFile(*page, file)) {
      screenDumpFailed_ = true;
      std::fprintf(stderr, "sorven: cannot write the screen to %s\n", file.c_str());
    }
  }
}

void RuntimeGraphics::dumpScreenOnce() {
  if (setup_.dumpScreen.empty() || screenDumped_) return;
  // Set before writing, so there is one attempt only. Runtime::run() calls this again after a
  // shutdown, when the pages are already released; without the flag that call would report a
  // failure.
  screenDumped_ = true;
  const graphics::Page* page = shownPicture();
  bool failed = !page || !graphics::writeCaptureFile(*page, setup_.dumpScreen);
  screenDumpFailed_ |= failed;
  if (failed)
    std::fprintf(stderr, "sorven: cannot write the screen to %s\n", setup_.dumpScreen.c_str());
}

// The dump needs the front page, so it comes before the release; clearing the handle afterwards
// keeps screen_ from naming a page that is gone.
void RuntimeGraphics::shutdown(bool) {
  dumpScreenOnce();
  pages_.releaseAll();
  screen_.front = 0;
}

void RuntimeGraphics::invalidate(const graphics::Page& page, const graphics::Rect& area) {
  compositor_.invalidate(page, area);
}

void RuntimeGraphics::frontPageChanged(graphics::PageHandle oldFront, graphics::Page& newFront) {
  compositor_.frontPageChanged(oldFront);
  // The scaled page was made from the old front page. It is dropped before updateGeometry()
  // refreshes from the new one.
  presentation_.dropScaledPage();
  window_.resize(newFront.width, newFront.height);
  updateGeometry();
}

}  // namespace sorven::shell
