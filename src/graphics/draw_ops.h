#pragma once
// Drawing operations on pages: copies, blends, fills, filters and the composition rules that
// sprites and text use. Each returns the destination area it changed (after clipping), or
// nothing when nothing was drawn; the caller invalidates that area. Depth pairings that an
// operation does not support draw nothing; the script built-ins report them first.
//
// Colours are script colour values: red in bits 0-7, green 8-15, blue 16-23.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/random.h"
#include "graphics/draw_clip.h"
#include "graphics/page.h"

namespace sorven::graphics {

using Changed = std::optional<Rect>;

// The page's alpha page when it is usable: 8-bit and of the page's own size.
Page* alphaOf(const Page& page);

// 0x00RRGGBB pixel word (bytes B, G, R, 0) of a colour value.
uint32_t pixelOfColour(int32_t colour);
int32_t colourOfPixel(uint32_t pixel);

// ---- The basic rules on an already clipped area. ----

// 32->32 all four bytes, 8->8 indices, 8->32 colour table B, G, R (X stays), 32->8 the red byte.
// Works within one page, overlapping or not, as if through a buffer.
void plainCopy(const Page& source, const CopyArea& area, Page& target);
// Uniform blend with transparency t (0 source covers ... 255 destination stays).
void uniformBlend(const Page& source, const CopyArea& area, Page& target, int t);
// Composite through the per-pixel transparency `sourceAlpha` (of the source's size), plus t;
// a destination alpha page then multiplies by the source transparency. 32-bit destination only.
void alphaComposite(const Page& source, const Page& sourceAlpha, const CopyArea& area, Page& target, int t);

// The sprite composition rule, chosen by the source's draw mode.
Changed compose(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy, int t);

// An 8-bit coverage mask, as text rendering produces it.
struct MaskView {
  const uint8_t* bits;
  int32_t width, height, stride;
};
// Paints `colour` through the mask at (dx, dy) of a 32-bit page.
Changed maskedFill(Page& target, int32_t dx, int32_t dy, const MaskView& mask, int32_t colour);

// ---- Operations of the drawing built-ins (arguments already checked for depth). ----

Changed copyRect(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy);
Changed extCopy(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy, int t);
Changed mulCopy(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy);
Changed revMulCopy(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy);
// Exchanges the two rectangles (and their alpha rectangles when both pages have alpha pages).
std::optional<CopyArea> swapRects(Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy);
// Nearest-pixel scaled copy of `src` onto `dst` by error accumulators.
Changed modCopy(const Page& source, const Rect& src, Page& target, const Rect& dst);

Changed boxFill(Page& page, const Rect& rect, int32_t colour);
Changed extBoxFill(Page& page, const Rect& rect, int32_t colour, int t);
Changed mulBoxFill(Page& page, const Rect& rect, int32_t colour);
Changed overlayBoxFill(Page& page, const Rect& rect, int32_t colour);
Changed reverseRect(Page& page, const Rect& rect);
// Without `keep` the pixels become the tint; 8-bit pages tint their colour table (the whole
// page changes then).
Changed sepia(Page& page, const Rect& rect, int32_t colour1, int32_t colour2, std::optional<int> keep);

// Colour value of a pixel, -1 outside the page.
int32_t pointGet(const Page& page, int32_t x, int32_t y);
Changed pointSet(Page& page, int32_t x, int32_t y, int32_t colour);

// The 256-entry table of the alpha-table built-ins: elements clamped to 0 ... 255.
using AlphaTable = std::array<uint8_t, 256>;
AlphaTable clampedTable(std::span<const int32_t> elements);
Changed makeAlphaTable(const Page& source, Page& target, const AlphaTable& table);
Changed alphaTabledCopy(const Page& source, const Rect& src, Page& target, int32_t dx, int32_t dy, const Page& base,
                        const AlphaTable& table);
// Outline copy driven by the table page; `elements` holds at least 256 entries.
Changed fuchidoriCopy(const Page& source, Page& target, const Page& tablePage, int32_t dx, int32_t dy,
                      std::span<const int32_t> elements);
// Blocks of size x size get the mean of three random source pixels.
Changed makeMosaic(const Page& source, Rect src, Page& target, int32_t dx, int32_t dy, int32_t size,
                   ScriptRandom& random);

}  // namespace sorven::graphics
