// The engine's own formats: RCT (full colour, optionally a scrambled difference picture) and
// RC8 (256 colours). Both are byte-oriented LZ streams whose copies take their source from a
// fixed table of nearby offsets.
#include <algorithm>
#include <cstring>

#include "common/hash.h"
#include "common/little_endian.h"
#include "graphics/picture_formats.h"

namespace sorven::graphics {
namespace {

constexpr uint8_t kKanji[4] = {0x98, 0x5A, 0x92, 0x9A};  // 六丁
constexpr size_t kHeaderSize = 20;
constexpr size_t kRc8HeaderSize = 788;
constexpr size_t kMaxBaseName = 259;

bool hasMagic(std::span<const uint8_t> file, const char* tag) {
  return file.size() >= kHeaderSize && std::memcmp(file.data(), kKanji, 4) == 0 &&
         std::memcmp(file.data() + 4, tag, 4) == 0;
}

// Reads the stream's commands; the input position never passes the end.
struct Reader {
  std::span<const uint8_t> in;
  size_t pos = 0;
  bool has(size_t n) const { return in.size() - pos >= n; }
  uint8_t byte() { return in[pos++]; }
  uint32_t u16() {
    uint32_t v = in[pos] | in[pos + 1] << 8;
    pos += 2;
    return v;
  }
};

// The copy offsets, in pixels (RCT) or bytes (RC8), for a picture of width w.
std::array<int64_t, 32> rctOffsets(int64_t w) {
  std::array<int64_t, 32> t{};
  for (int i = 0; i < 6; ++i) t[i] = -(i + 1);
  for (int row = 1; row <= 3; ++row)
    for (int i = 0; i < 7; ++i) t[6 + (row - 1) * 7 + i] = (3 - i) - row * w;
  for (int i = 0; i < 5; ++i) t[27 + i] = (2 - i) - 4 * w;
  return t;
}

std::array<int64_t, 16> rc8Offsets(int64_t w) {
  return {-1, -2, -3, -4, 3 - w, 2 - w, 1 - w, -w, -1 - w, -2 - w, -3 - w, 2 - 2 * w, 1 - 2 * w, -2 * w, -1 - 2 * w, -2 - 2 * w};
}

// The two streams differ only in these numbers: RCT works in pixels of 4 bytes stored as 3,
// RC8 in bytes.
struct LzShape {
  int unit;          // bytes per output unit
  int literalBytes;  // bytes per literal unit in the stream
  int countMask;     // the command's count bits; all set means a uint16 follows
  int shortCopy;     // count of a copy whose count bits are 0
  int longCopy;      // count of a long copy whose uint16 is 0
  int indexShift;    // where the offset index starts in the command byte
};
constexpr LzShape kRctShape{4, 3, 3, 1, 4, 2};
constexpr LzShape kRc8Shape{1, 1, 7, 3, 10, 3};

// Copies `count` units of `unit` bytes from unit `from` to unit `to` one byte at a time, so
// an overlapping source repeats. Returns false when the source is outside the picture.
bool overlapCopy(uint8_t* out, int64_t total, int64_t to, int64_t from, int64_t count, int unit) {
  if (from < 0 || from >= total) return false;
  int64_t end = std::min<int64_t>(count, total - from) * unit;
  uint8_t* dst = out + to * unit;
  const uint8_t* src = out + from * unit;
  for (int64_t i = 0; i < end; ++i) dst[i] = src[i];
  return end == count * unit;
}

// Decodes `total` units from the stream into `out`, which is zeroed beforehand; whatever the
// stream does not describe stays zero.
template <size_t N>
void decodeLz(std::span<const uint8_t> stream, uint8_t* out, int64_t total, const LzShape& shape,
              const std::array<int64_t, N>& offsets) {
  Reader in{stream};
  auto literal = [&](int64_t at) {
    std::memcpy(out + at * shape.unit, stream.data() + in.pos, shape.literalBytes);
    in.pos += shape.literalBytes;
  };
  if (!in.has(shape.literalBytes) || total == 0) return;
  literal(0);
  int64_t pos = 1;
  while (pos < total && in.has(1)) {
    uint8_t b = in.byte();
    if (b >= 0x80) {
      int n = b & shape.countMask;
      int64_t count;
      if (n == shape.countMask) {
        if (!in.has(2)) return;
        count = shape.longCopy + int64_t{in.u16()};
      } else {
        count = n + shape.shortCopy;
      }
      int64_t offset = offsets[(b >> shape.indexShift) & (N - 1)];
      count = std::min(count, total - pos);
      if (!overlapCopy(out, total, pos, pos + offset, count, shape.unit)) return;
      pos += count;
    } else {
      int64_t count;
      if (b == 0x7F) {
        if (!in.has(2)) return;
        count = 128 + int64_t{in.u16()};
      } else {
        count = b + 1;
      }
      const int64_t available = static_cast<int64_t>((stream.size() - in.pos) / shape.literalBytes);
      count = std::min({count, total - pos, available});
      if (count == 0) return;
      for (int64_t i = 0; i < count; ++i) literal(pos + i);
      pos += count;
    }
  }
}

struct RctHeader {
  uint32_t width = 0, height = 0;
  bool scrambled = false;
  std::string baseName;
  std::span<const uint8_t> stream;
};

std::optional<RctHeader> readRctHeader(std::span<const uint8_t> file) {
  RctHeader header;
  bool difference;
  if (hasMagic(file, "TC00") || hasMagic(file, "TS00")) difference = false;
  else if (hasMagic(file, "TC01") || hasMagic(file, "TS01")) difference = true;
  else return std::nullopt;
  header.scrambled = file[5] == 'S';
  header.width = loadLe32(file, 8);
  header.height = loadLe32(file, 12);
  uint32_t size = loadLe32(file, 16);
  size_t start = kHeaderSize;
  if (difference) {
    if (file.size() < start + 2) return std::nullopt;
    uint32_t length = file[20] | file[21] << 8;
    start = 22 + length;
    if (file.size() < start) return std::nullopt;
    // The stored length counts the terminating zero; a name without one ends at the field's end.
    auto field = file.subspan(22, std::min<size_t>(length, kMaxBaseName));
    auto zero = std::find(field.begin(), field.end(), uint8_t{0});
    header.baseName.assign(field.begin(), zero);
  }
  header.stream = file.subspan(start, std::min<size_t>(size, file.size() - start));
  return header;
}

std::unique_ptr<Page> rctPage(uint32_t w, uint32_t h, std::span<const uint8_t> stream) {
  auto page = makePage(static_cast<int32_t>(w), static_cast<int32_t>(h), 32, true);
  decodeLz(stream, page->bits.get(), int64_t{w} * h, kRctShape, rctOffsets(w));
  return page;
}

}  // namespace

KeyStream deriveKeyStream(std::string_view keyText) {
  // xorshift32 seeded with the key text's CRC-32; the key stream is the generated words,
  // little-endian.
  uint32_t state = crc32(keyText);
  if (state == 0) state = 0x9E3779B9u;
  KeyStream key{};
  for (size_t i = 0; i < key.size(); i += 4) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    for (size_t b = 0; b < 4; ++b) key[i + b] = static_cast<uint8_t>(state >> (8 * b));
  }
  return key;
}

void applyKeyStream(std::span<uint8_t> stream, const KeyStream& key) {
  for (size_t i = 0; i < stream.size(); ++i) stream[i] ^= key[i % key.size()];
}

std::optional<Picture> decodeRct(std::span<const uint8_t> file, const KeyStream& key) {
  auto header = readRctHeader(file);
  if (!header || !acceptableSize(header->width, header->height)) return std::nullopt;
  Picture picture;
  picture.baseName = header->baseName;
  if (!header->scrambled) {
    picture.colour = rctPage(header->width, header->height, header->stream);
    return picture;
  }
  Bytes plain(header->stream.begin(), header->stream.end());
  applyKeyStream(plain, key);
  bool checked = plain.size() >= 2 && plain[plain.size() - 2] == kScrambleCheck[0] && plain.back() == kScrambleCheck[1];
  if (!checked) plain.clear();  // a wrong key gives a black page of the stated size
  picture.colour = rctPage(header->width, header->height, plain);
  return picture;
}

std::optional<EngineFileFacts> inspectEngineFile(std::span<const uint8_t> file, const KeyStream& key) {
  EngineFileFacts facts;
  if (file.size() >= kRc8HeaderSize && hasMagic(file, "8_00")) {
    facts.truncated = loadLe32(file, 16) > file.size() - kRc8HeaderSize;
    return facts;
  }
  auto header = readRctHeader(file);
  if (!header) return std::nullopt;
  facts.truncated = header->stream.size() < loadLe32(file, 16);
  facts.scrambled = header->scrambled;
  if (facts.scrambled) {
    Bytes plain(header->stream.begin(), header->stream.end());
    applyKeyStream(plain, key);
    facts.keyMatches = plain.size() >= 2 && plain[plain.size() - 2] == kScrambleCheck[0] && plain.back() == kScrambleCheck[1];
  }
  return facts;
}

std::optional<Picture> decodeRc8(std::span<const uint8_t> file) {
  if (file.size() < kRc8HeaderSize || !hasMagic(file, "8_00")) return std::nullopt;
  uint32_t w = loadLe32(file, 8), h = loadLe32(file, 12), size = loadLe32(file, 16);
  if (!acceptableSize(w, h)) return std::nullopt;
  auto stream = file.subspan(kRc8HeaderSize, std::min<size_t>(size, file.size() - kRc8HeaderSize));
  Bytes packed(size_t{w} * h, 0);
  decodeLz(stream, packed.data(), int64_t{w} * h, kRc8Shape, rc8Offsets(w));

  auto page = makePage(static_cast<int32_t>(w), static_cast<int32_t>(h), 8, true);
  for (size_t i = 0; i < 256; ++i) {
    const uint8_t* entry = file.data() + 20 + 3 * i;
    page->palette[i] = entry[0] | entry[1] << 8 | entry[2] << 16;
  }
  for (uint32_t y = 0; y < h; ++y) std::memcpy(page->row(static_cast<int32_t>(y)), packed.data() + size_t{y} * w, w);
  Picture picture;
  picture.colour = std::move(page);
  return picture;
}

std::optional<PictureInfo> readRctInfo(std::span<const uint8_t> file) {
  auto header = readRctHeader(file);
  if (!header) return std::nullopt;
  return PictureInfo{static_cast<int32_t>(std::min<uint32_t>(header->width, INT32_MAX)),
                     static_cast<int32_t>(std::min<uint32_t>(header->height, INT32_MAX)), true};
}

std::optional<PictureInfo> readRc8Info(std::span<const uint8_t> file) {
  if (file.size() < kRc8HeaderSize || !hasMagic(file, "8_00")) return std::nullopt;
  return PictureInfo{static_cast<int32_t>(std::min<uint32_t>(loadLe32(file, 8), INT32_MAX)),
                     static_cast<int32_t>(std::min<uint32_t>(loadLe32(file, 12), INT32_MAX)), false};
}

// ---- encoding ----

namespace {

// Greedy LZ over the same offset tables the decoder uses. `same(a, b)` compares two units.
template <size_t N, typename Same, typename Literal>
Bytes encodeLz(int64_t total, const LzShape& shape, const std::array<int64_t, N>& offsets, Same same,
               Literal emitLiteral) {
  const int64_t maxCopy = shape.longCopy + 0xFFFF;
  Bytes out;
  if (total == 0) return out;
  emitLiteral(out, 0);
  std::vector<int64_t> pending;  // literal units waiting for a command
  auto flushLiterals = [&] {
    size_t done = 0;
    while (done < pending.size()) {
      size_t count = std::min<size_t>(pending.size() - done, 128 + 0xFFFF);
      if (count >= 128) {
        out.push_back(0x7F);
        appendLe16(out, static_cast<uint32_t>(count - 128));
      } else {
        out.push_back(static_cast<uint8_t>(count - 1));
      }
      for (size_t i = 0; i < count; ++i) emitLiteral(out, pending[done + i]);
      done += count;
    }
    pending.clear();
  };
  int64_t pos = 1;
  while (pos < total) {
    int64_t bestLength = 0;
    size_t bestIndex = 0;
    for (size_t i = 0; i < N; ++i) {
      int64_t from = pos + offsets[i];
      if (offsets[i] >= 0 || from < 0) continue;
      int64_t length = 0;
      while (pos + length < total && length < maxCopy && same(from + length, pos + length)) ++length;
      if (length > bestLength) {
        bestLength = length;
        bestIndex = i;
      }
    }
    if (bestLength < shape.shortCopy) {
      pending.push_back(pos++);
      continue;
    }
    flushLiterals();
    uint8_t command = static_cast<uint8_t>(0x80 | bestIndex << shape.indexShift);
    // The short form covers every length below the long form's minimum.
    if (bestLength < shape.longCopy) {
      out.push_back(static_cast<uint8_t>(command | (bestLength - shape.shortCopy)));
    } else {
      out.push_back(static_cast<uint8_t>(command | shape.countMask));
      appendLe16(out, static_cast<uint32_t>(bestLength - shape.longCopy));
    }
    pos += bestLength;
  }
  flushLiterals();
  return out;
}

void putMagic(Bytes& out, const char* tag) {
  out.insert(out.end(), kKanji, kKanji + 4);
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

Bytes encodeRct(const Page& page, const RctOptions& options) {
  const int64_t total = int64_t{page.width} * page.height;
  auto pixel = [&](int64_t i) { return page.row32(static_cast<int32_t>(i / page.width))[i % page.width] & 0xFFFFFF; };
  Bytes stream = encodeLz(
      total, kRctShape, rctOffsets(page.width), [&](int64_t a, int64_t b) { return pixel(a) == pixel(b); },
      [&](Bytes& out, int64_t i) {
        uint32_t p = pixel(i);
        out.insert(out.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
      });
  const bool difference = !options.baseName.empty();
  Bytes out;
  if (options.scramble) {
    stream.insert(stream.end(), kScrambleCheck.begin(), kScrambleCheck.end());
    applyKeyStream(stream, *options.scramble);
    putMagic(out, difference ? "TS01" : "TS00");
  } else {
    putMagic(out, difference ? "TC01" : "TC00");
  }
  appendLe32(out, static_cast<uint32_t>(page.width));
  appendLe32(out, static_cast<uint32_t>(page.height));
  appendLe32(out, static_cast<uint32_t>(stream.size()));
  if (difference) {
    std::string name = options.baseName.substr(0, kMaxBaseName - 1);
    appendLe16(out, static_cast<uint32_t>(name.size() + 1));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
  }
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

Bytes encodeRc8(const Page& page) {
  const int64_t total = int64_t{page.width} * page.height;
  auto index = [&](int64_t i) { return page.row(static_cast<int32_t>(i / page.width))[i % page.width]; };
  Bytes stream = encodeLz(
      total, kRc8Shape, rc8Offsets(page.width), [&](int64_t a, int64_t b) { return index(a) == index(b); },
      [&](Bytes& out, int64_t i) { out.push_back(index(i)); });
  Bytes out;
  putMagic(out, "8_00");
  appendLe32(out, static_cast<uint32_t>(page.width));
  appendLe32(out, static_cast<uint32_t>(page.height));
  appendLe32(out, static_cast<uint32_t>(stream.size()));
  for (uint32_t entry : page.palette)
    out.insert(out.end(), {uint8_t(entry), uint8_t(entry >> 8), uint8_t(entry >> 16)});
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

size_t markUnchanged(Page& picture, const Page& base) {
  constexpr uint32_t kPureRed = 0xFF0000;  // B 0, G 0, R 255 as a little-endian word
  size_t altered = 0;
  for (int32_t y = 0; y < picture.height; ++y) {
    uint32_t* row = picture.row32(y);
    for (int32_t x = 0; x < picture.width; ++x) {
      bool covered = y < base.height && x < base.width;
      uint32_t basePixel = covered ? base.row32(y)[x] & 0xFFFFFF : 0;
      uint32_t own = row[x] & 0xFFFFFF;
      if (covered && own == basePixel) row[x] = kPureRed;
      else if (own == kPureRed) ++altered;
    }
  }
  return altered;
}

}  // namespace sorven::graphics
