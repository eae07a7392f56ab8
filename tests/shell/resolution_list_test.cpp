// The full-screen resolution list, by the cases of the screen options.

#include "shell/resolution_list.h"

#include <gtest/gtest.h>

#include "common/sjis.h"

namespace sorven::shell {
namespace {

// Converts the Shift-JIS labels to UTF-8 for comparison with the literals.
std::vector<std::string> labels(const std::vector<Resolution>& list) {
  std::vector<std::string> out;
  for (const Resolution& r : list) out.push_back(sjis::toUtf8(r.label));
  return out;
}

// Of the six modes three remain: 640x480 is smaller than the game's 800x600, the second 1024x768
// at 60 Hz is a duplicate, and 1600x900 has only 8 bits. A frequency of 0 leaves the Hz part out
// of the label.
TEST(ResolutionList, StandardWideAndModeEntries) {
  ResolutionSetup s;
  s.screenWidth = 800, s.screenHeight = 600;
  s.monitorWidth = 1920, s.monitorHeight = 1200;  // 16:10, aspect class 1
  s.modes = {{640, 480, 32, 0}, {1024, 768, 32, 60}, {1920, 1200, 32, 0}, {1024, 768, 32, 60}, {1280, 720, 16, 0},
             {1600, 900, 8, 0}};
  std::vector<Resolution> list = resolutionList(s);
  EXPECT_EQ(labels(list), (std::vector<std::string>{"標準(4:3優先)/高速", "標準(16:10優先)/高速", "標準(16:9優先)/高速",
                                                    "ワイド対策 - 最適化拡大/やや高速", "ワイド対策 - 最適化拡大２/中速",
                                                    "1024x768 32Bit 60Hz", "1920x1200 32Bit", "1280x720 16Bit"}));
  // The two enlargements carry 3 and 4 as their aspect, while plain modes carry their own class: 0
  // for 4:3, 1 for 16:10, 2 for 16:9.
  EXPECT_EQ(list[3].aspect, 3);
  EXPECT_EQ(list[4].aspect, 4);
  EXPECT_EQ(list[4].width, 1024);
  EXPECT_EQ(list[5].aspect, 0);
  EXPECT_EQ(list[6].aspect, 1);
  EXPECT_EQ(list[7].aspect, 2);
}

// Modes of another size are dropped, but the same size at two frequencies gives two entries.
// Direct3D replaces the whole list with one entry.
TEST(ResolutionList, WithoutWideDetectionOnlyTheGamesSize) {
  ResolutionSetup s;
  s.detectWide = false;
  s.monitorWidth = 1920, s.monitorHeight = 1080;
  s.modes = {{640, 480, 32, 0}, {800, 600, 32, 0}, {640, 480, 32, 75}};
  EXPECT_EQ(labels(resolutionList(s)), (std::vector<std::string>{"標準", "640x480 32Bit", "640x480 32Bit 75Hz"}));
  s.useDirect3D = true;
  EXPECT_EQ(labels(resolutionList(s)), (std::vector<std::string>{"起動時の解像度(推奨)"}));
}

// No modes are given, so the two entries are the standard one and the enlargement, which takes the
// monitor's size.
TEST(ResolutionList, AGameOf1024On1280x1024GetsTheEnlargementAt1280) {
  ResolutionSetup s;
  s.screenWidth = 1024, s.screenHeight = 768;
  s.monitorWidth = 1280, s.monitorHeight = 1024;  // 5:4, aspect class 0
  std::vector<Resolution> list = resolutionList(s);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].width, 1280);
  EXPECT_EQ(list[1].height, 1024);
}

}  // namespace
}  // namespace sorven::shell
