// BMP: core (12-byte) and info (40 bytes or longer) headers, 8, 24 and 32 bits per pixel. The
// rows are taken to follow the header and colour table directly.
#include <algorithm>
#include <cstring>

#include "common/little_endian.h"
#include "graphics/picture_formats.h"

namespace sorven::graphics {
namespace {

constexpr size_t kFileHeader = 14;

struct BmpLayout {
  int64_t width = 0, height = 0;
  bool bottomUp = true;
  int bitCount = 0;
  size_t tableAt = 0, tableEntries = 0, entrySize = 4;
};

// The first length test covers the 26 bytes of the core header, and the longer header is tested
// for 54 bytes before its own fields are read. Any other header size yields nothing. Judging the
// bit depth and the picture size is left to the callers.
std::optional<BmpLayout> readLayout(std::span<const uint8_t> file) {
  if (file.size() < kFileHeader + 12 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  BmpLayout layout;
  const uint32_t headerSize = loadLe32(file, 14);
  const size_t at = kFileHeader;
  if (headerSize == 12) {
    layout.width = loadLe16(file, at + 4);
    layout.height = static_cast<int16_t>(loadLe16(file, at + 6));
    layout.bitCount = static_cast<int>(loadLe16(file, at + 10));
    layout.entrySize = 3;
    layout.tableEntries = layout.bitCount <= 8 ? size_t{1} << layout.bitCount : 0;
  } else if (headerSize >= 40 && file.size() >= kFileHeader + 40) {
    layout.width = static_cast<int32_t>(loadLe32(file, at + 4));
    layout.height = static_cast<int32_t>(loadLe32(file, at + 8));
    layout.bitCount = static_cast<int>(loadLe16(file, at + 14));
    uint32_t used = loadLe32(file, at + 32);
    // A count of zero means a full table: 8 bits give 1 << 8 = 256 entries, 24 bits give none. A
    // nonzero count is kept at 24 and 32 bits too, so the rows are looked for behind that table.
    layout.tableEntries = used != 0 ? used : layout.bitCount <= 8 ? size_t{1} << layout.bitCount : 0;
  } else {
    return std::nullopt;
  }
  if (layout.height < 0) {
    // Negated as int64_t, so even INT32_MIN has a positive counterpart.
    layout.height = -layout.height;
    layout.bottomUp = false;
  }
  layout.tableAt = kFileHeader + headerSize;
  return layout;
}

}  // namespace

std::optional<Picture> decodeBmp(std::span<const uint8_t> file) {
  auto layout = readLayout(file);
  if (!layout || !acceptableSize(layout->width, layout->height)) return std::nullopt;
  const int bits = layout->bitCount;
  if (bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  const int32_t w = static_cast<int32_t>(layout->width), h = static_cast<int32_t>(layout->height);
  if (layout->tableAt > file.size()) return std::nullopt;
  const size_t rowsAt = std::min(file.size(), layout->tableAt + layout->tableEntries * layout->entrySize);
  // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes, and (9 + 3) &
  // ~3 gives 12.
  const size_t fileStride = (size_t{static_cast<uint32_t>(w)} * bits / 8 + 3) & ~size_t{3};
  auto rowOf = [&](int32_t y) -> const uint8_t* {
    size_t fileRow = layout->bottomUp ? h - 1 - y : y;
    size_t start = rowsAt + fileRow * fileStride;
    // The whole padded row must lie in the file before a pointer is handed out; the loops below
    // skip a null row.
    return start + fileStride <= file.size() ? file.data() + start : nullptr;  // missing rows stay black
  };

  Picture picture;
  if (bits == 8) {
    auto page = makePage(w, h, 8, true);
    // The subtraction cannot wrap, because tableAt was checked against the file size above. The
    // limit of 256 keeps a larger declared count inside the palette.
    const size_t entries = std::min({layout->tableEntries, size_t{256}, (file.size() - layout->tableAt) / layout->entrySize});
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* e = file.data() + layout->tableAt + i * layout->entrySize;
      page->palette[i] = e[0] | e[1] << 8 | e[2] << 16;
    }
    for (size_t i = entries; i < 256; ++i) page->palette[i] = 0;
    for (int32_t y = 0; y < h; ++y)
      if (const uint8_t* row = rowOf(y)) std::memcpy(page->row(y), row, w);
    picture.colour = std::move(page);
    return picture;
  }

  auto page = makePage(w, h, 24, true);
  std::unique_ptr<Page> alpha = bits == 32 ? makePage(w, h, 8, true) : nullptr;
  bool anyFourthByte = false;
  const int step = bits / 8;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = rowOf(y);
    if (!row) continue;
    uint8_t* to = page->row(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + size_t{static_cast<uint32_t>(x)} * step;
      std::memcpy(to + 3 * x, p, 3);
      if (alpha) {
        // The stored alpha runs the other way: a fourth byte of 255 becomes 0, which the blend
        // kernels take as opaque.
        alpha->row(y)[x] = 255 - p[3];
        anyFourthByte |= p[3] != 0;
      }
    }
  }
  picture.colour = convertTo32(std::move(page));
  // If every fourth byte read was zero the alpha is dropped; kept, those pixels would hold 255 and
  // be invisible.
  if (anyFourthByte) picture.alpha = std::move(alpha);
  return picture;
}

std::optional<PictureInfo> readBmpInfo(std::span<const uint8_t> file) {
  auto layout = readLayout(file);
  // A height of INT32_MIN leaves readLayout as 2147483648, which no int32_t can hold.
  if (!layout || layout->width > INT32_MAX || layout->height > INT32_MAX) return std::nullopt;
  return PictureInfo{static_cast<int32_t>(layout->width), static_cast<int32_t>(layout->height), layout->bitCount != 8};
}

}  // namespace sorven::graphics
