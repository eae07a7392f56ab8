// PNG, BMP and JPEG decoding checked against PngSuite's pixel dumps and ImageMagick's output.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/whole_file.h"
#include "graphics/picture_formats.h"

namespace sorven::graphics {
namespace {

// PngSuite is optional: the tests that read it skip themselves when this folder does not exist.
const std::filesystem::path kSuite = std::filesystem::path(SORVEN_TESTDATA_DIR) / "pngsuite";
const std::filesystem::path kFixtures = PICTURE_FIXTURES;

// An unreadable file is reported as a failure here, yet the caller goes on with an empty buffer. A
// refusal test given such a file would satisfy its own EXPECT_FALSE, so this check is what reveals
// the problem.
Bytes fileBytes(const std::filesystem::path& path) {
  auto bytes = readWholeFile(path);
  EXPECT_TRUE(bytes) << path;
  return bytes.value_or(Bytes{});
}

// PngSuite's JSON dumps are one flat array of R, G, B, A values.
std::vector<int> jsonPixels(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With brackets and commas turned into spaces, stream extraction sees plain integers:
  // "[255,0,7]" becomes 255 0 7. Reading stops at the first token that is not an integer.
  for (char& c : text)
    if (c == '[' || c == ']' || c == ',') c = ' ';
  std::istringstream numbers(text);
  std::vector<int> values;
  for (int v; numbers >> v;) values.push_back(v);
  return values;
}

// R, G, B of a decoded pixel, through the colour table for 8-bit pages.
std::array<int, 3> rgbAt(const Page& page, int32_t x, int32_t y) {
  // Palette entries and 32-bit pixels share one layout, red in bits 16 to 23 down to blue in bits
  // 0 to 7, so 0x00ABCDEF gives {0xAB, 0xCD, 0xEF}. The top byte is ignored.
  uint32_t c = page.is8bit() ? page.palette[page.row(y)[x]] : page.row32(y)[x];
  return {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
}

TEST(PngTest, EightBitPicturesOfEveryColourTypeMatchPngSuite) {
  if (!std::filesystem::exists(kSuite)) GTEST_SKIP() << "PngSuite not present";
  for (const char* name : {"basn0g08", "basn2c08", "basn3p08", "basn4a08", "basn6a08", "basi0g08", "basi2c08",
                           "basi3p08", "basi4a08", "basi6a08", "tbbn3p08", "tbrn2c08", "tp1n3p08"}) {
    SCOPED_TRACE(name);
    auto picture = decodePng(fileBytes(kSuite / "png" / (std::string(name) + ".png")));
    ASSERT_TRUE(picture);
    std::vector<int> expected = jsonPixels(kSuite / "json" / (std::string(name) + ".json"));
    const Page& page = *picture->colour;
    // Grey and palette PNGs are expected to come out as 32-bit pages too, so one comparison serves
    // every file in the list.
    ASSERT_EQ(page.bpp, 32);
    // This must stop the test on a mismatch, because the loop below indexes the dump by the page's
    // own dimensions.
    ASSERT_EQ(expected.size(), size_t(page.width) * page.height * 4);
    bool transparent = false;
    for (int32_t y = 0; y < page.height; ++y)
      for (int32_t x = 0; x < page.width; ++x) {
        const int* e = &expected[(size_t(y) * page.width + x) * 4];
        // The alpha page counts the other way round from the dump: 0 is opaque and 255 fully
        // transparent. A stored 55 therefore matches a dump value of 200, and a picture without an
        // alpha page counts as opaque everywhere.
        int alpha = picture->alpha ? 255 - picture->alpha->row(y)[x] : 255;
        ASSERT_EQ(alpha, e[3]) << x << "," << y;
        transparent |= e[3] != 255;
        // The dumps come from a premultiplied canvas: only opaque pixels keep exact colours.
        if (e[3] == 255) {
          ASSERT_EQ(rgbAt(page, x, y), (std::array<int, 3>{e[0], e[1], e[2]})) << x << "," << y;
        }
      }
    // An alpha page has to exist exactly when at least one pixel is not opaque, so an alpha
    // channel that is 255 throughout must not produce one.
    EXPECT_EQ(picture->alpha != nullptr, transparent);
  }
}

TEST(PngTest, GreyTransparentColourBecomesFullTransparency) {
  auto picture = decodePng(fileBytes(kFixtures / "grey_trns.png"));
  ASSERT_TRUE(picture && picture->alpha);
  // On the inverted scale only the middle pixel is opaque; its two neighbours have the transparent
  // grey.
  EXPECT_EQ(std::vector<uint8_t>(picture->alpha->row(0), picture->alpha->row(0) + 3), (std::vector<uint8_t>{255, 0, 255}));
  // One grey byte, 0x08, is repeated in all three channels. The whole 32-bit value is compared, so
  // the top byte must be 0 as well.
  EXPECT_EQ(picture->colour->row32(0)[1], 0x080808u);
}

TEST(PngTest, OtherDepthsAndDamagedFilesAreRefused) {
  if (!std::filesystem::exists(kSuite)) GTEST_SKIP() << "PngSuite not present";
  // The last two digits of a PngSuite name are the bit depth, and a leading x marks a deliberately
  // broken file. The first five are therefore valid PNGs with depths other than 8.
  for (const char* name : {"basn0g16", "basn0g04", "basn3p04", "basn6a16", "s01i3p01", "xc1n0g08", "xcrn0g04",
                           "xd0n2c08", "xhdn0g08", "xs1n0g01", "xlfn0g04"}) {
    EXPECT_FALSE(decodePng(fileBytes(kSuite / "png" / (std::string(name) + ".png")))) << name;
  }
  Bytes good = fileBytes(kSuite / "png" / "basn2c08.png");
  // 8 bytes keep only the signature, and 30 end inside the header chunk, whose CRC runs to byte
  // 33. The last cut removes the 12-byte IEND chunk and one byte of the chunk before it.
  for (size_t cut : {size_t{8}, size_t{30}, good.size() / 2, good.size() - 13})
    EXPECT_FALSE(decodePng(std::span(good).first(cut))) << cut;
}

TEST(PngTest, InfoReadsTheHeader) {
  auto info = readPngInfo(fileBytes(kFixtures / "grey_trns.png"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 3);
  EXPECT_EQ(info->height, 1);
}

// ImageMagick's RGBA dump of the same file.
void expectMatchesDump(const Picture& picture, const std::filesystem::path& dump, int channels) {
  Bytes expected = fileBytes(dump);
  const Page& page = *picture.colour;
  // A 13 x 7 picture needs 364 bytes with four channels. With three channels there is no e[3], so
  // such a dump suits only pictures without an alpha page.
  ASSERT_EQ(expected.size(), size_t(page.width) * page.height * channels);
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      const uint8_t* e = &expected[(size_t(y) * page.width + x) * channels];
      // Colour is compared on transparent pixels too, unlike in the PngSuite test, since these
      // dumps keep it exact.
      ASSERT_EQ(rgbAt(page, x, y), (std::array<int, 3>{e[0], e[1], e[2]})) << x << "," << y;
      if (picture.alpha) {
        ASSERT_EQ(255 - picture.alpha->row(y)[x], e[3]) << x << "," << y;
      }
    }
}

TEST(BmpTest, InfoAndCoreHeadersOfEveryDepthMatchImageMagick) {
  struct Case { const char* file; int bpp; bool alpha; };
  // Only the 8-bit file keeps its palette page; the 24-bit and core-header files are widened to 32
  // bits without gaining an alpha page.
  for (Case c : {Case{"rgb24.bmp", 32, false}, Case{"pal8.bmp", 8, false}, Case{"rgba32.bmp", 32, true},
                 Case{"core.bmp", 32, false}}) {
    SCOPED_TRACE(c.file);
    auto picture = decodeBmp(fileBytes(kFixtures / c.file));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->colour->width, 13);
    EXPECT_EQ(picture->colour->height, 7);
    EXPECT_EQ(picture->colour->bpp, c.bpp);
    EXPECT_EQ(picture->alpha != nullptr, c.alpha);
    expectMatchesDump(*picture, kFixtures / (std::string(c.file) + ".rgba"), 4);
    auto info = readBmpInfo(fileBytes(kFixtures / c.file));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fullColour, c.bpp == 32);
  }
}

TEST(BmpTest, TopDownRowsOtherDepthsAndCutFiles) {
  Bytes file = fileBytes(kFixtures / "rgb24.bmp");
  Bytes topDown = file;
  int32_t negative = -7;
  // Offset 22 is the height field of the info header, 14 bytes of file header plus 8. A negative
  // height means rows stored top first, so with the pixel data untouched the row that was at the
  // bottom, 6, becomes row 0.
  std::memcpy(&topDown[22], &negative, 4);
  auto flipped = decodeBmp(topDown);
  auto normal = decodeBmp(file);
  ASSERT_TRUE(flipped && normal);
  EXPECT_EQ(flipped->colour->row32(0)[0], normal->colour->row32(6)[0]);

  Bytes sixteen = file;
  // Offset 28 is the low byte of the bits-per-pixel field. Its high byte is already 0, so one
  // write turns 24 into 16.
  sixteen[28] = 16;
  EXPECT_FALSE(decodeBmp(sixteen));
  Bytes notBmp = file;
  notBmp[0] = 'X';
  EXPECT_FALSE(decodeBmp(notBmp));
  // The cuts fall on empty input, inside the info header, one byte short of the 54 header bytes,
  // two pixels into the data, and one byte before the end.
  for (size_t cut : {size_t{0}, size_t{20}, size_t{53}, size_t{60}, file.size() - 1}) {
    auto picture = decodeBmp(std::span(file).first(cut));
    // Both refusal and a partial picture are accepted for a cut file; a picture that does come
    // back must still have the header's width.
    if (picture) {
      EXPECT_EQ(picture->colour->width, 13) << cut;
    }
  }
}

TEST(JpegTest, ColourAndGreyMatchImageMagick) {
  for (const char* name : {"col.jpg", "grey.jpg"}) {
    SCOPED_TRACE(name);
    auto picture = decodeJpeg(fileBytes(kFixtures / name));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->colour->bpp, 32);
    expectMatchesDump(*picture, kFixtures / (std::string(name) + ".rgb"), 3);
    // rgbAt masks this byte away, so the dump comparison cannot notice a wrong value in it.
    EXPECT_EQ(picture->colour->row(0)[3], 0);  // X
  }
  Bytes file = fileBytes(kFixtures / "col.jpg");
  EXPECT_FALSE(decodeJpeg(std::span(file).first(100)));
  // These are just the start and end markers of a JPEG, with no frame between them.
  EXPECT_FALSE(decodeJpeg(Bytes{0xFF, 0xD8, 0xFF, 0xD9}));
  auto info = readJpegInfo(file);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 13);
}

}  // namespace
}  // namespace sorven::graphics
