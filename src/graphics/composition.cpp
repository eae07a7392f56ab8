/*
 * Tracks which parts of each sprite destination are out of date and repaints just those. A change
 * enters through invalidate, which marks cells and calls carryToSprites, which calls invalidate
 * again for each affected destination, so a change travels along chains of pages. A frame then
 * works in two passes: sprites on other pages are updated and those pages composited, and after
 * that the same is done for the front page, which can therefore show the finished results. While
 * the update lock is held, changes are dropped and not queued.
 */
#include "graphics/composition.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/draw_ops.h"
#include "graphics/sprite_update.h"

namespace sorven::graphics {
namespace {

// A page shown by a sprite on a page shown by a sprite ... : chains deeper than this are
// cycles, which would otherwise carry a change round for ever.
constexpr int kMaxCarryDepth = 16;

// The far edges are computed in 64 bits, so x + width cannot overflow. Rectangles that merely
// touch have no intersection: x ranges 0 to 10 and 10 to 15 give x0 = x1 = 10.
std::optional<Rect> intersect(const Rect& a, const Rect& b) {
  int64_t x0 = std::max<int64_t>(a.x, b.x), y0 = std::max<int64_t>(a.y, b.y);
  int64_t x1 = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  int64_t y1 = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  return Rect{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
              static_cast<int32_t>(y1 - y0)};
}

// A position beyond the int32_t range sticks at its limit; wrapping round could bring a far-off
// rectangle back into view.
Rect moved(const Rect& r, int64_t dx, int64_t dy) {
  auto clampWord = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {clampWord(r.x + dx), clampWord(r.y + dy), r.width, r.height};
}

}  // namespace

void ScreenGrid::mark(const Rect& area, int32_t width, int32_t height) {
  if (area.width <= 0 || area.height <= 0) return;
  int64_t x1 = int64_t{area.x} + area.width, y1 = int64_t{area.y} + area.height;
  for (int r = 0; r < kRows; ++r) {
    Rect rows = cell(0, r, width, height);
    if (rows.y >= y1 || int64_t{rows.y} + rows.height <= area.y) continue;
    for (int c = 0; c < kCols; ++c) {
      Rect cols = cell(c, r, width, height);
      // Any overlap marks the cell. On a page 1280 wide the cells are 80 wide, so an area at x =
      // 79 with width 2 marks columns 0 and 1.
      if (cols.x < x1 && int64_t{cols.x} + cols.width > area.x) cells_[r * kCols + c] = 1;
    }
  }
}

bool ScreenGrid::any() const {
  return std::any_of(cells_.begin(), cells_.end(), [](uint8_t c) { return c != 0; });
}

Rect ScreenGrid::cell(int col, int row, int32_t width, int32_t height) {
  // Both edges are divided, and the width is their difference, so rounding leaves no gaps: with a
  // width of 1000, column 0 runs from 0 to 62 and column 1 from 62 to 125.
  int32_t x = col * width / 16, y = row * height / 9;
  return {x, y, (col + 1) * width / 16 - x, (row + 1) * height / 9 - y};
}

Compositor::Compositor(PageRegistry& pages, SpriteList& sprites, const Screen& screen)
    : pages_(pages), sprites_(sprites), screen_(screen) {
  ensureFrontRecord();
}

DestinationRecord* Compositor::record(PageHandle page) {
  for (auto& r : records_)
    if (r->page == page) return r.get();
  return nullptr;
}

const DestinationRecord* Compositor::recordOf(PageHandle page) const {
  for (const auto& r : records_)
    if (r->page == page) return r.get();
  return nullptr;
}

DestinationRecord& Compositor::recordOrCreate(PageHandle page) {
  if (DestinationRecord* found = record(page)) return *found;
  auto made = std::make_unique<DestinationRecord>();
  made->page = page;
  regrid(*made);
  // The record lives on the heap, so this reference stays good when the pointer moves into the
  // vector.
  DestinationRecord& result = *made;
  // Newest first, the front page's record last.
  auto at = page == screen_.front ? records_.end() : records_.begin();
  records_.insert(at, std::move(made));
  return result;
}

// Every cell starts dirty, so the next frame repaints the whole page. Partial cells count: with
// 80-pixel cells a page 1000 wide needs (1000 + 79) / 80 = 13 columns. A page that cannot be found
// is treated as 1 x 1.
void Compositor::regrid(DestinationRecord& r) {
  const Page* page = pages_.find(r.page);
  int32_t w = page ? page->width : 1, h = page ? page->height : 1;
  r.cols = (w + cellWidth() - 1) / cellWidth();
  r.rows = (h + cellHeight() - 1) / cellHeight();
  r.cells.assign(static_cast<size_t>(r.cols) * r.rows, 1);
  r.dirty = true;
}

void Compositor::ensureFrontRecord() {
  if (screen_.front && !record(screen_.front)) recordOrCreate(screen_.front);
}

void Compositor::addUser(PageHandle page) { ++recordOrCreate(page).users; }

void Compositor::removeUser(PageHandle page) {
  // The record itself stays until removeUnused runs, so a page that loses and regains a user in
  // between keeps its marks.
  if (DestinationRecord* r = record(page)) --r->users;
}

void Compositor::invalidate(const Page& page, const Rect& area) {
  if (locked() || area.width <= 0 || area.height <= 0) return;
  if (DestinationRecord* r = record(page.handle)) mark(*r, area);
  // Changes to the front page go no further, even if a sprite uses it as its source.
  if (page.handle == screen_.front) return;
  // At the limit the page's own cells are still marked above; only the carrying on stops.
  if (carryDepth_ >= kMaxCarryDepth) return;
  ++carryDepth_;
  carryToSprites(page, area);
  --carryDepth_;
}

void Compositor::invalidateSprite(const Sprite& sprite) {
  if (const Page* dest = pages_.find(sprite.dest)) invalidate(*dest, sprite.area());
}

void Compositor::mark(DestinationRecord& r, const Rect& area) {
  int64_t x1 = int64_t{area.x} + area.width - 1, y1 = int64_t{area.y} + area.height - 1;
  int64_t c0 = std::max<int64_t>(area.x / cellWidth(), 0), c1 = std::min<int64_t>(x1 / cellWidth(), r.cols - 1);
  int64_t r0 = std::max<int64_t>(area.y / cellHeight(), 0), r1 = std::min<int64_t>(y1 / cellHeight(), r.rows - 1);
  // Division truncates towards zero, so an area ending at x = -6 would land in column 0. The sign
  // tests keep areas wholly left of or above the page from marking anything.
  if (x1 < 0 || y1 < 0 || c0 > c1 || r0 > r1) return;
  for (int64_t row = r0; row <= r1; ++row)
    std::fill_n(r.cells.begin() + row * r.cols + c0, c1 - c0 + 1, uint8_t{1});
  r.dirty = true;
}

// A page that changed reaches the destinations of the sprites that show it.
void Compositor::carryToSprites(const Page& page, const Rect& area) {
  for (Sprite* sprite : sprites_.inOrder()) {
    // A sprite showing the page it draws onto would send the change straight back to that page.
    if (sprite->dest == page.handle) continue;
    const Page* dest = pages_.find(sprite->dest);
    const Page* source = pages_.find(sprite->source);
    if (!dest || !source) continue;
    // A change to the source's separate alpha page alters what the sprite shows as much as a
    // change to its colours.
    bool ofSource = sprite->source == page.handle || (source->alpha && source->alpha->handle == page.handle);
    if (!sprite->transformed) {
      if (ofSource)
        invalidate(*dest, moved(area, int64_t{sprite->x} - sprite->src_x, int64_t{sprite->y} - sprite->src_y));
    } else if (sprite->image == page.handle) {
      invalidate(*dest, moved(area, sprite->image_x, sprite->image_y));
    } else if (ofSource) {
      // Under a transformation the change has no simple counterpart in the destination, so all of
      // it is marked; mark cuts the oversized rectangle down to the grid. The transformed image is
      // flagged as stale as well.
      invalidate(*dest, {0, 0, 9999, 9999});
      sprite->image_valid = 0;
    }
  }
}

bool Compositor::frameDue(int32_t nowMs, bool force) {
  if (locked()) return false;
  // The first call is always due. The absolute difference keeps a clock that jumps back from
  // blocking frames for long. At 80 frames a second the gap is 1000 / 80 = 12 ms. Returning true
  // also stamps the time, so asking counts as making the frame.
  if (!force && framed_ && std::abs(int64_t{nowMs} - lastFrame_) < 1000 / maxFps_) return false;
  framed_ = true;
  lastFrame_ = nowMs;
  return true;
}

// The lower bound also keeps frameDue from dividing by zero.
void Compositor::setMaxFps(int32_t fps) { maxFps_ = std::clamp(fps, 1, 80); }

void Compositor::frame(int32_t now, bool updates) {
  if (locked()) return;
  if (updates) updateSprites(false, now);
  for (auto& r : records_)
    if (r->page != screen_.front) composite(*r);
  if (updates) updateSprites(true, now);
  if (DestinationRecord* front = record(screen_.front)) composite(*front);
  removeUnused();
}

void Compositor::updateSprites(bool front, int32_t now) {
  SpriteContext context{pages_, *this, screen_};
  const auto& order = sprites_.inOrder();
  // Newest first; an update never adds or frees sprites.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (((*it)->dest == screen_.front) == front) updateSprite(**it, now, context);
}

void Compositor::composite(DestinationRecord& r) {
  if (!r.dirty) return;
  r.dirty = false;
  Page* target = pages_.find(r.page);
  if (!target) return;
  bool front = r.page == screen_.front;
  for (int32_t row = 0; row < r.rows; ++row) {
    for (int32_t col = 0; col < r.cols; ++col) {
      uint8_t& flag = r.cells[static_cast<size_t>(row) * r.cols + col];
      if (!flag) continue;
      flag = 0;
      // Cells in the last column and row can overhang the page: with 80-pixel cells and a width of
      // 1000, column 12 starts at 960 and keeps 40 pixels.
      auto cell = intersect({col * cellWidth(), row * cellHeight(), cellWidth(), cellHeight()},
                            {0, 0, target->width, target->height});
      if (!cell) continue;
      compositeCell(*target, *cell);
      if (front) screenGrid_.mark(*cell, screen_.width, screen_.height);
    }
  }
}

// The cell is painted from the sprites alone, lowest first.
void Compositor::compositeCell(Page& target, const Rect& cell) {
  for (const Sprite* sprite : sprites_.inOrder()) {
    if (sprite->dest != target.handle || sprite->hidden != 0 || sprite->transparency == 255) continue;
    const Page* source = nullptr;
    Rect src;
    int32_t dx, dy;
    // A transformed sprite without an image falls through to the last branch and is drawn from its
    // plain source, since the smooth page is used for untransformed sprites alone.
    if (sprite->transformed && sprite->image) {
      source = pages_.find(sprite->image);
      src = {0, 0, sprite->image_w, sprite->image_h};
      dx = sprite->image_x, dy = sprite->image_y;
    } else if (sprite->smooth && !sprite->transformed) {
      source = pages_.find(sprite->smooth_page);
      src = {0, 0, sprite->width, sprite->height};
      dx = sprite->x, dy = sprite->y;
    } else {
      source = pages_.find(sprite->source);
      src = sprite->sourceRect();
      Rect at = sprite->area();
      dx = at.x, dy = at.y;
    }
    if (!source) continue;
    auto shown = intersect(src, {0, 0, source->width, source->height});
    if (!shown) continue;
    // When the source rectangle starts outside its page, the destination shifts by the part cut
    // off: src.x = -5 is shown from 0, so drawing starts at dx + 5.
    int64_t ox = int64_t{dx} + (shown->x - src.x), oy = int64_t{dy} + (shown->y - src.y);
    auto part = intersect(moved({0, 0, shown->width, shown->height}, ox, oy), cell);
    if (!part) continue;
    // Maps the clipped destination back to the source: if source x 20 is drawn at 100 and the part
    // starts at 120, reading starts at 40.
    Rect from{static_cast<int32_t>(shown->x + (part->x - ox)), static_cast<int32_t>(shown->y + (part->y - oy)),
              part->width, part->height};
    compose(*source, from, target, part->x, part->y, sprite->transparency);
  }
}

void Compositor::removeUnused() {
  std::erase_if(records_, [this](const std::unique_ptr<DestinationRecord>& r) {
    return r->users <= 0 && !r->system && r->page != screen_.front;
  });
}

// To be called once screen_.front already names the new page; oldFront serves to find what still
// points to the old one.
void Compositor::frontPageChanged(PageHandle oldFront) {
  for (Sprite* sprite : sprites_.inOrder())
    if (sprite->dest == oldFront) sprite->dest = screen_.front;
  // The record is renamed, not replaced, so its user count carries over.
  if (DestinationRecord* old = record(oldFront)) old->page = screen_.front;
  // The front's record goes last; every grid follows the new cell size.
  std::stable_partition(records_.begin(), records_.end(),
                        [this](const std::unique_ptr<DestinationRecord>& r) { return r->page != screen_.front; });
  ensureFrontRecord();
  for (auto& r : records_) regrid(*r);
  screenGrid_.markAll();
}

void Compositor::reset() {
  updateLock_ = 0;
  removeUnused();
  ensureFrontRecord();
}

void Compositor::markAllSystem() {
  // Covers the records that exist now; ones created later can still be removed when unused.
  for (auto& r : records_) r->system = true;
}

}  // namespace sorven::graphics
