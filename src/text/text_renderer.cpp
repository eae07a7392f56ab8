/*
 * Turns a string into ink values in a mask, then paints that mask onto a page several times.
 * `renderText` runs the whole path: `rasteriseLine` fills `mask_`, `effectPlan` lists the offset
 * draws, and `compositeMask` paints each of them before the text itself. The mask, the glyph
 * buffer, the column cell and the current font are members reused between calls, so each call
 * overwrites what the last one left. Glyphs come from the cache when it serves the record, and
 * otherwise from the font through `drawGlyph`.
 */
#include "text/text_renderer.h"

#include <algorithm>

#include "common/sjis.h"
#include "graphics/draw_ops.h"

namespace sorven::text {

namespace {

constexpr size_t kKeptAdvances = 1024;

// An empty rectangle yields the other one unchanged. This lets `renderText` start from an empty
// rectangle, and keeps a draw that changed nothing from stretching the union to the origin.
graphics::Rect unite(const graphics::Rect& a, const graphics::Rect& b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  int32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  int32_t right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

graphics::Rect clipToPage(const graphics::Rect& r, const graphics::Page& page) {
  int32_t left = std::max(r.x, 0), top = std::max(r.y, 0);
  int32_t right = std::min(r.x + r.width, page.width), bottom = std::min(r.y + r.height, page.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

// The eight draws of the outline, `l` pixels around the text.
void addRing(std::vector<EffectDraw>& draws, int32_t l, uint32_t colour) {
  for (auto [dx, dy] : {std::pair{l, l}, {-l, l}, {l, -l}, {-l, -l}, {l, 0}, {-l, 0}, {0, -l}, {0, l}})
    draws.push_back({dx, dy, colour});
}

}  // namespace

LogFontSize logFontSize(const FontRecord& record, int32_t factor) {
  LogFontSize size;
  // For a 12 x 25 record at factor 4 the width is 48 + 2 = 50. At factor 1 the extra is 1 / 2 = 0,
  // so odd heights change nothing there.
  size.width = factor * record.width + (record.height % 2 != 0 ? factor / 2 : 0);
  size.height = factor * record.height;
  // A negative LOGFONT height asks for the character height instead of the cell height. A height
  // of 24 at factor 4 gives -96 * 96 / 100 = -92, the division truncating towards zero.
  if (record.heightIsCharHeight) size.height = -(factor * record.height) * 96 / 100;
  return size;
}

uint8_t filter4x4(const InkMask& buffer, int32_t left, int32_t top) {
  int32_t sum = 0;
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c) sum += buffer.at(left + c, top + r);
  sum += buffer.at(left + 1, top + 1) + buffer.at(left + 2, top + 1) + buffer.at(left + 1, top + 2) +
         buffer.at(left + 2, top + 2);
  // The weights add up to 16 + 4 = 20, so an even block keeps its value: sixteen samples of 255
  // plus four more make 5100, and 5100 / 20 is 255 again.
  return static_cast<uint8_t>(sum / 20);
}

EffectPlan effectPlan(const FontRecord& record, bool shadow, bool fuchidori) {
  const int32_t h = record.height;
  // The integer divisions reach 0 for small text, hence the lower bound of 1. A height of 36 gives
  // l = 2, L = 4 and b = 4; a height of 8 gives l = 1, L = 2 and b = 1.
  const int32_t l = std::max(1, h / 18), L = 2 * l, b = std::max(1, h / 9);
  const uint32_t k = record.effectColour();
  const int32_t style = record.effectStyle();
  EffectPlan plan;
  if (style > 8) return plan;  // 9-127: no effect
  auto& d = plan.draws;
  switch (style) {
    case 0: d.push_back({b, l, k}); break;
    case 1: addRing(d, l, k); break;
    case 2:
    case 8:
      addRing(d, l, k);
      d.push_back({L, L, k});
      d.push_back({L, l, k});
      break;
    case 3:
      // The OR sets the top bit of each colour channel, so 0x102030 becomes 0x90A0B0. These draws
      // go in ahead of the ring because the list is painted in order and the ring has to cover
      // them where they overlap.
      d.push_back({L, L, k | 0x808080});
      d.push_back({L, l, k | 0x808080});
      addRing(d, l, k);
      break;
    default: {  // 4-7: a shadow and an outline, each as the player allows
      const uint32_t shade = style >= 6 ? k : k | 0x505050;
      const int32_t right = style == 5 ? L + 1 : L;
      if (shadow) d.insert(d.end(), 2, EffectDraw{right, L, shade});
      if (fuchidori) addRing(d, l, k);
    }
  }
  // The growth depends on style and height alone, so the rectangle handed back keeps its size when
  // the player turns shadow or outline off. At height 36, style 0 grows by 5 x 2 and style 4 by 9
  // x 4.
  plan.growWidth = style <= 1 ? b + 1 : 2 * b + 1;
  plan.growHeight = style <= 1 ? l : L;
  return plan;
}

TextRenderer::TextRenderer(FontLibrary& fonts, GlyphCache& cache, TextSettings settings,
                           std::function<bool()> skipping)
    : fonts_(fonts), cache_(cache), settings_(settings), skipping_(std::move(skipping)) {}

TextRenderer::~TextRenderer() = default;

int32_t TextRenderer::factor() const {
  if (antialias_ == 0) return 1;
  // Without a `skipping_` callback, mode 2 behaves like the modes that are always on.
  if (antialias_ == 2 && skipping_ && skipping_()) return 1;
  return 4;
}

bool TextRenderer::cacheServes(const FontRecord& record) const {
  // The key holds the plain cell size times four, not the result of `logFontSize`. A 12 x 25
  // record looks for 48 x 100, although its font is requested 50 wide.
  return factor() == 4 && !cache_.empty() && cache_.key() == CacheKey{record.faceName, record.width * 4, record.height * 4};
}

// Holds one font at a time. The returned reference ends with the next call that needs another face
// or size, and a change of factor normally changes the size.
Font& TextRenderer::fontFor(const FontRecord& record, int32_t factor) {
  LogFontSize size = logFontSize(record, factor);
  if (!font_ || font_->face() != record.faceName || font_->size() != size) {
    // Releasing the old font first leaves `font_` null if opening the new one throws, so the next
    // call tries again instead of using a font that does not match.
    font_.reset();
    font_ = std::make_unique<Font>(fonts_, record.faceName, size);
    // Wide enough for the advance box centred at 4 x advance; tall enough for every row the
    // filter reads, also when the em is only 96 % of the cell.
    glyph_.resize(8 * std::max(size.width, 1), factor * std::max(record.height, 1) + 2);
  }
  return *font_;
}

int32_t TextRenderer::advanceOf(const FontRecord& record, uint16_t code) {
  if (cacheServes(record) && cache_.find(code)) return cache_.advance(code);
  int32_t f = factor();
  int32_t cx = fontFor(record, f).extent(code);
  if (f == 1) return cx;
  // Rounds the 4x extent up to whole pixels, then takes one off single-byte codes. An extent of 49
  // gives 52 / 4 = 13 for a full-width character and 12 for a half-width one.
  return (cx + 3) / 4 - (code < 256 ? 1 : 0);
}

int32_t TextRenderer::breakingAdvance(const FontRecord& record, uint16_t code) {
  if (cacheServes(record) && cache_.find(code)) return cache_.advance(code);
  const int32_t f = factor();
  const int32_t cx = fontFor(record, f).extent(code);
  return f == 1 ? cx : (cx + 3) / 4;
}

TextRenderer::Extent TextRenderer::measureText(const FontRecord& record, std::string_view text, bool keep) {
  if (keep) advances_.clear();
  Extent extent{0, record.height};
  for (size_t pos = 0; pos < text.size(); pos += sjis::charLength(text, pos)) {
    int32_t advance = advanceOf(record, characterCode(text, pos));
    // The limit applies to the kept list only; the total below still counts every character. With
    // `keep` false, the list from an earlier call stays as it was.
    if (keep && advances_.size() < kKeptAdvances) advances_.push_back(advance);
    extent.advance += advance;
  }
  return extent;
}

// Draws the character into `glyph_` around a centre line, then copies the box of `advance` columns
// into the mask. At 4x the centre is near 4 * advance and sampling starts at 2 * advance: for an
// advance of 12 that is columns 24 to 71 around 48. Ink outside the box is cut off, and pixels
// inside it are overwritten, not blended.
void TextRenderer::drawGlyph(const FontRecord& record, uint16_t code, int32_t advance, int32_t f, InkMask& into,
                             int32_t px, int32_t y) {
  Font& font = fontFor(record, f);
  glyph_.clear();
  const bool twice = record.doubleStrike && !settings_.fontCacheSmart;
  if (f == 4) {
    font.draw(code, glyph_, 4 * advance + 1, 1);
    // Together with the first draw, these strikes form a square of four positions two samples
    // apart, which is half a pixel after filtering. At 1x the second strike lies a whole pixel to
    // the right.
    if (twice)
      for (auto [cx, top] : {std::pair{4 * advance - 1, 1}, {4 * advance + 1, -1}, {4 * advance - 1, -1}})
        font.draw(code, glyph_, cx, top);
  } else {
    font.draw(code, glyph_, advance, 0);
    if (twice) font.draw(code, glyph_, advance + 1, 0);
  }
  const int32_t rows = std::min(record.height, into.height - y);
  const int32_t columns = std::min(advance, into.width - px);
  // Both loops start where the glyph enters the mask. With `px` = -3, `j` starts at 3 and `out[3]`
  // is column 0 of the row.
  for (int32_t r = std::max(0, -y); r < rows; ++r) {
    uint8_t* out = into.bits.data() + static_cast<size_t>(y + r) * into.width + px;
    for (int32_t j = std::max(0, -px); j < columns; ++j)
      out[j] = f == 4 ? filter4x4(glyph_, 2 * advance + 4 * j, 4 * r) : glyph_.at(advance / 2 + j, r);
  }
}

int32_t TextRenderer::rasteriseLine(const FontRecord& record, std::string_view text, int32_t x, int32_t y) {
  if (settings_.vertical) return rasteriseColumn(record, text, x, y);
  const int32_t height = std::max(record.height, 1);
  if (mask_.width != settings_.clientWidth || mask_.height != height) mask_.resize(settings_.clientWidth, height);
  mask_.clear();
  const int32_t f = factor();
  const bool cached = cacheServes(record);
  // A string that starts left of or above the mask neither uses nor stores cached glyphs.
  const bool penClipped = x < 0 || y < 0;
  int32_t px = x;
  for (size_t pos = 0; pos < text.size(); pos += sjis::charLength(text, pos)) {
    const uint16_t code = characterCode(text, pos);
    const int32_t advance = advanceOf(record, code);
    // Only a glyph lying wholly inside the mask may go through the cache, since a clipped one
    // would be stored incomplete. The mask is one record high, so for a positive height this holds
    // only at y = 0.
    const bool fits = !penClipped && px + advance <= mask_.width && y + record.height <= mask_.height;
    auto glyph = cached ? cache_.find(code) : std::nullopt;
    if (glyph && fits) {
      // Cached rows are packed `advance` bytes apart, while the mask's rows are `mask_.width`
      // apart, so they are copied one by one.
      for (int32_t r = 0; r < record.height; ++r)
        std::copy_n(glyph->rows + static_cast<size_t>(r) * advance, advance,
                    mask_.bits.data() + static_cast<size_t>(y + r) * mask_.width + px);
    } else {
      drawGlyph(record, code, advance, f, mask_, px, y);
      if (cached && !glyph && fits)
        cache_.store(code, advance, mask_.bits.data() + static_cast<size_t>(y) * mask_.width + px, mask_.width);
    }
    px += advance;
  }
  // Runs after all glyphs are in place, so the cache keeps unthickened glyphs and ink can grow
  // across the border between two characters. The returned advance does not change.
  if (settings_.bold) embolden(x, y, px - x, record.height);  // horizontal writing only
  return px - x;
}

namespace {

// Characters an '@' face lays on their side in a column: half-width ones, brackets and long marks.
bool turnedInColumns(uint16_t code) {
  static const std::string turned = sjis::fromUtf8("ー―～…‥－＝「」『』（）【】〔〕［］｛｝〈〉《》→←");
  if (code < 256) return true;
  // The low byte of a code is the first byte of the character in the string.
  const char pair[2] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
  // Every listed character takes two bytes in Shift-JIS. Steps of two keep the comparison on
  // character borders, where a trail byte cannot pair up with the next lead byte.
  for (size_t pos = 0; pos + 1 < turned.size(); pos += 2)
    if (turned[pos] == pair[0] && turned[pos + 1] == pair[1]) return true;
  return false;
}

}  // namespace

// A column: `height` wide, each character `advance` rows tall from the pen row down. Cached
// column glyphs are advance rows of height bytes (the column mask's own rows).
int32_t TextRenderer::rasteriseColumn(const FontRecord& record, std::string_view text, int32_t x, int32_t y) {
  const int32_t height = std::max(record.height, 1);
  if (mask_.width != height || mask_.height != settings_.clientHeight) mask_.resize(height, settings_.clientHeight);
  mask_.clear();
  const bool cached = cacheServes(record);
  const bool penClipped = x < 0 || y < 0;
  int32_t py = y;
  for (size_t pos = 0; pos < text.size(); pos += sjis::charLength(text, pos)) {
    const uint16_t code = characterCode(text, pos);
    const int32_t advance = advanceOf(record, code);
    const bool fits = !penClipped && x == 0 && py >= 0 && py + advance <= mask_.height;
    auto glyph = cached ? cache_.find(code) : std::nullopt;
    // Clamping keeps the pointer inside the mask's start for a pen above it. The pointer is used
    // only when `fits` holds, and then `py` is not negative.
    uint8_t* rows = mask_.bits.data() + static_cast<size_t>(std::max(py, 0)) * mask_.width;
    if (glyph && fits) {
      // The mask is exactly `height` wide, so the character's rows lie end to end and one copy
      // moves them all.
      std::copy_n(glyph->rows, static_cast<size_t>(advance) * height, rows);
    } else {
      turnInto(record, code, advance, py);
      // The column's rows are contiguous: stored as `height` runs of `advance` bytes.
      if (cached && !glyph && fits) cache_.store(code, advance, rows, advance);
    }
    py += advance;
  }
  return py - y;
}

// Draws one character upright into the cell, then sets it into the column at row `py`: turned
// clockwise, or standing and centred across the column.
void TextRenderer::turnInto(const FontRecord& record, uint16_t code, int32_t advance, int32_t py) {
  const int32_t h = mask_.width;
  if (cell_.width != std::max(advance, 1) || cell_.height != h) cell_.resize(advance, h);
  cell_.clear();
  drawGlyph(record, code, advance, factor(), cell_, 0, 0);
  const bool turned = turnedInColumns(code);
  for (int32_t i = 0; i < advance; ++i) {
    // Rows are tested one at a time, so a character crossing the top or bottom edge still shows
    // the part inside.
    if (py + i < 0 || py + i >= mask_.height) continue;
    uint8_t* row = mask_.bits.data() + static_cast<size_t>(py + i) * h;
    // Turning makes cell column `i` into row `i`, with the cell's bottom row at the left. At h =
    // 24 the lower left sample (0, 23) lands at the top left. A standing character 20 wide is
    // shifted by (24 - 20) / 2 = 2 columns.
    for (int32_t j = 0; j < h; ++j)
      row[j] = turned ? cell_.at(i, h - 1 - j) : cell_.at(j - (h - advance) / 2, i);
  }
}

// Grows the ink one pixel to the left and upwards: each pixel takes the least of itself and its
// right, lower and lower-right neighbours, which are still unchanged when it is visited.
void TextRenderer::embolden(int32_t x, int32_t y, int32_t length, int32_t height) {
  // The last column and row are read as neighbours but not written, having no neighbours of their
  // own. A length of 24 from x = 0 changes columns 0 to 22.
  const int32_t left = std::max(x, 0), right = std::min(x + length - 1, mask_.width - 1);
  const int32_t top = std::max(y, 0), bottom = std::min(y + height - 1, mask_.height - 1);
  for (int32_t r = top; r < bottom; ++r) {
    uint8_t* row = mask_.bits.data() + static_cast<size_t>(r) * mask_.width;
    const uint8_t* below = row + mask_.width;
    for (int32_t c = left; c < right; ++c) row[c] = std::min({row[c], row[c + 1], below[c], below[c + 1]});
  }
}

graphics::Rect TextRenderer::compositeMask(graphics::Page& page, const graphics::Rect& area, int32_t dx, int32_t dy,
                                           uint32_t colour) const {
  graphics::Rect within{std::max(area.x, 0), std::max(area.y, 0), 0, 0};
  within.width = std::min(area.x + area.width, mask_.width) - within.x;
  within.height = std::min(area.y + area.height, mask_.height) - within.y;
  if (within.width <= 0 || within.height <= 0) return {};
  graphics::MaskView view{mask_.bits.data() + static_cast<size_t>(within.y) * mask_.width + within.x, within.width,
                          within.height, mask_.width};
  // The target moves by as much as clipping cut from the area. If `area.x` is -3, `within.x` is 0
  // and painting starts at dx + 3, so the ink stays where it would have been.
  auto changed = graphics::maskedFill(page, dx + within.x - area.x, dy + within.y - area.y, view,
                                      static_cast<int32_t>(colour & 0xFFFFFF));
  return changed.value_or(graphics::Rect{});
}

int32_t TextRenderer::renderText(const FontRecord& record, graphics::Page& page, std::string_view text,
                                 graphics::Rect& out, graphics::Invalidation& damage) {
  const int32_t advance = rasteriseLine(record, text, 0, 0);
  const bool column = settings_.vertical;
  // The painted area stops at the mask's edge, but the returned advance does not: 700 pixels of
  // text in a 640 wide mask paint 640 and still return 700.
  graphics::Rect text_area{0, 0, std::min(column ? record.height : advance, mask_.width),
                           std::min(column ? advance : record.height, mask_.height)};
  // A column hangs left of the pen: the pen is its right edge.
  const int32_t left = column ? record.x - record.height : record.x;
  EffectPlan plan = effectPlan(record, settings_.shadow, settings_.fuchidori);
  graphics::Rect changed;
  for (const EffectDraw& draw : plan.draws)
    changed = unite(changed, compositeMask(page, text_area, left + draw.dx, record.y + draw.dy, draw.colour));
  // The text goes on last, over its own shadow and outline, all taken from the one mask rasterised
  // above.
  changed = unite(changed, compositeMask(page, text_area, left, record.y, record.color));
  out = {left, record.y, text_area.width + plan.growWidth, text_area.height + plan.growHeight};
  // The outline also reaches left of and above the text, beyond the rectangle handed back.
  changed = unite(changed, clipToPage(out, page));
  if (changed.width > 0) damage.invalidate(page, changed);
  return advance;
}

}  // namespace sorven::text
