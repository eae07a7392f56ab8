// Input: a stream of calls. Each call is one byte choosing the built-in, one byte giving the
// argument count, then for every argument one byte: below 0xE0 a pick from the page handles
// and edge values, below 0xF0 the int array, otherwise four raw bytes follow as an int (or a
// float from the eleventh argument on, where grp_modify_copy takes its floats).
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/draw_builtins.h"
#include "support/builtin_runner.h"

using namespace sorven;
using namespace sorven::graphics;

namespace {

using sorven::testing::IntArray;
using sorven::testing::ScriptValue;

// Small pages of both depths, two of them with alpha pages, and the drawing built-ins on a
// real machine.
class World : public PageLookup, public Invalidation {
 public:
  World() {
    pages.push_back(makePage(9, 7, 32));
    pages.push_back(makePage(7, 9, 8));
    pages.push_back(makePage(4, 3, 32));
    pages.push_back(makePage(1, 1, 8));
    pages.push_back(makePage(9, 7, 8));  // alpha of page 1
    pages.push_back(makePage(4, 3, 8));  // alpha of page 3
    pages[0]->alpha = pages[4].get();
    pages[2]->alpha = pages[5].get();
    for (auto& p : pages) std::memset(p->bits.get(), 0x5A, p->byteSize());
    registerDrawBuiltins(runner.machine, services);
    for (int i = 0; i < 300; ++i) table.elements.push_back(static_cast<int32_t>(i * 0x01234567u));
    for (const vm::BuiltinDeclaration& declaration : drawBuiltinSection().builtins) names.emplace_back(declaration.name);
  }
  Page* find(int32_t handle) override {
    return handle >= 1 && handle <= static_cast<int32_t>(pages.size()) ? pages[handle - 1].get() : nullptr;
  }
  void invalidate(const Page& page, const Rect& area) override {
    // Every reported area must lie on its page.
    if (area.x < 0 || area.y < 0 || area.width <= 0 || area.height <= 0 ||
        int64_t{area.x} + area.width > page.width || int64_t{area.y} + area.height > page.height)
      __builtin_trap();
  }

  std::vector<std::unique_ptr<Page>> pages;
  std::vector<std::string> names;
  IntArray table;
  RecordingScriptErrors errors;
  ScriptRandom random;
  DrawServices services{*this, *this, errors, random};
  sorven::testing::BuiltinRunner runner;
};

const int32_t kEdges[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, -2, 8, 9, 10, 100, 128, 254, 255, 256, -256, 65535,
                          INT32_MAX, INT32_MIN, 0x7FFFFFFE, -100000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World world;
  size_t at = 0;
  auto byte = [&]() -> int { return at < size ? data[at++] : -1; };
  while (at < size) {
    int which = byte(), count = byte();
    if (which < 0 || count < 0) break;
    const std::string& name = world.names[static_cast<size_t>(which) % world.names.size()];
    std::vector<ScriptValue> args(static_cast<size_t>(count % 14), int32_t{0});
    for (size_t i = 0; i < args.size(); ++i) {
      int pick = byte();
      if (pick < 0) break;
      if (pick >= 0xF0 && at + 4 <= size) {
        int32_t word;
        float real;
        std::memcpy(&word, data + at, 4);
        std::memcpy(&real, data + at, 4);
        args[i] = i >= 10 ? ScriptValue(real) : ScriptValue(word);
        at += 4;
      } else if (pick >= 0xE0) {
        args[i] = world.table;
      } else if (pick < 8) {
        args[i] = int32_t{pick};  // page handles 1 ... 6 and two missing ones
      } else {
        int32_t edge = kEdges[pick % std::size(kEdges)];
        args[i] = i >= 10 ? ScriptValue(static_cast<float>(edge) / 4) : ScriptValue(edge);
      }
    }
    world.runner.call(name, args);
  }
  return 0;
}
