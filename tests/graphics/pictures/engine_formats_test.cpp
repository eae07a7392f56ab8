// RCT and RC8 files written byte by byte to the format's layout.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "graphics/picture_formats.h"

namespace sorven::graphics {
namespace {

void le32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes header(const char* tag, uint32_t w, uint32_t h, uint32_t streamSize) {
  Bytes out = {0x98, 0x5A, 0x92, 0x9A};
  out.insert(out.end(), tag, tag + 4);
  le32(out, w);
  le32(out, h);
  le32(out, streamSize);
  return out;
}

Bytes rct(const char* tag, uint32_t w, uint32_t h, const Bytes& stream, const Bytes& nameField = {}) {
  Bytes out = header(tag, w, h, static_cast<uint32_t>(stream.size()));
  if (!nameField.empty()) {
    out.push_back(static_cast<uint8_t>(nameField.size()));
    out.push_back(static_cast<uint8_t>(nameField.size() >> 8));
    out.insert(out.end(), nameField.begin(), nameField.end());
  }
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

Bytes rc8(uint32_t w, uint32_t h, const Bytes& stream) {
  Bytes out = header("8_00", w, h, static_cast<uint32_t>(stream.size()));
  for (int i = 0; i < 256; ++i) out.insert(out.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

uint32_t bgr(uint8_t b, uint8_t g, uint8_t r) { return b | g << 8 | r << 16; }

const KeyStream kNoKey{};

TEST(Rc8Test, CopyAtOffsetMinusOneRepeatsTheByte) {
  // Byte 0 is stored as is; 0x80 copies 3 bytes from one back (entry 0 of the table).
  auto picture = decodeRc8(rc8(4, 1, {0x41, 0x80}));
  ASSERT_TRUE(picture);
  const Page& page = *picture->colour;
  EXPECT_EQ(page.bpp, 8);
  EXPECT_EQ(std::vector<uint8_t>(page.row(0), page.row(0) + 4), (std::vector<uint8_t>{0x41, 0x41, 0x41, 0x41}));
  EXPECT_EQ(page.palette[0x41], bgr(0x41, 0xBE, 0x20));
}

TEST(Rc8Test, RowsLandOnTheStrideAndLongCommandsReadTheirCount) {
  // 3 x 2: byte 0, literal of 2 (b = 1), then copy from -w (entry 7: b = 0x80 | 7 << 3) of 3.
  auto picture = decodeRc8(rc8(3, 2, {1, 0x01, 2, 3, 0xB8}));
  ASSERT_TRUE(picture);
  const Page& page = *picture->colour;
  ASSERT_EQ(page.stride, 4);
  EXPECT_EQ(std::vector<uint8_t>(page.row(1), page.row(1) + 3), (std::vector<uint8_t>{1, 2, 3}));

  // 0x7F: literal of 128 + uint16; 0x87: copy of 10 + uint16.
  Bytes stream = {9, 0x7F, 2, 0};
  for (int i = 0; i < 130; ++i) stream.push_back(static_cast<uint8_t>(i));
  stream.insert(stream.end(), {0x87, 5, 0});
  auto longer = decodeRc8(rc8(146, 1, stream));
  ASSERT_TRUE(longer);
  EXPECT_EQ(longer->colour->row(0)[130], 129);
  for (int x = 131; x < 146; ++x) EXPECT_EQ(longer->colour->row(0)[x], 129) << x;
}

TEST(RctTest, Command0xFFCopiesSixPixelsFromTwoLeftFourUp) {
  // 2 x 8: pixel 0, a literal of 9 pixels (b = 8), then 0xFF with 2: 4 + 2 = 6 pixels from
  // (-2, -4) = 10 pixels back.
  Bytes stream = {1, 2, 3, 8};
  for (int i = 1; i <= 9; ++i) stream.insert(stream.end(), {uint8_t(i), uint8_t(10 * i), uint8_t(100 + i)});
  stream.insert(stream.end(), {0xFF, 2, 0});
  auto picture = decodeRct(rct("TC00", 2, 8, stream), kNoKey);
  ASSERT_TRUE(picture);
  const Page& page = *picture->colour;
  ASSERT_EQ(page.bpp, 32);
  EXPECT_EQ(page.row32(0)[0], bgr(1, 2, 3));
  EXPECT_EQ(page.row32(4)[1], bgr(9, 90, 109));
  for (int i = 10; i < 16; ++i) EXPECT_EQ(page.row32(i / 2)[i % 2], page.row32((i - 10) / 2)[(i - 10) % 2]) << i;
}

TEST(RctTest, OverlappingCopyRepeatsAndTrailingBytesAreIgnored) {
  // 0x82: three pixels from one back.
  auto picture = decodeRct(rct("TC00", 4, 1, {5, 6, 7, 0x82, 0xEE, 0xEE}), kNoKey);
  ASSERT_TRUE(picture);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(picture->colour->row32(0)[x], bgr(5, 6, 7));
}

TEST(RctTest, DifferencePicturesCarryTheirBaseName) {
  Bytes stream = {0, 0, 255};
  auto named = decodeRct(rct("TC01", 1, 1, stream, {'b', 'g', '.', 'r', 'c', 't', 0}), kNoKey);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->baseName, "bg.rct");
  // A length that leaves out the terminating zero still ends the name at the field's end.
  auto unterminated = decodeRct(rct("TC01", 1, 1, stream, {'b', 'g'}), kNoKey);
  ASSERT_TRUE(unterminated);
  EXPECT_EQ(unterminated->baseName, "bg");
  EXPECT_EQ(unterminated->colour->row32(0)[0], bgr(0, 0, 255));
}

TEST(RctTest, ScrambledStreamsNeedTheKeyThatMadeThem) {
  // With no key set the key stream is zero: a TS stream is read as it is, check value included.
  auto plain = decodeRct(rct("TS00", 1, 1, {7, 8, 9, kScrambleCheck[0], kScrambleCheck[1]}), kNoKey);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->colour->row32(0)[0], bgr(7, 8, 9));

  auto page = makePage(3, 2, 32);
  for (int i = 0; i < 6; ++i) page->row32(i / 3)[i % 3] = 0x102030u * (i + 1) & 0xFFFFFF;
  KeyStream key = deriveKeyStream("secret");
  RctOptions options;
  options.scramble = &key;
  Bytes file = encodeRct(*page, options);
  EXPECT_EQ(std::string(file.begin() + 4, file.begin() + 8), "TS00");
  auto right = decodeRct(file, key);
  ASSERT_TRUE(right);
  EXPECT_EQ(std::memcmp(right->colour->bits.get(), page->bits.get(), page->byteSize()), 0);
  auto wrong = decodeRct(file, deriveKeyStream("other"));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->colour->width, 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(wrong->colour->row32(i / 3)[i % 3], 0u);
}

TEST(EngineFormatsTest, MalformedFilesStayInsideTheirBuffers) {
  struct Case { const char* what; Bytes file; bool picture; };
  Case cases[] = {
      {"unknown magic", rct("TX00", 2, 2, {1, 2, 3}), false},
      {"header cut short", Bytes{0x98, 0x5A, 0x92, 0x9A, 'T', 'C', '0', '0', 1}, false},
      {"zero width", rct("TC00", 0, 5, {1, 2, 3}), false},
      {"oversized", rct("TC00", 100000, 100000, {1, 2, 3}), false},
      {"tall strip of few pixels", rct("TC00", 2, 20000, {1, 2, 3}), true},
      {"stream shorter than stated", [] { Bytes f = rct("TC00", 4, 4, {1, 2, 3, 0x7F, 0xFF, 0xFF}); f[16] = 200; return f; }(), true},
      {"copy from before the start", rct("TC00", 4, 4, {1, 2, 3, 0xA4}), true},
      {"long copy without its count", rct("TC00", 4, 4, {1, 2, 3, 0x83}), true},
      {"name longer than the file", [] { Bytes f = rct("TC01", 1, 1, {1, 2, 3}, {'a', 0}); f[21] = 0xFF; return f; }(), false},
      {"rc8 copy from a row above the start", rc8(4, 4, {1, 0xB8}), true},
      {"rc8 without palette", Bytes(header("8_00", 1, 1, 1)), false},
  };
  for (const Case& c : cases) {
    auto picture = c.file.size() > 4 && c.file[4] == '8' ? decodeRc8(c.file) : decodeRct(c.file, kNoKey);
    EXPECT_EQ(picture.has_value(), c.picture) << c.what;
  }
  // What the stream does not describe stays black.
  auto cut = decodeRct(rct("TC00", 4, 4, {1, 2, 3, 0xA4}), kNoKey);
  EXPECT_EQ(cut->colour->row32(3)[3], 0u);
}

TEST(EngineFormatsTest, EncodersRoundTripWithCopies) {
  std::mt19937 random(7);
  auto page = makePage(37, 23, 32);
  auto indexed = makePage(37, 23, 8);
  for (int32_t y = 0; y < 23; ++y)
    for (int32_t x = 0; x < 37; ++x) {
      // Flat bands with noise in them: copies of every reach and literals both occur.
      uint32_t colour = (x / 6 + y / 4) % 3 == 0 ? random() & 0xFFFFFF : 0x112233u * ((x / 5) % 4);
      page->row32(y)[x] = colour;
      indexed->row(y)[x] = static_cast<uint8_t>(colour);
    }
  indexed->palette[5] = 0x00ABCDEF;
  Bytes rctFile = encodeRct(*page);
  Bytes rc8File = encodeRc8(*indexed);
  auto fromRct = decodeRct(rctFile, kNoKey);
  auto fromRc8 = decodeRc8(rc8File);
  ASSERT_TRUE(fromRct && fromRc8);
  EXPECT_EQ(std::memcmp(fromRct->colour->bits.get(), page->bits.get(), page->byteSize()), 0);
  EXPECT_EQ(std::memcmp(fromRc8->colour->bits.get(), indexed->bits.get(), indexed->byteSize()), 0);
  EXPECT_EQ(fromRc8->colour->palette, indexed->palette);
  EXPECT_LT(rctFile.size(), 20 + 3 * 37 * 23 * 2 / 3);

  // A flat picture is a handful of bytes: one pixel and long copies.
  auto flat = makePage(640, 480, 32);
  EXPECT_LT(encodeRct(*flat).size(), 100u);
}

TEST(EngineFormatsTest, MarkUnchangedTurnsBasePixelsRed) {
  auto base = makePage(2, 1, 32);
  auto picture = makePage(3, 1, 32);
  base->row32(0)[0] = 0x123456;
  picture->row32(0)[0] = 0x123456;
  picture->row32(0)[1] = 0xFF0000;  // pure red that the base does not have
  picture->row32(0)[2] = 0x654321;  // outside the base
  EXPECT_EQ(markUnchanged(*picture, *base), 1u);
  EXPECT_EQ(picture->row32(0)[0], 0xFF0000u);
  EXPECT_EQ(picture->row32(0)[2], 0x654321u);
}

}  // namespace
}  // namespace sorven::graphics
