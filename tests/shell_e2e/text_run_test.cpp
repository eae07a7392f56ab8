// Text drawn by real scripts through the real runtime: every text built-in, the glyph cache
// files a run writes, and the ones it must leave alone.

#include "game_run.h"

#include "common/sjis.h"

namespace {

using namespace sorven::e2e;

const std::string kGothic = "ＭＳ ゴシック";
const fs::path kCacheName = "fc_ＭＳ ゴシック_040x080.fcd";  // 10 x 20 at 4x

// A script whose main part is `body`, then system_end. Arguments are pushed last first.
std::string program(const std::string& body) {
  return ".entry main\n.function $init@GLOBAL\n    push.i 0\n    return\nmain:\n    line 1\n" + body +
         "    builtin.pop system_end, 0\n";
}

// font_cache and fontout_font for the gothic face at 20 x 10, white text with `effect`.
std::string gothic(const std::string& effect = "-1") {
  return "    push.i 10\n    push.i 20\n    push.s \"" + kGothic + "\"\n    builtin.pop font_cache, 3\n" +
         "    push.i 25\n    push.i 10\n    push.i 20\n    push.s \"" + kGothic + "\"\n" +
         "    builtin.pop fontout_font, 4\n    push.i " + effect + "\n    push.i 16777215\n" +
         "    builtin.pop fontout_color, 2\n";
}

std::string locate(const std::string& page, int x, int y) {
  return "    push.i " + std::to_string(y) + "\n    push.i " + std::to_string(x) + "\n" + page +
         "    builtin.pop fontout_locate, 3\n";
}
const std::string kFront = "    builtin get_frontbuffer, 0\n";

class TextRun : public GameRun {
 protected:
  // Flushing writes into an existing savedata folder and never makes one.
  void SetUp() override {
    GameRun::SetUp();
    fs::create_directories(dir / "game" / "savedata");
  }
  fs::path savedCache() const { return dir / "game" / "savedata" / kCacheName; }

  // Pixels of the dumped screen in the rectangle whose red byte is at least `red`.
  int inked(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1, int red = 128) const {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += dumpedPixel(bmp, x, y, 3)[2] >= red;
    return count;
  }
  static size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }
};

TEST_F(TextRun, EveryTextBuiltinDrawsOrReportsFromAScript) {
  fs::create_directories(dir / "game" / "font");
  fs::copy_file("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", dir / "game" / "font" / "extra.ttf");
  script(program(
      "    push.i 1\n    builtin.pop font_antialias, 1\n"
      "    builtin.pop fontout_push, 0\n" +
      gothic("255") + locate(kFront, 10, 10) +  // style 0, a red shadow
      "    push.s \"あ\"\n    builtin.pop fontout, 1\n"
      "    push.s \"あ\"\n    builtin.pop fontout, 1\n"  // the pen moved on by 20
      "    builtin.pop fontout_pop, 0\n" +
      // The record under the pushed one: the default face, white, on the front page.
      locate("    push.i 12345\n", 0, 100) +
      "    push.i -2\n    push.i 40\n    push.i 100\n    push.s \"い\"\n    builtin.pop fontout, 4\n"
      "    push.i -1\n    push.i 40\n    push.i 100\n    push.s \"い\"\n    builtin.pop fontout, 4\n"
      "    push.s \"nofont.ttf\"\n    builtin.pop load_font, 1\n"
      "    push.s \"extra.ttf\"\n    builtin.pop load_font, 1\n"));
  ASSERT_EQ(run("--dump-screen " + screenFile().string()), 0) << errors;
  std::vector<uint8_t> bmp = dumpedScreen();
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 4u + 2u);

  EXPECT_GT(inked(bmp, 10, 10, 30, 31), 20);
  EXPECT_GT(inked(bmp, 30, 10, 50, 31), 20);
  EXPECT_EQ(inked(bmp, 53, 0, 640, 100, 1), 0) << "nothing beyond the two characters and their shadow";
  EXPECT_EQ(inked(bmp, 0, 0, 10, 100, 1), 0);
  // The shadow: red without green, one pixel further down and two to the right.
  int red = 0;
  for (int y = 10; y < 32; ++y)
    for (int x = 10; x < 53; ++x) {
      auto p = dumpedPixel(bmp, x, y, 3);
      red += p[2] > 200 && p[1] < 50;
    }
  EXPECT_GT(red, 5);

  // Right-aligned in a 100 x 40 box at (0, 100): x 80, y 100 + (40 - 20) / 2; align -1 keeps
  // x at the pen, which the first call moved on to 100, and centres only vertically.
  EXPECT_GT(inked(bmp, 80, 110, 100, 130), 10);
  EXPECT_GT(inked(bmp, 100, 110, 120, 130), 10);
  EXPECT_EQ(inked(bmp, 0, 100, 80, 140, 1), 0);
  EXPECT_EQ(inked(bmp, 0, 100, 640, 110, 1), 0);
  EXPECT_EQ(inked(bmp, 120, 100, 640, 140, 1), 0);

  EXPECT_EQ(occurrences(errors, "fontout_locate: 出力先ページが存在しません"), 1u)
      << errors;
  EXPECT_EQ(occurrences(errors, "load_font: ファイル[nofont.ttf]が存在しません"), 1u)
      << errors;
  EXPECT_EQ(occurrences(errors, "load_font"), 1u) << "the font in font/ is found: " << errors;
  // The cache of the run's face and size is written when the run ends.
  EXPECT_GT(fs::file_size(savedCache()), 327'960u);
}

TEST_F(TextRun, AShippedCacheIsUsedButNeverRewrittenAndADamagedOneIsRebuilt) {
  script(program(gothic() + locate(kFront, 0, 0) + "    push.s \"漢字\"\n    builtin.pop fontout, 1\n"));
  ASSERT_EQ(run(), 0) << errors;
  ASSERT_TRUE(fs::exists(savedCache()));

  // Shipped with the game: read, and left as it was although new glyphs were drawn.
  fs::path shipped = dir / "game" / "update" / kCacheName;
  fs::rename(savedCache(), shipped);
  const auto before = fs::file_size(shipped);
  script(program(gothic() + locate(kFront, 0, 0) + "    push.s \"別の文字\"\n    builtin.pop fontout, 1\n"));
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_EQ(fs::file_size(shipped), before);
  EXPECT_FALSE(fs::exists(savedCache()));

  // A damaged cache in the save folder is replaced by a sound one.
  fs::remove(shipped);
  std::ofstream(savedCache(), std::ios::binary) << std::string(400'000, '\xff');
  ASSERT_EQ(run(), 0) << errors;
  std::ifstream in(savedCache(), std::ios::binary);
  std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
  ASSERT_GT(file.size(), 327'960u);
  uint32_t used = file[327'952] | file[327'953] << 8 | file[327'954] << 16 | uint32_t{file[327'955]} << 24;
  EXPECT_EQ(file.size(), 327'960u + used);
}

TEST_F(TextRun, StartUpPrebuildsTheCachesTheSettingsName) {
  fs::remove_all(dir / "game" / "savedata");  // prebuilding makes the folder
  std::ofstream(dir / "game" / "update" / "sorven.env", std::ios::binary)
      << "TITLEBAR\tE2E TEST\nSTARTUP\tstart\nFC_NAME\t" << sorven::sjis::fromUtf8(kGothic)
      << "\nFC_HEIGHT\t20\nFC_WIDTH\t10\nFC_NAME2\tnone\nFC_HEIGHT2\t0\nFC_WIDTH2\t8\n[EOF]\n";
  script(program(""));
  ASSERT_EQ(run(), 0) << errors;
  std::ifstream in(savedCache(), std::ios::binary);
  std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
  ASSERT_GT(file.size(), 327'960u) << errors;
  int glyphs = 0;
  for (size_t code = 0; code < 65536; ++code) glyphs += file[65'804 + 4 * code] | file[65'805 + 4 * code];
  EXPECT_GT(glyphs, 2000);
  int caches = 0;
  for (const auto& entry : fs::directory_iterator(dir / "game" / "savedata"))
    caches += entry.path().extension() == ".fcd";
  EXPECT_EQ(caches, 1) << "the second set has no height";
}

TEST_F(TextRun, WithoutAntialiasingTheCacheIsNeitherReadNorWritten) {
  script(program("    push.i 0\n    builtin.pop font_antialias, 1\n" + gothic() + locate(kFront, 0, 0) +
                 "    push.s \"漢字\"\n    builtin.pop fontout, 1\n"));
  ASSERT_EQ(run("--dump-screen " + screenFile().string()), 0) << errors;
  EXPECT_FALSE(fs::exists(savedCache()));
  EXPECT_GT(inked(dumpedScreen(), 0, 0, 40, 20), 20);
}

}  // namespace
