#include <gtest/gtest.h>

#include "common/sjis.h"
#include "common/whole_file.h"
#include "graphics/screen_capture.h"
#include "support.h"

namespace sorven::graphics {
namespace {

// The top byte is widened to unsigned before its shift, so a value of 0x80 or more does not land
// in the sign bit of an int.
uint32_t le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

TEST(ScreenCaptureTest, A640x480ScreenIsWrittenBottomRowFirst) {
  auto screen = makePage(640, 480, 32);
  // These two pixels are the first and the last to be written when the bottom row goes first, so
  // they pin both ends of the pixel data.
  screen->row32(479)[0] = 0x00ABCDEF;
  screen->row32(0)[639] = 0x00123456;
  auto path = std::filesystem::path(::testing::TempDir()) / "capture.bmp";
  ASSERT_TRUE(writeCaptureFile(*screen, path));
  Bytes file = *readWholeFile(path);
  // 640 * 480 * 4 = 1228800 bytes of pixels, plus 54 of headers and 2 at the end.
  ASSERT_EQ(file.size(), 1228856u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(le32(file, 2), 1228856u);
  EXPECT_EQ(le32(file, 10), 54u);
  EXPECT_EQ(le32(file, 14), 40u);
  EXPECT_EQ(le32(file, 18), 640u);
  EXPECT_EQ(le32(file, 22), 480u);
  EXPECT_EQ(file[26] | file[27] << 8, 1);
  EXPECT_EQ(file[28] | file[29] << 8, 32);
  // The remaining info header fields, from compression onwards, are all zero, including the image
  // size, which BMP allows for uncompressed data.
  for (size_t at = 30; at < 54; ++at) ASSERT_EQ(file[at], 0) << at;
  EXPECT_EQ(le32(file, 54), 0x00ABCDEFu);
  EXPECT_EQ(le32(file, 54 + 4 * (640 * 480 - 1)), 0x00123456u);
  EXPECT_EQ(file[file.size() - 1] | file[file.size() - 2], 0);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
  EXPECT_FALSE(writeCaptureFile(*makePage(2, 2, 8), path));
  EXPECT_FALSE(writeCaptureFile(*screen, "/nonexistent/dir/capture.bmp"));
}

TEST(ScreenCaptureTest, DisplacementCutsWhatLiesOutsideTheWindow) {
  auto screen = makePage(4, 3, 32);
  // Shifted by (1, 1), the 4 x 3 screen keeps columns 1 to 3 and rows 1 to 2. This pixel thus
  // opens the upper kept row, which is written second.
  screen->row32(1)[1] = 7;
  Bytes bmp = captureBmp(*screen, 1, 1);
  EXPECT_EQ(le32(bmp, 18), 3u);
  EXPECT_EQ(le32(bmp, 22), 2u);
  EXPECT_EQ(bmp.size(), 4u * 3 * 2 + 56);
  EXPECT_EQ(le32(bmp, 54 + 4 * 3), 7u);  // second row written is screen row 1
}

TEST(ScreenCaptureTest, CopyrightPictureShowsInTheCaptureOnly) {
  testing::MemorySource source;
  testing::RecordingBoxes boxes;
  PictureCache cache(1 << 20);
  PictureLoader loader(source, cache, boxes);
  auto mark = makePage(2, 1, 32);
  mark->row32(0)[0] = mark->row32(0)[1] = 0x00FF00;
  // Map value 0 draws the mark's pixel and 255 leaves the screen's. Both mark pixels have the same
  // colour, so a difference between them in the file can come only from the map.
  auto map = makePage(2, 1, 8);
  map->row(0)[1] = 255;
  source.put("capture_copyright.rct", encodeRct(*mark));
  source.put("capture_copyright_.rc8", encodeRc8(*map));
  auto screen = makePage(3, 1, 32);
  auto path = std::filesystem::path(::testing::TempDir()) / "marked.bmp";
  ASSERT_TRUE(captureScreen(screen.get(), loader, path, 0, -0));
  Bytes file = *readWholeFile(path);
  EXPECT_EQ(le32(file, 54), 0x00FF00u);
  EXPECT_EQ(le32(file, 58), 0u);
  // The mark must not reach the live page, only the written file.
  EXPECT_EQ(screen->row32(0)[0], 0u);
  EXPECT_FALSE(captureScreen(nullptr, loader, path));
}

TEST(ScreenCaptureTest, FileNameCarriesTheLocalTime) {
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 give year 26 and month 01.
  std::tm t{};
  t.tm_year = 126, t.tm_mon = 0, t.tm_mday = 2, t.tm_hour = 3, t.tm_min = 4, t.tm_sec = 5;
  EXPECT_EQ(sjis::toUtf8(captureFileName("Capture_", t)), "Capture_(26年01月02日 03時04分05秒).bmp");
}

}  // namespace
}  // namespace sorven::graphics
