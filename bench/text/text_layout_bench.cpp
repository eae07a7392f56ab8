// A 10,000-line script text laid out and drawn through the message console into a 640 x 480
// page, as a game shows it: normal mode with the glyphs from the glyph cache and without it,
// skip mode (antialias mode 2 draws at 1x) and the jump skip (nothing drawn). The peer is
// FreeType alone drawing the same characters at 4x, which gives the share of the uncached time
// spent in FreeType. docs/performance.md records lines per second and the ratios.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/script_errors.h"
#include "common/sjis.h"
#include "graphics/invalidation.h"
#include "graphics/page.h"
#include "text/font_face.h"
#include "text/glyph_cache.h"
#include "text/message_console.h"
#include "text/text_renderer.h"

namespace sorven::text {
namespace {

constexpr int kLines = 10'000;

// Ten rows of common text; each script line is one of them, a page cleared after every three.
std::vector<std::string> scriptLines() {
  const char* rows[] = {
      "今日はいい天気ですね。散歩に行きましょうか。", "「そうだね、公園まで歩いてみよう」",
      "二人は並んで坂道を下りていった。風が少し冷たい。", "「ねえ、あの店で何か飲んでいかない？」",
      "彼女は笑って、窓際の席を指さした。", "時計の針は午後三時を少し過ぎたところだった。",
      "「このまま時間が止まればいいのに」", "僕は何も言えずに、ただ頷くことしかできなかった。",
      "遠くで電車の音が聞こえる。夏の終わりの匂いがした。", "「また明日も、ここで会えるかな」"};
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back(sjis::fromUtf8(rows[i % 10]));
  return lines;
}

struct NoDamage final : graphics::Invalidation {
  void invalidate(const graphics::Page&, const graphics::Rect&) override {}
};

struct Voices final : VoiceOutput {
  void play(const VoiceRequest&) override {}
};

// The console over a real renderer and page, with no script to fire events at.
class BenchHost final : public ConsoleHost {
 public:
  BenchHost(TextRenderer& renderer, graphics::Page& page) : renderer_(renderer), page_(page) {}
  void fire(uint32_t, const std::vector<EventArgument>&) override {}
  int32_t advance(const FontRecord& record, uint16_t code) override {
    return renderer_.breakingAdvance(record, code);
  }
  int32_t draw(const FontRecord& record, std::string_view line, graphics::Rect& out) override {
    return renderer_.renderText(record, page_, line, out, damage_);
  }
  bool pageExists(int32_t) override { return true; }
  int32_t frontPage() override { return 1; }
  bool jumpSkip() override { return jump; }
  bool lineUnread() override { return false; }
  void showScriptPosition() override {}
  std::string scriptPosition() override { return {}; }
  void setWaitDeadline(int32_t) override {}
  VoiceOutput& voices() override { return voices_; }
  ScriptErrors& errors() override { return errors_; }
  // A report (an overflow) means the text did not go where the benchmark meant it to.
  void check() const {
    if (!errors_.reports.empty()) throw std::runtime_error(errors_.reports.front());
  }

  bool jump = false;

 private:
  TextRenderer& renderer_;
  graphics::Page& page_;
  NoDamage damage_;
  Voices voices_;
  RecordingScriptErrors errors_;
};

struct Mode {
  bool cached, skipping, jump;
};

void layOut(benchmark::State& state, Mode mode) {
  static FontLibrary fonts;
  GlyphCache cache;
  bool skipping = mode.skipping;
  TextRenderer renderer(fonts, cache, TextSettings{}, [&skipping] { return skipping; });
  renderer.setAntialias(mode.skipping ? 2 : 1);
  auto page = graphics::makePage(640, 480, 32, true);
  BenchHost host(renderer, *page);
  host.jump = mode.jump;
  MessageConsole console(host, ConsoleSettings{});
  console.setArea(1, 20, 340, 600, 120);
  console.turnOn(0, 0);
  const FontRecord& record = console.record();
  // The cache of the console's face and cell; uncached runs use one for another size.
  cache.reset({record.faceName, record.width * 4 * (mode.cached ? 1 : 2), record.height * 4});
  const std::vector<std::string> lines = scriptLines();
  auto run = [&] {
    for (int i = 0; i < kLines; ++i) {
      if (i % 3 == 0) console.execute("w", true);
      console.append(lines[i]);
      while (!console.show()) {
      }
      console.execute("n", true);
    }
  };
  if (mode.cached) run();  // fills the cache, as a shipped or earlier run's file would
  for (auto _ : state) {
    run();
    host.check();
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(kLines), benchmark::Counter::kIsIterationInvariantRate);
}

// FreeType alone: every character of the same text drawn at 4x into a glyph buffer.
void freeTypeOnly(benchmark::State& state) {
  static FontLibrary fonts;
  const FontRecord record;
  Font font(fonts, record.faceName, logFontSize(record, 4));
  InkMask buffer;
  buffer.resize(8 * record.width * 4, record.height * 4);
  const std::vector<std::string> lines = scriptLines();
  for (auto _ : state) {
    for (const std::string& line : lines)
      for (size_t pos = 0; pos < line.size(); pos += sjis::charLength(line, pos)) {
        const uint16_t code = characterCode(line, pos);
        const int32_t advance = (font.extent(code) + 3) / 4;  // measured, then drawn, as the renderer does
        buffer.clear();
        font.draw(code, buffer, 4 * advance + 1, 1);
      }
    benchmark::DoNotOptimize(buffer.bits.data());
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(kLines), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(layOut, normal_cached, Mode{true, false, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(layOut, normal_uncached, Mode{false, false, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(layOut, skip_mode_1x, Mode{false, true, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(layOut, jump_skip, Mode{false, false, true})->Unit(benchmark::kMillisecond);
BENCHMARK(freeTypeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorven::text
