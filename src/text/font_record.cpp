/*
 * Fills in a style record's face name and reads character codes, stepping through Shift-JIS text
 * by whole characters.
 */
#include "text/font_record.h"

#include "common/sjis.h"

namespace sorven::text {

namespace {
constexpr std::string_view kMincho = "\x96\xbe\x92\xa9";  // "明朝"
constexpr size_t kFaceBytes = 31;
}  // namespace

bool isMinchoFace(std::string_view sjisFace) {
  // Walk by characters so that a trail byte never starts a false match.
  for (size_t pos = 0; pos < sjisFace.size(); pos += sjis::charLength(sjisFace, pos))
    if (sjisFace.substr(pos, kMincho.size()) == kMincho) return true;
  return false;
}

void setFace(FontRecord& record, std::string_view sjisFace, bool vertical) {
  std::string face = vertical ? "@" : "";
  for (size_t pos = 0; pos < sjisFace.size();) {
    size_t length = sjis::charLength(sjisFace, pos);
    // The '@' counts too: a vertical name has 30 bytes left, or 15 two-byte characters. Double
    // strike is then judged on the cut name.
    if (face.size() + length > kFaceBytes) break;
    face.append(sjisFace.substr(pos, length));
    pos += length;
  }
  record.faceName = face;
  record.doubleStrike = isMinchoFace(face) ? 1 : 0;
}

// `pos` must lie inside the text; the bytes 0x96 0xBE give 0x96 + 256 x 0xBE = 0xBE96.
uint16_t characterCode(std::string_view text, size_t pos) {
  auto first = static_cast<uint8_t>(text[pos]);
  if (sjis::charLength(text, pos) == 1) return first;
  return static_cast<uint16_t>(first + 256 * static_cast<uint8_t>(text[pos + 1]));
}

}  // namespace sorven::text
