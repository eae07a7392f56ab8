#pragma once
// The text style: how a string looks and where it goes. A plain record copied by value; the
// fontout stack and the message console each keep their own.

#include <cstdint>
#include <string>
#include <string_view>

namespace sorven::text {

inline constexpr uint32_t kNoEffect = 0xFFFFFFFF;  // style 127: nothing drawn behind the text

struct FontRecord {
  std::string faceName = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // "ＭＳ ゴシック"
  int32_t heightIsCharHeight = 0;
  int32_t doubleStrike = 0;  // the face is a Mincho: strokes are thin, so glyphs are drawn twice
  int32_t height = 20;       // cell height at 1x
  int32_t width = 10;        // half-width character width at 1x
  int32_t pitch = 25;
  uint32_t color = 0xFFFFFF;  // COLORREF order: red in bits 0-7
  uint32_t effect = kNoEffect;  // bits 0-23 colour, bits 24-30 style
  int32_t noWait = 0;
  int32_t speed = -1;
  int32_t page = 0;  // target page handle
  int32_t x = 0, y = 0;
  int32_t originX = 0, originY = 0, areaWidth = 640, areaHeight = 480, indent = 0;

  int32_t effectStyle() const { return static_cast<int32_t>(effect >> 24 & 127); }
  uint32_t effectColour() const { return effect & 0xFFFFFF; }
};

// Faces whose name holds "明朝" are drawn with double strike.
bool isMinchoFace(std::string_view sjisFace);

// Sets the face (a leading '@' in vertical writing) and the double strike that goes with it.
// Face names are kept to the 31 bytes of the engine's field, cut at a character boundary.
void setFace(FontRecord& record, std::string_view sjisFace, bool vertical);

// The 16-bit code of the character at `pos`: the byte, or first + 256 x second.
uint16_t characterCode(std::string_view text, size_t pos);

}  // namespace sorven::text
