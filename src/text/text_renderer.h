#pragma once
// Text into pixels: measuring a Shift-JIS string, rasterising it into the line mask (glyphs at
// four times the size through the 4x4 filter, or at 1x without anti-aliasing), and compositing
// the mask with the effect styles into a page. The message layout draws every line through
// `renderText`; it may also use the three steps on their own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "graphics/invalidation.h"
#include "graphics/page.h"
#include "graphics/rect.h"
#include "text/font_face.h"
#include "text/font_record.h"
#include "text/glyph_cache.h"

namespace sorven::text {

// What the runtime reads once at start-up.
struct TextSettings {
  int32_t clientWidth = 640;    // CLIENT_WIDTH: the line mask's width
  int32_t clientHeight = 480;   // CLIENT_HEIGHT: the column mask's height in vertical writing
  bool vertical = false;        // TATEGAKI: text runs down in columns
  bool fontCacheSmart = false;  // FONTCACHESMART: no double strike, "fca_" cache files
  bool bold = false;            // FontBold
  bool shadow = true;           // FontShadow
  bool fuchidori = true;        // Fuchidori
};

// The LOGFONT of a record at factor 1 or 4: odd heights widen by f/2; character-height mode
// asks for 96 % of the height as the em.
LogFontSize logFontSize(const FontRecord& record, int32_t factor);

// The 4x4 filter of weight 20: all sixteen samples of the block at (left, top) of the glyph
// buffer plus its four centre samples once more.
uint8_t filter4x4(const InkMask& buffer, int32_t left, int32_t top);

// The draws behind the text that an effect style asks for, in order, and how much they grow the
// drawn rectangle. h = height, l = max(1, h/18), L = 2l, b = max(1, h/9).
struct EffectDraw {
  int32_t dx, dy;
  uint32_t colour;
  bool operator==(const EffectDraw&) const = default;
};
struct EffectPlan {
  std::vector<EffectDraw> draws;
  int32_t growWidth = 0, growHeight = 0;
};
EffectPlan effectPlan(const FontRecord& record, bool shadow, bool fuchidori);

class TextRenderer {
 public:
  // `skipping` tells whether skip mode is on, for antialias mode 2.
  TextRenderer(FontLibrary& fonts, GlyphCache& cache, TextSettings settings, std::function<bool()> skipping);
  ~TextRenderer();

  // font_antialias: 0 never, 2 not while skipping, anything else always.
  void setAntialias(int32_t mode) { antialias_ = mode; }
  int32_t factor() const;
  // The glyph cache serves the record: same face and cell size, and glyphs drawn at 4x.
  bool cacheServes(const FontRecord& record) const;

  struct Extent {
    int32_t advance = 0;
    int32_t height = 0;
  };
  // The total advance; with `keep`, each character's advance goes to `advances()` (up to 1,024).
  Extent measureText(const FontRecord& record, std::string_view text, bool keep);
  const std::vector<int32_t>& advances() const { return advances_; }
  // One character's advance at the current factor, as measuring and drawing use it.
  int32_t advanceOf(const FontRecord& record, uint16_t code);
  // The advance the message layout breaks lines by: at 4x (cx + 3) / 4 for every character,
  // without the one pixel measuring takes off half-width ones.
  int32_t breakingAdvance(const FontRecord& record, uint16_t code);

  // Clears the line mask (sized CLIENT_WIDTH x height) and draws the text with its pen at
  // (x, y) of the mask; a pen left of or above the mask draws what shows but stores nothing in
  // the cache. Returns the advance. In vertical writing the mask is a column, height wide and
  // CLIENT_HEIGHT tall, the pen moves down, full-width characters stand upright and half-width
  // ones, brackets and long marks are turned 90 degrees clockwise, as the '@' faces show them.
  int32_t rasteriseLine(const FontRecord& record, std::string_view text, int32_t x = 0, int32_t y = 0);
  const InkMask& lineMask() const { return mask_; }

  // Paints `area` of the line mask in `colour` at (dx, dy) of a 32-bit page; the changed area,
  // clipped, or an empty rectangle.
  graphics::Rect compositeMask(graphics::Page& page, const graphics::Rect& area, int32_t dx, int32_t dy,
                               uint32_t colour) const;

  // Draws the text at the record's pen with its effect, reports the changed area to `damage`,
  // sets `out` to the drawn rectangle (effects included) and returns the advance.
  int32_t renderText(const FontRecord& record, graphics::Page& page, std::string_view text, graphics::Rect& out,
                     graphics::Invalidation& damage);

 private:
  Font& fontFor(const FontRecord& record, int32_t factor);
  void drawGlyph(const FontRecord& record, uint16_t code, int32_t advance, int32_t factor, InkMask& into, int32_t px,
                 int32_t y);
  int32_t rasteriseColumn(const FontRecord& record, std::string_view text, int32_t x, int32_t y);
  void turnInto(const FontRecord& record, uint16_t code, int32_t advance, int32_t py);
  void embolden(int32_t x, int32_t y, int32_t length, int32_t height);

  FontLibrary& fonts_;
  GlyphCache& cache_;
  TextSettings settings_;
  std::function<bool()> skipping_;
  int32_t antialias_ = 1;
  std::unique_ptr<Font> font_;
  InkMask glyph_;
  InkMask mask_;
  InkMask cell_;  // one character drawn upright, to be set into a column
  std::vector<int32_t> advances_;
};

}  // namespace sorven::text
