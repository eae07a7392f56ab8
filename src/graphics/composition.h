#pragma once
// Composition: every page that sprites draw onto has a destination record with a grid of dirty
// cells. Changes mark cells (and are carried to the sprites that show the changed page); a
// frame updates the sprites and repaints the dirty cells of each destination from its sprites
// alone, oldest first. Cells of the front page that were repainted mark the screen grid that
// the presentation reads.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/invalidation.h"
#include "graphics/page_builtins.h"
#include "graphics/page_registry.h"
#include "graphics/sprite_list.h"

namespace sorven::graphics {

struct DestinationRecord {
  PageHandle page = 0;
  int32_t users = 0;
  bool dirty = false;
  int32_t cols = 0, rows = 0;
  std::vector<uint8_t> cells;  // cols * rows, row by row; 1: composite again
  bool system = false;
};

// The screen grid: 17 x 10 flags over the front page, the last column and row taking the
// remainders of W / 16 and H / 9.
class ScreenGrid {
 public:
  static constexpr int kCols = 17, kRows = 10;
  void mark(const Rect& area, int32_t width, int32_t height);
  void markAll() { cells_.fill(1); }
  bool any() const;
  bool at(int col, int row) const { return cells_[row * kCols + col] != 0; }
  void clear() { cells_.fill(0); }
  // The front-page rectangle of a cell: column i from i * W / 16 up to (i + 1) * W / 16, rows
  // likewise, so the cells cover the page without gaps.
  static Rect cell(int col, int row, int32_t width, int32_t height);

 private:
  std::array<uint8_t, kCols * kRows> cells_{};
};

class Compositor final : public Invalidation {
 public:
  Compositor(PageRegistry& pages, SpriteList& sprites, const Screen& screen);

  void invalidate(const Page& page, const Rect& area) override;
  void invalidateSprite(const Sprite& sprite);

  // A sprite starts or stops drawing onto `page`.
  void addUser(PageHandle page);
  void removeUser(PageHandle page);

  // The frame: sprite updates (unless `updates` is false) and composition in the engine's order.
  void frame(int32_t now, bool updates = true);
  // Is a frame due at `nowMs` (the millisecond clock)? `force` ignores the frame-rate limit.
  bool frameDue(int32_t nowMs, bool force);
  void setMaxFps(int32_t fps);
  // The frame counts as made at `nowMs` for the frame-rate limit.
  void restampFrame(int32_t nowMs) { lastFrame_ = nowMs; }

  // The update lock: while above 0 nothing is invalidated, composited or shown.
  int32_t& updateLock() { return updateLock_; }
  bool locked() const { return updateLock_ > 0; }

  // Scripts made another page the front page: its sprites and record follow it, every cell dirty.
  void frontPageChanged(PageHandle oldFront);
  // The game-state reset: the lock is lifted, records nobody uses go, the front's stays.
  void reset();
  void markAllSystem();

  ScreenGrid& screen() { return screenGrid_; }
  const DestinationRecord* recordOf(PageHandle page) const;
  // Cell size: the screen divided into 16 x 9, rounded up.
  int32_t cellWidth() const { return (screen_.width + 15) / 16; }
  int32_t cellHeight() const { return (screen_.height + 8) / 9; }

 private:
  DestinationRecord* record(PageHandle page);
  DestinationRecord& recordOrCreate(PageHandle page);
  void regrid(DestinationRecord& record);
  void mark(DestinationRecord& record, const Rect& area);
  void carryToSprites(const Page& page, const Rect& area);
  void composite(DestinationRecord& record);
  void compositeCell(Page& target, const Rect& cell);
  void updateSprites(bool front, int32_t now);
  void ensureFrontRecord();
  void removeUnused();

  PageRegistry& pages_;
  SpriteList& sprites_;
  const Screen& screen_;
  std::vector<std::unique_ptr<DestinationRecord>> records_;  // the front's record last
  ScreenGrid screenGrid_;
  int32_t updateLock_ = 0;
  int32_t maxFps_ = 80;
  int32_t lastFrame_ = 0;
  bool framed_ = false;
  int carryDepth_ = 0;
};

}  // namespace sorven::graphics
