#pragma once
// The engine's GDI font calls over FreeType and fontconfig: a face found by its Shift-JIS name
// (faces that are not installed fall back to the best Japanese match), sized by the LOGFONT
// rules, that measures characters and draws them monochrome into an 8-bit buffer as TextOut
// does with TA_CENTER. FreeType's types stay inside font_face.cpp.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorven::text {

// A LOGFONT's two sizes in pixels. A negative height asks for that character height; a
// positive one for the cell height (ascent plus descent). Width 0: the face's own proportions.
struct LogFontSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const LogFontSize&) const = default;
};

// An 8-bit ink mask, the glyph buffer and the line mask alike: 255 no ink, 0 full ink. Reads
// outside it see no ink.
struct InkMask {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bits;

  void resize(int32_t w, int32_t h);
  void clear() { std::fill(bits.begin(), bits.end(), uint8_t{255}); }
  uint8_t at(int32_t x, int32_t y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 255 : bits[static_cast<size_t>(y) * width + x];
  }
};

class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Makes a font file known to face matching for the rest of the process; false when
  // fontconfig refuses it (not a font).
  bool addApplicationFont(const std::filesystem::path& file);

  struct FaceFile {
    std::string path;
    int index = 0;
    std::string family;  // UTF-8, as fontconfig names the face it chose
  };
  // The file of the face, or of the best Japanese match when it is not installed ("ＭＳ ゴシック"
  // and "ＭＳ 明朝" and their P forms go to the IPA faces). Empty path: no font at all.
  FaceFile match(std::string_view sjisFace) const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

class Font {
 public:
  // Throws std::runtime_error naming the face when no font file can be opened at all.
  Font(FontLibrary& library, std::string_view sjisFace, LogFontSize size);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& face() const { return face_; }
  LogFontSize size() const { return size_; }
  // GetTextExtentPoint32: the advance of the character in pixels.
  int32_t extent(uint16_t code);
  // Draws the character in ink, its advance box centred on `centreX` and its cell top at `top`.
  void draw(uint16_t code, InkMask& buffer, int32_t centreX, int32_t top);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string face_;
  LogFontSize size_;
};

}  // namespace sorven::text
