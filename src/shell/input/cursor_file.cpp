/*
 * Reads a cursor file in two stages: readCursorFile() checks the directory and picks one entry,
 * then BitmapReader decodes the bitmap that entry points to into ARGB pixels, top row first.
 * BitmapReader::read() tests the header and works out where the palette, the pixels and the mask
 * start before it calls pixelsOut(), so the row and colour helpers do no bounds checks of their
 * own. A file that cannot be used gives a text reason in place of the image.
 */
#include "shell/input/cursor_file.h"

#include "common/little_endian.h"

namespace sorven::shell::input {
namespace {

constexpr size_t kDirectorySize = 6, kEntrySize = 16, kInfoHeaderSize = 40;
constexpr int kMaxSide = 256;

struct Entry {
  int width, height, hotX, hotY;
  uint32_t size, offset;
};

// Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
// words, so 32 bytes for 30 bytes of pixels.
size_t rowBytes(int width, int bitCount) { return ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4; }

// Bit `x` of a row of 1-bit pixels, most significant bit first.
int bitAt(const uint8_t* row, int x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

uint32_t indexAt(const uint8_t* row, int x, int bitCount) {
  switch (bitCount) {
    case 1: return bitAt(row, x);
    // Two pixels share a byte, the left one in the high half: 0xA3 gives 10 for x = 0 and 3 for x
    // = 1.
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
    default: return row[x];
  }
}

class BitmapReader {
 public:
  BitmapReader(std::span<const uint8_t> image, const Entry& entry) : bytes_(image), entry_(entry) {}

  std::variant<platform::CursorImage, std::string> read() {
    if (bytes_.size() < kInfoHeaderSize || loadLe32(bytes_, 0) != kInfoHeaderSize)
      return std::string("its image is not a bitmap with a 40-byte header");
    int32_t width = static_cast<int32_t>(loadLe32(bytes_, 4));
    // The header counts colour rows and mask rows together, so 64 stands for an image 32 pixels
    // high. An odd value cannot be split, and a negative one, which marks a top-down bitmap, is
    // refused.
    int32_t doubledHeight = static_cast<int32_t>(loadLe32(bytes_, 8));
    int bitCount = loadLe16(bytes_, 14);
    uint32_t compression = loadLe32(bytes_, 16), coloursUsed = loadLe32(bytes_, 32);
    if (width <= 0 || width > kMaxSide || doubledHeight <= 0 || doubledHeight > 2 * kMaxSide || doubledHeight % 2)
      return std::string("its bitmap has an impossible size");
    if (compression != 0) return std::string("its bitmap is compressed");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
      return "its bitmap has " + std::to_string(bitCount) + " bits per pixel";
    // A count of 0 means the full table, 1 << 4 = 16 colours at 4 bits. Above 8 bits no table is
    // expected, whatever the count says.
    size_t colours = bitCount <= 8 ? (coloursUsed ? coloursUsed : 1u << bitCount) : 0;
    if (colours > 256) return std::string("its colour table is too long");
    width_ = width, height_ = doubledHeight / 2, bitCount_ = bitCount;
    // Palette, pixels and mask follow each other without gaps. A 32 x 32 image at 4 bits has its
    // palette at 40, its pixels at 40 + 16 * 4 = 104 and its mask at 104 + 16 * 32 = 616, and
    // needs 616 + 4 * 32 = 744 bytes.
    palette_ = kInfoHeaderSize;
    pixels_ = palette_ + colours * 4;
    mask_ = pixels_ + rowBytes(width_, bitCount_) * height_;
    if (mask_ + rowBytes(width_, 1) * height_ > bytes_.size()) return std::string("its bitmap is cut short");
    // With a shortened table an index could reach past it into the pixel data, so each pixel is
    // tested. A full table covers every index and needs no scan.
    if (bitCount_ <= 8 && colours < (1u << bitCount_) && !indicesFit(colours))
      return std::string("its pixels name colours it does not have");
    return pixelsOut();
  }

 private:
  // Rows are stored bottom first, so y = 0 of a 32-row image is stored row 31.
  const uint8_t* colourRow(int y) const { return bytes_.data() + pixels_ + rowBytes(width_, bitCount_) * (height_ - 1 - y); }
  const uint8_t* maskRow(int y) const { return bytes_.data() + mask_ + rowBytes(width_, 1) * (height_ - 1 - y); }

  bool indicesFit(size_t colours) const {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (indexAt(colourRow(y), x, bitCount_) >= colours) return false;
    return true;
  }

  uint32_t colourAt(int x, int y) const {
    const uint8_t* row = colourRow(y);
    const uint8_t* p = bitCount_ <= 8 ? bytes_.data() + palette_ + indexAt(row, x, bitCount_) * 4
                                      : row + static_cast<size_t>(x) * (bitCount_ / 8);
    // The fourth byte is alpha only in 32-bit pixels; in a palette entry it is ignored.
    uint32_t alpha = bitCount_ == 32 ? p[3] : 0;
    return alpha << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  }

  // A 32-bit image carries its own alpha unless all of it is 0; otherwise the AND mask says
  // which pixels are transparent (pixels that invert the screen are shown black).
  platform::CursorImage pixelsOut() const {
    platform::CursorImage out{width_, height_, entry_.hotX, entry_.hotY, {}};
    out.argb.resize(static_cast<size_t>(width_) * height_);
    bool ownAlpha = false;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        uint32_t c = colourAt(x, y);
        ownAlpha |= (c >> 24) != 0;
        out.argb[static_cast<size_t>(y) * width_ + x] = c;
      }
    if (ownAlpha) return out;
    // Whether the image has alpha of its own is known only once all pixels are decoded, so the
    // mask needs a second pass.
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        uint32_t& c = out.argb[static_cast<size_t>(y) * width_ + x];
        c = bitAt(maskRow(y), x) ? 0 : (0xFF000000u | c);
      }
    return out;
  }

  std::span<const uint8_t> bytes_;
  Entry entry_;
  int width_ = 0, height_ = 0, bitCount_ = 0;
  size_t palette_ = 0, pixels_ = 0, mask_ = 0;
};

}  // namespace

std::variant<platform::CursorImage, std::string> readCursorFile(std::span<const uint8_t> bytes) {
  if (bytes.size() < kDirectorySize || loadLe16(bytes, 0) != 0 || loadLe16(bytes, 2) != 2)
    return std::string("it is not a cursor file");
  size_t count = loadLe16(bytes, 4);
  if (count == 0) return std::string("it holds no cursor");
  if (kDirectorySize + count * kEntrySize > bytes.size()) return std::string("its directory is cut short");
  Entry chosen{};
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes.data() + kDirectorySize + i * kEntrySize;
    // A side of 256 does not fit in a byte and is stored as 0. These sides only serve the choice
    // of an entry; the resulting image takes its size from the bitmap header.
    Entry entry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, loadLe16(e + 4), loadLe16(e + 6), loadLe32(e + 8),
                loadLe32(e + 12)};
    // The first entry stands until a 32 x 32 one replaces it, and the break keeps the first of
    // those.
    if (i == 0 || (entry.width == 32 && entry.height == 32)) chosen = entry;
    if (entry.width == 32 && entry.height == 32) break;
  }
  // Comparing the size with what remains after the offset avoids adding two 32-bit values, whose
  // sum could wrap round and pass.
  if (chosen.offset > bytes.size() || chosen.size > bytes.size() - chosen.offset)
    return std::string("its image lies outside the file");
  std::span<const uint8_t> image = bytes.subspan(chosen.offset, chosen.size);
  if (image.size() >= 4 && image[0] == 0x89 && image[1] == 'P') return std::string("its image is a PNG, which is not read here");
  return BitmapReader(image, chosen).read();
}

}  // namespace sorven::shell::input
