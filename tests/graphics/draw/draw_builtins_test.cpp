/*
 * Exercises the drawing built-ins as a script reaches them: by name, with loosely typed argument
 * lists and integer page handles. Harness plays the surrounding program, turning handles into
 * pages and recording damage rectangles and error reports, which the tests inspect together with
 * the pixels. The cases cover argument order, error texts, the area invalidated after a draw and
 * the shared random generator. A last test feeds random edge values to the registered built-ins
 * and relies on crashes, hangs or the runner's own record of wrong results to show a failure.
 */
#include "graphics/draw_builtins.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <variant>

#include "common/format.h"
#include "graphics/draw/draw_test_pages.h"
#include "support/builtin_runner.h"

namespace sorven::graphics {
namespace {

using namespace testing_pages;

using Arg = sorven::testing::ScriptValue;
using sorven::testing::IntArray;

// Plays both service roles itself: services passes *this as page lookup and as receiver of
// invalidations, next to the errors and random members. Handles count up from 1, so 0 stands for a
// missing page in the tests. The pointers in damage are raw and stay valid only while the page is
// still held in pages.
class Harness : public PageLookup, public Invalidation {
 public:
  Harness() { registerDrawBuiltins(runner.machine, services); }
  // Checked at the end of each test that builds a Harness, so even a body without assertions can
  // fail here.
  ~Harness() override { EXPECT_TRUE(runner.wrongResults.empty()); }

  Page* find(int32_t handle) override {
    auto it = pages.find(handle);
    return it == pages.end() ? nullptr : it->second.get();
  }
  void invalidate(const Page& page, const Rect& area) override { damage.push_back({&page, area}); }

  int32_t call(const std::string& name, const std::vector<Arg>& args) { return runner.callInt(name, args); }
  int32_t add(std::unique_ptr<Page> page) {
    pages[next] = std::move(page);
    return next++;
  }
  std::vector<std::string> reports() const { return errors.reports; }

  sorven::testing::BuiltinRunner runner;
  std::map<int32_t, std::unique_ptr<Page>> pages;
  std::vector<std::pair<const Page*, Rect>> damage;
  RecordingScriptErrors errors;
  ScriptRandom random;
  DrawServices services{*this, *this, errors, random};
  int32_t next = 1;
};

// A vector of one text: comparing it with reports() demands exactly one report, not merely that
// the text occurs among several.
std::vector<std::string> msg(const char* utf8) { return {message(utf8)}; }

TEST(DrawBuiltins, CopyDrawsAndInvalidatesTheClippedArea) {
  Harness h;
  int32_t src = h.add(page32(8, 8, 0x00123456u));
  int32_t dst = h.add(page32(8, 8, 0u));
  // An 8-wide source read from x = 2 leaves six columns, and a target starting at 4 leaves four,
  // so width 10 shrinks to 4 while the three rows fit.
  EXPECT_EQ(0, h.call("grp_copy", {src, 2, 2, 10, 3, dst, 4}));  // dy defaults to y
  EXPECT_EQ(0x00123456u, px(*h.pages[dst], 4, 2));
  EXPECT_EQ(0u, px(*h.pages[dst], 3, 2));
  ASSERT_EQ(1u, h.damage.size());
  EXPECT_EQ((Rect{4, 2, 4, 3}), h.damage[0].second);
  h.call("grp_copy", {src, 20, 0, 5, 5, dst});  // clipped to nothing: no invalidation
  EXPECT_EQ(1u, h.damage.size());
  EXPECT_TRUE(h.reports().empty());
}

TEST(DrawBuiltins, MissingPagesAndDepthsAreReported) {
  Harness h;
  int32_t full = h.add(page32(4, 4, 0u));
  int32_t grey = h.add(page8(4, 4, 0));
  struct Case {
    const char* name;
    std::vector<Arg> args;
    const char* report;
  };
  // Long enough at 256 elements, so rows using it must fail for another reason; the rows with 255
  // elements are one short.
  const IntArray table{std::vector<int32_t>(256, 0)};
  // Texts are compared in full, including the leading built-in name, which for grp_overlayboxfill
  // is grp_mulboxfill.
  const Case cases[] = {
      {"grp_copy", {99, 0, 0, 1, 1, full}, "grp_copy : 転送元ページが存在しません"},
      {"grp_copy", {full, 0, 0, 1, 1, 0}, "grp_copy : 転送先ページが存在しません"},
      {"grp_extcopy", {full, 0, 0, 1, 1, grey}, "grp_extcopy : 転送先に8ビットは指定できません"},
      {"grp_mulcopy", {full, 0, 0, 1, 1, grey}, "grp_mulcopy : 転送元、転送先共にに8ビットしか指定できません"},
      {"grp_revmulcopy", {grey, 0, 0, 1, 1, full}, "grp_revmulcopy : 転送元、転送先共にに8ビットしか指定できません"},
      {"grp_swap", {full, 0, 0, 1, 1, grey}, "grp_swap : 32Bit->8Bitのコピーです"},
      {"grp_swap", {grey, 0, 0, 1, 1, full}, "grp_swap : 8Bit->32Bitのコピーです"},
      {"grp_modify_copy", {full, 0, 0, 1, 1, 7}, "grp_modify_copy : 転送先ページが存在しません"},
      {"grp_mulboxfill", {grey, 0, 0, 1, 1, 0}, "grp_mulboxfill : 256色には対応していません。"},
      {"grp_overlayboxfill", {grey, 0, 0, 1, 1, 0}, "grp_mulboxfill : 256色には対応していません。"},
      {"grp_overlayboxfill", {55, 0, 0, 1, 1, 0}, "grp_mulboxfill : ページが存在しません"},
      {"grp_reverse", {grey, 0, 0, 1, 1}, "grp_reverse : 256色には対応していません。"},
      {"grp_point_set", {0, 0, 0, 0}, "grp_point_set : ページが存在しません"},
      {"make_alfa_table", {full, grey, table}, "make_alfa_table : 転送元αのページが８ビットでは有りません"},
      {"make_alfa_table", {grey, grey, IntArray{std::vector<int32_t>(255)}}, "make_alfa_table : 配列の要素が不足しています。"},
      {"grp_alfa_tabled_copy", {full, 0, 0, 1, 1, grey, 0, 0, grey, table}, "grp_alfa_tabled_copy : 24Bit->8Bitのコピーです"},
      {"grp_alfa_tabled_copy", {full, 0, 0, 1, 1, full, 0, 0, full, table}, "grp_alfa_tabled_copy : αのページが８ビットでは有りません"},
      {"fuchidori_copy", {full, full, grey, 0, 0, IntArray{std::vector<int32_t>(255)}}, "fuchidori_copy : 配列の要素が不足しています。"},
      {"fuchidori_copy", {full, grey, grey, 0, 0, table}, "fuchidori_copy : 8bitには対応していません"},
      {"fuchidori_copy", {full, full, full, 0, 0, table}, "fuchidori_copy : αテーブルページが８ビットでは有りません"},
      {"make_mosaic", {grey, 0, 0, 1, 1, full, 0, 0, 2}, "make_mosaic : 8Bitには対応していません"},
  };
  for (const auto& c : cases) {
    // The harness is shared by the rows, and a report left from the previous one would break the
    // comparison with a single text.
    h.errors.reports.clear();
    EXPECT_EQ(0, h.call(c.name, c.args));
    EXPECT_EQ(msg(c.report), h.reports()) << c.name;
  }
  EXPECT_TRUE(h.damage.empty());
}

TEST(DrawBuiltins, PointGet) {
  Harness h;
  int32_t page = h.add(page32(2, 2, 0x00C08040u));
  // Pixels hold red in bits 16 to 23, while script colours hold it in the low byte, so 0xC08040
  // reads back as 0x4080C0. A point off the page gives -1 silently; a missing page gives 0 and a
  // report.
  EXPECT_EQ(0x4080C0, h.call("grp_point_get", {page, 1, 1}));
  EXPECT_EQ(-1, h.call("grp_point_get", {page, -1, 0}));
  EXPECT_TRUE(h.reports().empty());
  EXPECT_EQ(0, h.call("grp_point_get", {42, 0, 0}));
  EXPECT_EQ(msg("grp_point_get : ページが存在しません"), h.reports());
}

TEST(DrawBuiltins, SwapInvalidatesBothRectangles) {
  Harness h;
  int32_t a = h.add(page32(4, 4, 1u));
  int32_t b = h.add(page32(4, 4, 2u));
  h.call("grp_swap", {a, 0, 0, 2, 2, b, 2, 1});
  ASSERT_EQ(2u, h.damage.size());
  // Order matters: the rectangle on the first page is reported before the one on the second.
  EXPECT_EQ(h.pages[a].get(), h.damage[0].first);
  EXPECT_EQ((Rect{0, 0, 2, 2}), h.damage[0].second);
  EXPECT_EQ((Rect{2, 1, 2, 2}), h.damage[1].second);
}

TEST(DrawBuiltins, ModifyCopyTakesFloatArguments) {
  Harness h;
  int32_t src = h.add(page8(4, 4, [](int x, int y) { return uint8_t(10 * x + 60 * y); }));
  int32_t dst = h.add(page8(8, 8, 0xEE));
  auto alpha = page8(8, 8, 99);
  // The page keeps a bare pointer to its alpha page, so the local owner has to outlive the call.
  h.pages[dst]->alpha = alpha.get();
  h.call("grp_modify_copy", {src, 0, 0, 4, 4, dst, 0, 0, 8, 8, 720.0f, 2.0f, 2.0f});
  EXPECT_EQ(0x11, h.pages[dst]->row(1)[1]);  // the smooth scaler's blend
  EXPECT_EQ(0xEE, h.pages[dst]->row(0)[0]);  // a margin the scaler leaves...
  EXPECT_EQ(0, alpha->row(0)[0]);            // ...whose transparency is still cleared
  ASSERT_EQ(1u, h.damage.size());
  EXPECT_EQ((Rect{0, 0, 8, 8}), h.damage[0].second);  // so the whole clipped target changed
}

TEST(DrawBuiltins, SepiaKeepIsOptionalAndMosaicUsesTheSharedGenerator) {
  Harness h;
  int32_t page = h.add(page32(1, 1, 0x0064320Au));
  h.call("grp_sepia", {page, 0, 0, 1, 1, 0x000A14, 0xA0C8F0, 128});
  // Same pixel, tints and 128 as in the direct sepia test, so the same result shows the arguments
  // arrive in the right places.
  EXPECT_EQ(0x00523115u, px(*h.pages[page], 0, 0));

  int32_t src = h.add(page32(4, 4, 0u));
  int32_t dst = h.add(page32(4, 4, 0u));
  h.random.seed(5);
  h.call("make_mosaic", {src, 0, 0, 4, 4, dst, 0, 0, 2});
  ScriptRandom expected;
  expected.seed(5);
  for (int i = 0; i < 4 * 6; ++i) expected.next();  // four whole 2x2 blocks, six draws each
  // Equal states prove both that the built-in draws from the harness's generator and that it takes
  // exactly 24 numbers.
  EXPECT_EQ(expected.state(), h.random.state());
}

// Every built-in with arguments drawn from edge values on small pages of both depths, with and
// without alpha pages and with shared pages: nothing may touch memory outside a page (run under
// the asan preset) and nothing may hang.
TEST(DrawBuiltins, SurviveExtremeArguments) {
  Harness h;
  // Braced initialisers run left to right, so these pages get handles 1 to 4, which the lines
  // below rely on; 0 and 12345 name no page.
  std::vector<int32_t> handles{h.add(page32(7, 5, 0x00808080u)), h.add(page8(5, 7, 100)), h.add(page32(3, 3, 1u)),
                               h.add(page8(1, 1, 0)), 0, 12345};
  auto alpha32 = page8(7, 5, 128), alpha8 = page8(5, 7, 3);
  h.pages[1]->alpha = alpha32.get();
  h.pages[2]->alpha = alpha8.get();
  h.pages[3]->draw_mode = 1;
  const int32_t edges[] = {0, 1, -1, 2, 3, 4, 6, 255, 256, -255, 100000, -100000, INT32_MAX, INT32_MIN};
  const float reals[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 720.0f, 45.0f, 1e30f, -1e-3f, 3.3f};
  IntArray table{std::vector<int32_t>(256)};
  // Multiplying as unsigned avoids signed overflow. The top byte of element i is i itself, so the
  // table holds every possible top byte, which is where fuchidori_copy finds its operation.
  for (int i = 0; i < 256; ++i) table.elements[i] = static_cast<int32_t>(0x01010101u * static_cast<uint32_t>(i)) ^ (i << 8);
  std::mt19937 rng(1);
  // Argument positions that take page handles: source, target and alpha page of the rectangle
  // copies, or the first three arguments of the two built-ins named below. For make_alfa_table the
  // third is then overwritten by the table.
  const int pageArgs[][3] = {{0, 5, 8}, {0, 1, 2}};
  for (const vm::BuiltinDeclaration& declaration : drawBuiltinSection().builtins) {
    const std::string name(declaration.name);
    const bool threePages = name == "make_alfa_table" || name == "fuchidori_copy";
    for (int round = 0; round < 400; ++round) {
      std::vector<Arg> args;
      for (int i = 0; i < 13; ++i) args.emplace_back(edges[rng() % std::size(edges)]);
      for (int i : pageArgs[threePages]) args[i] = handles[rng() % handles.size()];
      if (name == "grp_modify_copy")
        for (int i = 10; i < 13; ++i) args[i] = reals[rng() % std::size(reals)];
      for (int i : {2, 5, 9}) {
        if (name == "make_alfa_table" && i == 2) args[i] = table;
        if (name == "fuchidori_copy" && i == 5) args[i] = table;
        if (name == "grp_alfa_tabled_copy" && i == 9) args[i] = table;
      }
      // Cuts the 13 prepared arguments to between 0 and 13, so built-ins also run with arguments
      // left out.
      args.resize(rng() % 14);
      h.call(name, args);
    }
  }
  SUCCEED();
}

}  // namespace
}  // namespace sorven::graphics
