/*
 * Shrinks page areas to small pictures, copies such pictures onto 32-bit pages and offers both to
 * scripts. The built-ins find their pages through the callbacks in ThumbnailPages and take the
 * stored picture from the persistence snapshot or from a slot's file. shrinkPage makes the pixels,
 * drawThumbnail clips and copies them, and the rectangle it returns tells the built-ins what to
 * invalidate. Drawing has to come before invalidation, since only the clipped result says which
 * area changed.
 */
#include "persist/thumbnails.h"

#include <algorithm>
#include <memory>

#include "common/format.h"
#include "common/little_endian.h"
#include "common/script_errors.h"
#include "common/whole_file.h"
#include "persist/persistence.h"

namespace sorven::persist {
namespace {

using graphics::Page;
using graphics::Rect;
using vm::BuiltinCall;

// B, G, R of a pixel of a 32-bit or 8-bit page, at the nearest point inside it.
uint32_t pixelAt(const Page& page, int32_t x, int32_t y) {
  // Clamping needs a page of at least 1 x 1. Both branches give a word with blue in the low byte,
  // an 8-bit page by way of its palette.
  x = std::clamp(x, 0, page.width - 1);
  y = std::clamp(y, 0, page.height - 1);
  if (page.is8bit()) return page.palette[page.row(y)[x]];
  return loadLe32(page.row(y) + 4 * static_cast<size_t>(x));
}

struct ThumbnailBuiltins {
  Persistence& persistence;
  ThumbnailPages pages;
  ScriptErrors& errors;

  void capture(BuiltinCall& call) {
    int32_t width = call.intArg(0), height = call.intArg(1);
    Page* page = call.has(2) ? pages.find(call.intArg(2)) : pages.front();
    Thumbnail& thumbnail = persistence.snapshot().thumbnail;
    // One size of zero or less is enough to remove the thumbnail. With valid sizes but no page,
    // the earlier thumbnail stays as it was.
    if (width <= 0 || height <= 0) thumbnail = {};  // 0 x 0 removes it
    else if (page) thumbnail = shrinkPage(*page, {0, 0, page->width, page->height}, width, height);
  }

  int draw(const Thumbnail& thumbnail, int32_t handle, int32_t x, int32_t y) {
    Page* page = pages.find(handle);
    if (thumbnail.empty() || !page || page->bpp != 32) return -1;
    Rect drawn = drawThumbnail(thumbnail, *page, x, y);
    // A thumbnail wholly outside the page also answers -1, and nothing is invalidated.
    if (drawn.width <= 0) return -1;
    pages.invalidate(*page, drawn);
    return 0;
  }

  void drawSlot(BuiltinCall& call) {
    std::optional<std::vector<uint8_t>> file = readWholeFile(persistence.slotPath(call.intArg(0)));
    // A file that cannot be read and one that yields no thumbnail end alike, with -1 for the
    // script.
    std::optional<Thumbnail> thumbnail = file ? saveThumbnail(*file) : std::nullopt;
    call.returnInt(thumbnail ? draw(*thumbnail, call.intArg(1), call.intArg(2), call.intArg(3)) : -1);
  }

  void make(BuiltinCall& call) {
    Page* source = pages.find(call.intArg(0));
    Page* target = pages.find(call.intArg(5));
    if (!source || !target) {
      errors.report(message("make_thumbnail: 作成元ページが存在しません"));
    } else if (source->bpp != 32 || target->bpp != 32) {
      errors.report(message("make_thumbnail: 32Bitのみのサポートです"));
    } else {
      Rect from{call.intArg(1), call.intArg(2), call.intArg(3), call.intArg(4)};
      int32_t x = call.intArg(6), y = call.intArg(7), width = call.intArg(8), height = call.intArg(9);
      // Only the cells that land inside the target are made.
      int64_t left = std::max<int64_t>(0, -int64_t{x}), top = std::max<int64_t>(0, -int64_t{y});
      // Cells are counted from the thumbnail's own corner. With x = -10, width 100 and a target 50
      // wide, left is 10 and right is min(100, 60) = 60, so 50 columns are made. A width of zero
      // or less leaves right at or below left and draws nothing. The 64-bit sums keep extreme
      // script arguments from overflowing.
      int64_t right = std::min<int64_t>(width, int64_t{target->width} - x);
      int64_t bottom = std::min<int64_t>(height, int64_t{target->height} - y);
      Rect drawn;
      if (left < right && top < bottom) {
        Rect cells{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                   static_cast<int32_t>(bottom - top)};
        // The full width and height still set the scale; `cells` only limits which part is made,
        // so clipping does not change the picture. The part is complete before it is copied, so
        // source and target may be the same page.
        drawn = drawThumbnail(shrinkPage(*source, from, width, height, cells), *target, x + cells.x, y + cells.y);
      }
      if (drawn.width > 0) {
        clearAlpha(*target, drawn);
        pages.invalidate(*target, drawn);
      }
    }
    // The errors reported above do not change the answer, which is 0 on every path.
    call.returnInt(0);
  }

  // The thumbnail's rectangle of the target's alpha page becomes opaque.
  static void clearAlpha(Page& target, const Rect& area) {
    // The alpha page is clipped to its own size, which need not match the target's. A missing
    // alpha page or one that is not 8-bit is left alone.
    Page* alpha = target.alpha;
    if (!alpha || !alpha->is8bit()) return;
    int32_t right = std::min(area.x + area.width, alpha->width), bottom = std::min(area.y + area.height, alpha->height);
    for (int32_t row = std::max(area.y, 0); row < bottom; ++row)
      for (int32_t column = std::max(area.x, 0); column < right; ++column) alpha->row(row)[column] = 0;
  }
};

// Registration and the declarations both read this table, so an entry added here reaches both. The
// second string names the arguments in the order the handler reads them.
constexpr vm::BuiltinDef<ThumbnailBuiltins> kThumbnailBuiltins[] = {
    {"capture_save_thumbnail", "width, height [, page]", [](ThumbnailBuiltins& b, BuiltinCall& call) { b.capture(call); }},
    {"draw_save_thumbnail", "page, x, y",
     [](ThumbnailBuiltins& b, BuiltinCall& call) {
       call.returnInt(b.draw(b.persistence.snapshot().thumbnail, call.intArg(0), call.intArg(1), call.intArg(2)));
     }},
    {"draw_slot_thumbnail", "slot, page, x, y", [](ThumbnailBuiltins& b, BuiltinCall& call) { b.drawSlot(call); }},
    {"make_thumbnail", "source, sx, sy, sw, sh, target, tx, ty, tw, th",
     [](ThumbnailBuiltins& b, BuiltinCall& call) { b.make(call); }},
};

}  // namespace

Thumbnail shrinkPage(const Page& page, const Rect& source, int32_t width, int32_t height, Rect cells) {
  if (width <= 0 || height <= 0) return {};
  if (cells.width <= 0 || cells.height <= 0) cells = {0, 0, width, height};
  Thumbnail t{cells.width, cells.height, std::vector<uint8_t>(static_cast<size_t>(cells.width) * cells.height * 4, 0)};
  // Whole-number cell sizes. Shrinking 640 x 480 to 160 x 120 gives cw = ch = 4 and the offsets
  // (0,0), (1,2), (2,3) and (3,1), so each sample has its own row and column. When the result is
  // larger than the source, both are 0 and the four samples fall on the cell's start.
  int64_t cw = source.width / width, ch = source.height / height;
  const int64_t offsets[4][2] = {{cw / 5, ch / 5}, {cw * 2 / 5, ch * 3 / 5}, {cw * 3 / 5, ch * 4 / 5}, {cw * 4 / 5, ch * 2 / 5}};
  auto clampToInt = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  uint8_t* out = t.pixels.data();
  for (int32_t i = cells.y; i < cells.y + cells.height; ++i) {
    // Multiplying before dividing keeps rounding from adding up: 100 rows shrunk to 3 start at 0,
    // 33 and 66.
    int64_t top = source.y + int64_t{i} * source.height / height;
    for (int32_t j = cells.x; j < cells.x + cells.width; ++j, out += 4) {
      int64_t left = source.x + int64_t{j} * source.width / width;
      uint32_t sum[3] = {0, 0, 0};
      for (const auto& [dx, dy] : offsets) {
        uint32_t pixel = pixelAt(page, clampToInt(left + dx), clampToInt(top + dy));
        for (int c = 0; c < 3; ++c) sum[c] += pixel >> (8 * c) & 0xFF;
      }
      // Four samples sum to at most 1020, and 1020 >> 2 is 255, so the result fits a byte.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sum[c] >> 2);
    }
  }
  return t;
}

Rect drawThumbnail(const Thumbnail& t, Page& page, int32_t x, int32_t y) {
  if (t.empty() || page.bpp != 32) return {};
  int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  int64_t right = std::min<int64_t>(int64_t{x} + t.width, page.width);
  int64_t bottom = std::min<int64_t>(int64_t{y} + t.height, page.height);
  if (left >= right || top >= bottom) return {};
  for (int64_t row = top; row < bottom; ++row) {
    // Skips what was clipped at the top and left: with x = -5, left is 0 and each row starts 5
    // pixels in. Whole pixels are copied, so the thumbnail's fourth byte replaces the page's.
    const uint8_t* from = t.pixels.data() + ((row - y) * t.width + (left - x)) * 4;
    std::copy(from, from + (right - left) * 4, page.row(static_cast<int32_t>(row)) + left * 4);
  }
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
}

void registerThumbnailBuiltins(vm::BuiltinRegistry& registry, Persistence& persistence, ThumbnailPages pages,
                               ScriptErrors& errors) {
  // The shared object keeps the callbacks, but holds persistence and errors by reference, so both
  // must outlive the built-ins.
  registry.addTable<ThumbnailBuiltins>(
      kThumbnailBuiltins, std::make_shared<ThumbnailBuiltins>(ThumbnailBuiltins{persistence, std::move(pages), errors}));
}

vm::BuiltinSection thumbnailBuiltinSection() {
  return {"persist", vm::declarationsOf<ThumbnailBuiltins>(kThumbnailBuiltins)};
}

}  // namespace sorven::persist
