/*
 * Finds a font file through fontconfig from a Shift-JIS face name, opens it with FreeType and
 * turns 16-bit character codes into advances and one-bit shapes. FontLibrary owns both library
 * handles, and a Font opens its face on the FreeType one, so the library must outlive its fonts.
 * Measuring and drawing go from the code through Unicode to a glyph index, then load the glyph
 * into the face's single slot, which the next load overwrites.
 */
#include "text/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "common/sjis.h"

namespace sorven::text {

void InkMask::resize(int32_t w, int32_t h) {
  // At least one pixel each way, so the buffer is never empty; all of it returns to no ink even
  // when the size stays.
  width = std::max(w, 1);
  height = std::max(h, 1);
  bits.assign(static_cast<size_t>(width) * height, 255);
}

struct FontLibrary::Impl {
  FT_Library freetype = nullptr;
  FcConfig* config = nullptr;
};

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->freetype) != 0) throw std::runtime_error("FreeType cannot be started");
  // A null result is tolerated: match() then finds no file and addApplicationFont() returns false.
  impl_->config = FcInitLoadConfigAndFonts();
}

FontLibrary::~FontLibrary() {
  if (impl_->config) FcConfigDestroy(impl_->config);
  FT_Done_FreeType(impl_->freetype);
}

bool FontLibrary::addApplicationFont(const std::filesystem::path& file) {
  return impl_->config &&
         FcConfigAppFontAddFile(impl_->config, reinterpret_cast<const FcChar8*>(file.c_str())) == FcTrue;
}

namespace {

// The Windows faces games name most, and the installed faces drawn like them.
struct Substitute {
  std::string_view windowsName;
  const char* family;
};
constexpr Substitute kSubstitutes[] = {
    {"ＭＳ ゴシック", "IPAGothic"}, {"MS Gothic", "IPAGothic"},   {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"MS PGothic", "IPAPGothic"},   {"ＭＳ 明朝", "IPAMincho"},   {"MS Mincho", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},  {"MS PMincho", "IPAPMincho"},
};

// "@MS Gothic" loses its '@' and becomes "IPAGothic"; a name not in the table goes to fontconfig
// as it is, in UTF-8.
std::string familyFor(std::string_view sjisFace) {
  if (!sjisFace.empty() && sjisFace.front() == '@') sjisFace.remove_prefix(1);  // the vertical form
  std::string utf8 = sjis::toUtf8(sjisFace);
  for (const auto& s : kSubstitutes)
    if (utf8 == s.windowsName) return s.family;
  return utf8;
}

// The pattern owns the string it hands out, so it is copied here before the caller destroys the
// pattern.
std::string stringOf(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch ? reinterpret_cast<char*>(value) : "";
}

}  // namespace

FontLibrary::FaceFile FontLibrary::match(std::string_view sjisFace) const {
  FaceFile found;
  if (!impl_->config) return found;
  std::string family = familyFor(sjisFace);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Asking for Japanese makes a face that is not installed fall back to a Japanese one.
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  // Both substitutions must come before FcFontMatch, which expects a pattern completed by the
  // configuration's rules and the defaults.
  FcConfigSubstitute(impl_->config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* best = FcFontMatch(impl_->config, pattern, &result)) {
    found.path = stringOf(best, FC_FILE);
    found.family = stringOf(best, FC_FAMILY);
    FcPatternGetInteger(best, FC_INDEX, 0, &found.index);
    FcPatternDestroy(best);
  }
  FcPatternDestroy(pattern);
  return found;
}

struct Font::Impl {
  FT_Face face = nullptr;
  int32_t ascent = 0;  // pixels from the cell top to the baseline
  std::unordered_map<uint16_t, FT_UInt> glyphs;
  std::unordered_map<uint16_t, int32_t> extents;  // measured once: text is measured several times

  FT_UInt glyphOf(uint16_t code) {
    auto it = glyphs.find(code);
    if (it != glyphs.end()) return it->second;
    // The low byte is the first one: code 0xBE96 becomes the bytes 0x96 0xBE, "明".
    std::string bytes(1, static_cast<char>(code & 0xFF));
    if (code > 0xFF) bytes += static_cast<char>(code >> 8);
    std::string utf8 = sjis::toUtf8(bytes);
    FT_UInt glyph = FT_Get_Char_Index(face, decodeFirst(utf8));
    glyphs.emplace(code, glyph);
    return glyph;
  }

  // Decodes the first UTF-8 character only: E6 98 8E gives 0x6000 + 0x600 + 0xE = 0x660E. Bytes
  // past the end count as 0.
  static uint32_t decodeFirst(const std::string& utf8) {
    if (utf8.empty()) return 0;
    auto b = [&](size_t i) { return i < utf8.size() ? static_cast<uint8_t>(utf8[i]) & 0x3Fu : 0u; };
    auto lead = static_cast<uint8_t>(utf8[0]);
    if (lead < 0x80) return lead;
    if (lead < 0xE0) return (lead & 0x1Fu) << 6 | b(1);
    if (lead < 0xF0) return (lead & 0x0Fu) << 12 | b(1) << 6 | b(2);
    return (lead & 0x07u) << 18 | b(1) << 12 | b(2) << 6 | b(3);
  }

  // Embedded bitmaps are refused so that the shape comes from the outline whatever the size.
  bool load(uint16_t code, FT_Int32 flags) { return FT_Load_Glyph(face, glyphOf(code), flags | FT_LOAD_NO_BITMAP) == 0; }
};

namespace {

// Ascent and descent of the cell as GDI measures it (the OS/2 Windows metrics), in font units.
std::pair<int32_t, int32_t> cellMetrics(FT_Face face) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) return {os2->usWinAscent, os2->usWinDescent};
  return {face->ascender, -face->descender};
}

}  // namespace

Font::Font(FontLibrary& library, std::string_view sjisFace, LogFontSize size)
    : impl_(std::make_unique<Impl>()), face_(sjisFace), size_(size) {
  FontLibrary::FaceFile file = library.match(sjisFace);
  if (file.path.empty() ||
      FT_New_Face(library.impl().freetype, file.path.c_str(), file.index, &impl_->face) != 0)
    throw std::runtime_error("no font can be opened for the face " + sjis::toUtf8(sjisFace));
  FT_Face face = impl_->face;
  auto [ascent, descent] = cellMetrics(face);
  // Keeps the divisions below from dividing by zero when a face gives no em size.
  int64_t units = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  // With 1000 units and a cell of 1200, height 24 gives an em of 24 x 1000 / 1200 = 20 pixels, and
  // height -24 an em of 24.
  int64_t cell = std::max<int64_t>(ascent + descent, 1);
  // A positive height is the cell; a negative one the em itself.
  int64_t emY = size.height < 0 ? -int64_t{size.height} : int64_t{size.height} * units / cell;
  emY = std::max<int64_t>(emY, 1);
  // The LOGFONT width is a half-width character's, half the em of a Japanese face.
  int64_t emX = size.width > 0 ? 2 * int64_t{size.width} : emY;
  FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(emX), static_cast<FT_UInt>(emY));
  // Rounded to the nearest pixel: an ascent of 880 units of 1000 at em 20 is 17.6, stored as 18.
  impl_->ascent = static_cast<int32_t>((ascent * emY + units / 2) / units);
}

Font::~Font() {
  if (impl_->face) FT_Done_Face(impl_->face);
}

int32_t Font::extent(uint16_t code) {
  auto it = impl_->extents.find(code);
  if (it != impl_->extents.end()) return it->second;
  int32_t cx = 0;
  // Advances are in 1/64 pixel: 672 is 10.5 and rounds to 11. The mono target is the one draw()
  // uses, so both work with the same hinted advance. A glyph that fails to load counts as 0 wide.
  if (impl_->load(code, FT_LOAD_TARGET_MONO)) cx = static_cast<int32_t>((impl_->face->glyph->advance.x + 32) >> 6);
  impl_->extents.emplace(code, cx);
  return cx;
}

void Font::draw(uint16_t code, InkMask& buffer, int32_t centreX, int32_t top) {
  if (!impl_->load(code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return;
  FT_GlyphSlot slot = impl_->face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
  int32_t advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  // With centre 20 and advance 11 the box starts at 15; bitmap_left is the ink's offset from
  // there.
  int32_t left = centreX - advance / 2 + slot->bitmap_left;
  // bitmap_top counts up from the baseline, hence the subtraction.
  int32_t rowTop = top + impl_->ascent - slot->bitmap_top;
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    int32_t y = rowTop + static_cast<int32_t>(r);
    if (y < 0 || y >= buffer.height) continue;
    const uint8_t* bits = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
    uint8_t* out = buffer.bits.data() + static_cast<size_t>(y) * buffer.width;
    for (unsigned c = 0; c < bitmap.width; ++c) {
      int32_t x = left + static_cast<int32_t>(c);
      // Bits run from the high end: column 10 is mask 0x20 of byte 1. Only ink is written, so
      // glyphs drawn earlier stay.
      if (x >= 0 && x < buffer.width && (bits[c >> 3] & (0x80 >> (c & 7)))) out[x] = 0;
    }
  }
}

}  // namespace sorven::text
