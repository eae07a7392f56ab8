// Input: a stream of calls. Each call is one byte choosing the built-in, one byte giving the
// argument count, then for every argument one byte: below 0xF0 a pick from the page handles
// and edge values, otherwise four raw bytes follow as an int (or a float for the last three
// arguments of grp_modify_copy).
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/draw_builtins.h"

using namespace sorven;
using namespace sorven::graphics;

namespace {

struct Arg {
  int32_t i = 0;
  float f = 0;
  bool isFloat = false;
  bool isTable = false;
};

class Call final : public vm::BuiltinCall {
 public:
  Call(const std::vector<Arg>& args, const std::vector<int32_t>& table) : args_(args), table_(table) {}
  int argCount() const override { return static_cast<int>(args_.size()); }
  vm::ValueType argType(int i) const override {
    return args_[i].isTable ? vm::ValueType::IntArray : args_[i].isFloat ? vm::ValueType::Float : vm::ValueType::Int;
  }
  int32_t intArg(int i) const override { return args_[i].isFloat ? 0 : args_[i].i; }
  float floatArg(int i) const override { return args_[i].isFloat ? args_[i].f : static_cast<float>(args_[i].i); }
  std::string stringArg(int) const override { return {}; }
  std::vector<int32_t> intArrayArg(int i) const override {
    return args_[i].isTable ? table_ : std::vector<int32_t>{};
  }
  void returnInt(int32_t) override {}
  void returnFloat(float) override {}
  void returnString(std::string_view) override {}

 private:
  const std::vector<Arg>& args_;
  const std::vector<int32_t>& table_;
};

class World : public PageLookup, public Invalidation, public vm::BuiltinRegistry {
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
    registerDrawBuiltins(*this, services);
    for (int i = 0; i < 300; ++i) table.push_back(static_cast<int32_t>(i * 0x01234567u));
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
  void addPlain(std::string_view, vm::PlainBuiltin handler) override { builtins.push_back(std::move(handler)); }
  void addWaiting(std::string_view, vm::WaitingBuiltin) override {}

  std::vector<std::unique_ptr<Page>> pages;
  std::vector<vm::PlainBuiltin> builtins;
  std::vector<int32_t> table;
  RecordingScriptErrors errors;
  ScriptRandom random;
  DrawServices services{*this, *this, errors, random};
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
    const size_t index = static_cast<size_t>(which) % world.builtins.size();
    std::vector<Arg> args(static_cast<size_t>(count % 14));
    for (size_t i = 0; i < args.size(); ++i) {
      int pick = byte();
      if (pick < 0) break;
      Arg& a = args[i];
      if (pick >= 0xF0 && at + 4 <= size) {
        std::memcpy(&a.i, data + at, 4);
        std::memcpy(&a.f, data + at, 4);
        a.isFloat = i >= 10;
        at += 4;
      } else if (pick >= 0xE0) {
        a.isTable = true;
      } else if (pick < 8) {
        a.i = pick;  // page handles 1 ... 6 and two missing ones
      } else {
        a.i = kEdges[pick % std::size(kEdges)];
        if (i >= 10) {
          a.isFloat = true;
          a.f = static_cast<float>(a.i) / 4;
        }
      }
    }
    Call call(args, world.table);
    world.builtins[index](call);
  }
  return 0;
}
