/*
 * Runs the script's free-text calls on style records kept in one stack per script thread. Each
 * table entry forwards its call to a method of one shared FontoutStacks object, and the style
 * calls change the running thread's top record. fontout then draws with that record and moves its
 * x on, so a second call continues the line. Font loading, the antialias mode and the glyph cache
 * go straight to the services and touch no stack.
 */
#include "text/font_builtins.h"

#include <unordered_map>
#include <vector>

#include "common/folded_path.h"
#include "common/format.h"
#include "platform/paths.h"

namespace sorven::text {

class FontoutStacks {
 public:
  explicit FontoutStacks(const TextServices& s) : s_(s) {}

  // The running thread's top record; an empty stack first gets a copy of the default.
  FontRecord& top() {
    auto& stack = stacks_[s_.currentThread()];
    if (stack.empty()) stack.push_back(fresh());
    return stack.back();
  }

  // The top() call matters on an empty stack: it leaves a default below the new record, so one
  // push gives two records and the matching pop returns to the first. The new record is a fresh
  // default, not a copy of the current style.
  void push() {
    top();
    stacks_[s_.currentThread()].push_back(fresh());
  }

  // Popping the last record is allowed: the next top() starts again from the defaults.
  void pop() {
    auto& stack = stacks_[s_.currentThread()];
    if (!stack.empty()) stack.pop_back();
  }

  void font(vm::BuiltinCall& call) {
    FontRecord& r = top();
    setFace(r, call.stringArg(0), s_.vertical);
    // An omitted height goes back to 20, while an omitted width or pitch keeps its value.
    r.height = call.intArgOr(1, 20);
    r.width = call.intArgOr(2, r.width);
    r.pitch = call.intArgOr(3, r.pitch);
    r.heightIsCharHeight = call.intArgOr(4, s_.charHeightMode);
  }

  void colour(vm::BuiltinCall& call) {
    FontRecord& r = top();
    r.color = static_cast<uint32_t>(call.intArg(0));
    // Leaving the effect out removes one set earlier.
    r.effect = call.has(1) ? static_cast<uint32_t>(call.intArg(1)) : kNoEffect;
  }

  void locate(vm::BuiltinCall& call) {
    FontRecord& r = top();
    r.page = call.intArg(0);
    if (!s_.pages.find(r.page)) {
      s_.errors.report(message("fontout_locate: 出力先ページが存在しません"));
      r.page = s_.frontPage();
    }
    r.x = call.intArg(1);
    r.y = call.intArg(2);
  }

  void fontout(vm::BuiltinCall& call) {
    FontRecord& r = top();
    graphics::Page* page = s_.pages.find(r.page);
    if (!page) return s_.errors.report(message("fontout: 出力先ページが存在しません"));
    const std::string& text = call.stringArg(0);
    const int32_t penY = r.y;
    // A box needs both width and height; a width alone is ignored.
    if (call.argCount() >= 3) placeInBox(r, text, call.intArg(1), call.intArg(2), call.intArgOr(3, 0));
    graphics::Rect drawn;
    r.x += s_.renderer.renderText(r, *page, text, drawn, s_.damage);
    // Only y is restored after a boxed text; x keeps the box offset and the advance.
    if (call.argCount() >= 3) r.y = penY;
  }

  void loadFont(vm::BuiltinCall& call) {
    const std::string& name = call.stringArg(0);
    auto file = plainFile(name);
    if (!file) file = plainFile("font\\" + name);
    if (!file) return s_.errors.report(message("load_font: ファイル[%s]が存在しません", name.c_str()));
    s_.fonts.addApplicationFont(*file);
  }

  void cache(vm::BuiltinCall& call) {
    FontRecord key;
    setFace(key, call.stringArg(0), s_.vertical);
    // Sizes at factor 4, wrapping as the script's 32-bit words do.
    auto times4 = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 4u); };
    // The call gives height first, the key width: height 20 and width 10 select 40 by 80.
    s_.caches.select({key.faceName, times4(call.intArg(2)), times4(call.intArg(1))});
  }

  void antialias(vm::BuiltinCall& call) { s_.renderer.setAntialias(call.intArg(0)); }

  void clear() { stacks_.clear(); }

 private:
  FontRecord fresh() const {
    FontRecord record;
    // The page is fixed when the record is made; a later change of front page does not move it.
    record.page = s_.frontPage();
    return record;
  }

  // align -2 puts the text at the box's right, -1 leaves x, anything else centres it; the
  // text is always centred vertically.
  void placeInBox(FontRecord& r, const std::string& text, int32_t boxWidth, int32_t boxHeight, int32_t align) {
    // In a box of 200 by 50, text 80 wide and 20 high moves right by 120 for -2 or by 60 when
    // centred, and down by 15. Text wider than the box gets a negative offset.
    int32_t width = s_.renderer.measureText(r, text, false).advance;
    if (align == -2) r.x += boxWidth - width;
    else if (align != -1) r.x += (boxWidth - width) / 2;
    r.y += (boxHeight - r.height) / 2;
  }

  // A plain file of the game folder (never an archive member), found regardless of case; a
  // name that would leave the folder names no file.
  std::optional<std::filesystem::path> plainFile(const std::string& name) const {
    auto relative = platform::pathInsideFolder(name);
    if (!relative) return std::nullopt;
    std::filesystem::path path = findFolded(s_.gameFolder, *relative);
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return std::nullopt;
    return path;
  }

  // A copy, but its reference members still name the caller's objects, so those must outlive this
  // one.
  TextServices s_;
  std::unordered_map<int32_t, std::vector<FontRecord>> stacks_;
};

void clearFontoutStacks(FontoutStacks& stacks) { stacks.clear(); }

namespace {

using vm::BuiltinCall;

constexpr vm::BuiltinDef<FontoutStacks> kTextBuiltins[] = {
    {"fontout_push", "", [](FontoutStacks& s, BuiltinCall&) { s.push(); }},
    {"fontout_pop", "", [](FontoutStacks& s, BuiltinCall&) { s.pop(); }},
    {"fontout_font", "face$ [, height, width, pitch, char_height]", [](FontoutStacks& s, BuiltinCall& c) { s.font(c); }},
    {"fontout_color", "colour [, effect]", [](FontoutStacks& s, BuiltinCall& c) { s.colour(c); }},
    {"fontout_locate", "page, x, y", [](FontoutStacks& s, BuiltinCall& c) { s.locate(c); }},
    {"fontout", "text$ [, box_width, box_height, align]", [](FontoutStacks& s, BuiltinCall& c) { s.fontout(c); }},
    {"load_font", "file$", [](FontoutStacks& s, BuiltinCall& c) { s.loadFont(c); }},
    {"font_antialias", "mode", [](FontoutStacks& s, BuiltinCall& c) { s.antialias(c); }},
    {"font_cache", "face$, height, width", [](FontoutStacks& s, BuiltinCall& c) { s.cache(c); }},
};

}  // namespace

// Registry and caller share the object, so clearing it through the returned pointer resets what
// the built-ins use.
std::shared_ptr<FontoutStacks> registerTextBuiltins(vm::BuiltinRegistry& registry, const TextServices& services) {
  auto stacks = std::make_shared<FontoutStacks>(services);
  registry.addTable<FontoutStacks>(kTextBuiltins, stacks);
  return stacks;
}

vm::BuiltinSection textBuiltinSection() { return {"text: fonts", vm::declarationsOf<FontoutStacks>(kTextBuiltins)}; }

}  // namespace sorven::text
