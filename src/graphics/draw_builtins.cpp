/*
 * Makes the drawing operations callable from scripts. Each handler looks up its pages through
 * DrawCall, which reports a missing one, then checks colour depths and table sizes, and only then
 * runs the operation. The operation returns the area it altered, and the handler passes that to
 * the damage tracking so that the change reaches the screen. The drawing template fits every
 * handler to the signature the built-in table needs, and that one table serves both registration
 * and the list of declarations.
 */
#include "graphics/draw_builtins.h"

#include <string>
#include <vector>

#include "common/format.h"
#include "graphics/draw_ops.h"
#include "graphics/draw_transform.h"

namespace sorven::graphics {

namespace {

// One call of a drawing built-in: argument access, page lookup with its message, reports.
class DrawCall {
 public:
  // Keeps references only, so it must not outlive the call it wraps; drawing creates one on the
  // stack for each call.
  DrawCall(vm::BuiltinCall& call, DrawServices& services) : call_(call), s_(services) {}

  // Tells an omitted argument from one passed as 0, which arg alone cannot do with its default
  // fallback.
  bool has(int index) const { return index < call_.argCount(); }
  int32_t arg(int index, int32_t fallback = 0) const { return call_.intArgOr(index, fallback); }
  // The fallback passes through float, which is exact for the 0 and 1 used here.
  double real(int index, double fallback) const { return call_.floatArgOr(index, static_cast<float>(fallback)); }
  // Reads four consecutive arguments in the order x, y, width, height; omitted ones become 0.
  Rect rect(int first) const { return {arg(first), arg(first + 1), arg(first + 2), arg(first + 3)}; }
  const std::vector<int32_t>& table(int index) const { return call_.intArrayArg(index); }

  // The page named by argument `index`, or null after reporting `missing`.
  Page* page(int index, const char* missing) {
    Page* p = s_.pages.find(arg(index));
    if (!p) fail(missing);
    return p;
  }
  void fail(const char* utf8Message) { s_.errors.report(message(utf8Message)); }
  void changed(Page& page, const Changed& area) {
    // An empty result means that no pixel was altered, so nothing is invalidated.
    if (area) s_.damage.invalidate(page, *area);
  }
  void result(int32_t value) { call_.returnInt(value); }
  ScriptRandom& random() { return s_.random; }

 private:
  vm::BuiltinCall& call_;
  DrawServices& s_;
};


// ---- Copies ----

void grpCopy(DrawCall& c) {
  // The source is looked up first and a failure ends the call, so a script that names two missing
  // pages gets one message, about the source.
  Page* src = c.page(0, "grp_copy : 転送元ページが存在しません");
  if (!src) return;
  Page* dst = c.page(5, "grp_copy : 転送先ページが存在しません");
  if (!dst) return;
  Rect r = c.rect(1);
  // Without dx and dy the copy lands where it came from: a source rectangle at (10, 20) is drawn
  // at (10, 20). Each falls back separately, so giving dx alone still takes dy from the rectangle.
  c.changed(*dst, copyRect(*src, r, *dst, c.arg(6, r.x), c.arg(7, r.y)));
}

void grpExtcopy(DrawCall& c) {
  Page* src = c.page(0, "grp_extcopy : 転送元ページが存在しません");
  if (!src) return;
  Page* dst = c.page(5, "grp_extcopy : 転送先ページが存在しません");
  if (!dst) return;
  // An 8-bit target is accepted only from an 8-bit source that has no alpha page.
  if (dst->is8bit() && (!src->is8bit() || alphaOf(*src))) return c.fail("grp_extcopy : 転送先に8ビットは指定できません");
  Rect r = c.rect(1);
  c.changed(*dst, extCopy(*src, r, *dst, c.arg(6, r.x), c.arg(7, r.y), c.arg(8, 0)));
}

// The operation is a template argument, so the two multiplying copies share these checks; the
// messages come in as parameters so that each built-in reports under its own name.
template <Changed (*Op)(const Page&, const Rect&, Page&, int32_t, int32_t)>
void eightBitCopy(DrawCall& c, const char* missingSource, const char* missingTarget, const char* wrongDepth) {
  Page* src = c.page(0, missingSource);
  if (!src) return;
  Page* dst = c.page(5, missingTarget);
  if (!dst) return;
  if (!src->is8bit() || !dst->is8bit()) return c.fail(wrongDepth);
  Rect r = c.rect(1);
  c.changed(*dst, Op(*src, r, *dst, c.arg(6, r.x), c.arg(7, r.y)));
}

void grpMulcopy(DrawCall& c) {
  eightBitCopy<mulCopy>(c, "grp_mulcopy : 転送元ページが存在しません", "grp_mulcopy : 転送先ページが存在しません",
                        "grp_mulcopy : 転送元、転送先共にに8ビットしか指定できません");
}

void grpRevmulcopy(DrawCall& c) {
  eightBitCopy<revMulCopy>(c, "grp_revmulcopy : 転送元ページが存在しません", "grp_revmulcopy : 転送先ページが存在しません",
                           "grp_revmulcopy : 転送元、転送先共にに8ビットしか指定できません");
}

void grpSwap(DrawCall& c) {
  Page* src = c.page(0, "grp_swap : 転送元ページが存在しません");
  if (!src) return;
  Page* dst = c.page(5, "grp_swap : 転送先ページが存在しません");
  if (!dst) return;
  // The depths must match in both directions because each page receives the other's pixels; the
  // two tests differ only in the message.
  if (!src->is8bit() && dst->is8bit()) return c.fail("grp_swap : 32Bit->8Bitのコピーです");
  if (src->is8bit() && !dst->is8bit()) return c.fail("grp_swap : 8Bit->32Bitのコピーです");
  Rect r = c.rect(1);
  // Both pages are written, so each is invalidated with its own area. An empty result skips both.
  if (auto area = swapRects(*src, r, *dst, c.arg(6, r.x), c.arg(7, r.y))) {
    c.changed(*src, area->source());
    c.changed(*dst, area->target());
  }
}

void grpModcopy(DrawCall& c) {
  Page* src = c.page(0, "grp_modcopy : 転送元ページが存在しません");
  if (!src) return;
  Page* dst = c.page(5, "grp_modcopy : 転送先ページが存在しません");
  if (!dst) return;
  // The target rectangle has its own size and no fallback to the source: omitted values are read
  // as 0.
  c.changed(*dst, modCopy(*src, c.rect(1), *dst, c.rect(6)));
}

void grpModifyCopy(DrawCall& c) {
  Page* src = c.page(0, "grp_modify_copy : 転送元ページが存在しません");
  if (!src) return;
  Page* dst = c.page(5, "grp_modify_copy : 転送先ページが存在しません");
  if (!dst) return;
  // Without the last three arguments the angle is 0 and both zooms are 1, so the picture is
  // neither turned nor given extra scaling.
  c.changed(*dst, modifyCopy(*src, c.rect(1), *dst, c.rect(6), c.real(10, 0), c.real(11, 1), c.real(12, 1)));
}

// ---- Fills ----

void grpBoxfill(DrawCall& c) {
  if (Page* p = c.page(0, "grp_boxfill : ページが存在しません")) c.changed(*p, boxFill(*p, c.rect(1), c.arg(5)));
}

void grpExtboxfill(DrawCall& c) {
  if (Page* p = c.page(0, "grp_extboxfill : ページが存在しません"))
    c.changed(*p, extBoxFill(*p, c.rect(1), c.arg(5), c.arg(6)));
}

void grpMulboxfill(DrawCall& c) {
  Page* p = c.page(0, "grp_mulboxfill : ページが存在しません");
  if (!p) return;
  // The depth is tested after the lookup and before any pixel is touched, so a refused call leaves
  // the page as it was.
  if (p->is8bit()) return c.fail("grp_mulboxfill : 256色には対応していません。");
  c.changed(*p, mulBoxFill(*p, c.rect(1), c.arg(5)));
}

// Reports under the name of grp_mulboxfill: the engine shares those two texts.
void grpOverlayboxfill(DrawCall& c) {
  Page* p = c.page(0, "grp_mulboxfill : ページが存在しません");
  if (!p) return;
  if (p->is8bit()) return c.fail("grp_mulboxfill : 256色には対応していません。");
  c.changed(*p, overlayBoxFill(*p, c.rect(1), c.arg(5)));
}

void grpReverse(DrawCall& c) {
  Page* p = c.page(0, "grp_reverse : ページが存在しません");
  if (!p) return;
  if (p->is8bit()) return c.fail("grp_reverse : 256色には対応していません。");
  c.changed(*p, reverseRect(*p, c.rect(1)));
}

void grpSepia(DrawCall& c) {
  Page* p = c.page(0, "grp_sepia : ページが存在しません");
  if (!p) return;
  // The optional carries the difference between no keep argument and a keep of 0 through to sepia.
  std::optional<int> keep;
  if (c.has(7)) keep = c.arg(7);
  c.changed(*p, sepia(*p, c.rect(1), c.arg(5), c.arg(6), keep));
}

// ---- Single pixels ----

void grpPointGet(DrawCall& c) {
  Page* p = c.page(0, "grp_point_get : ページが存在しません");
  // A missing page still returns a value, 0, after the report, so the script cannot tell it from a
  // pixel of value 0 by the result alone.
  c.result(p ? pointGet(*p, c.arg(1), c.arg(2)) : 0);
}

void grpPointSet(DrawCall& c) {
  if (Page* p = c.page(0, "grp_point_set : ページが存在しません"))
    c.changed(*p, pointSet(*p, c.arg(1), c.arg(2), c.arg(3)));
}

// ---- Tables and effects ----

void makeAlfaTable(DrawCall& c) {
  Page* src = c.page(0, "make_alfa_table : 転送元ページが存在しません");
  if (!src) return;
  Page* dst = c.page(1, "make_alfa_table : 転送先ページが存在しません");
  if (!dst) return;
  if (!src->is8bit()) return c.fail("make_alfa_table : 転送元αのページが８ビットでは有りません");
  if (!dst->is8bit()) return c.fail("make_alfa_table : 転送先αのページが８ビットでは有りません");
  const auto& elements = c.table(2);
  // An 8-bit value can be any of 0 to 255, so a shorter array would leave some values without an
  // entry. A longer one is accepted.
  if (elements.size() < 256) return c.fail("make_alfa_table : 配列の要素が不足しています。");
  c.changed(*dst, makeAlphaTable(*src, *dst, clampedTable(elements)));
}

void grpAlfaTabledCopy(DrawCall& c) {
  Page* src = c.page(0, "grp_alfa_tabled_copy : 転送元ページが存在しません");
  if (!src) return;
  Page* dst = c.page(5, "grp_alfa_tabled_copy : 転送先ページが存在しません");
  if (!dst) return;
  Page* base = c.page(8, "grp_alfa_tabled_copy : αのベースページが存在しません");
  if (!base) return;
  if (!base->is8bit()) return c.fail("grp_alfa_tabled_copy : αのページが８ビットでは有りません");
  // Only the step from a colour source down to an 8-bit target is refused; 8-bit to 8-bit and
  // 8-bit to colour both go on.
  if (!src->is8bit() && dst->is8bit()) return c.fail("grp_alfa_tabled_copy : 24Bit->8Bitのコピーです");
  const auto& elements = c.table(9);
  if (elements.size() < 256) return c.fail("grp_alfa_tabled_copy : 配列の要素が不足しています。");
  // The target position has no fallback to the source rectangle here, unlike in grp_copy: dx and
  // dy are read as 0 when omitted.
  c.changed(*dst, alphaTabledCopy(*src, c.rect(1), *dst, c.arg(6), c.arg(7), *base, clampedTable(elements)));
}

void fuchidoriCopyBuiltin(DrawCall& c) {
  Page* src = c.page(0, "fuchidori_copy : 転送元ページが存在しません");
  if (!src) return;
  Page* dst = c.page(1, "fuchidori_copy : 転送先ページが存在しません");
  if (!dst) return;
  Page* table = c.page(2, "fuchidori_copy : αテーブルページが存在しません");
  if (!table) return;
  if (!table->is8bit()) return c.fail("fuchidori_copy : αテーブルページが８ビットでは有りません");
  // The table page has to be 8-bit while source and target must not be, so the one page can never
  // serve as both table and picture.
  if (src->is8bit() || dst->is8bit()) return c.fail("fuchidori_copy : 8bitには対応していません");
  const auto& elements = c.table(5);
  if (elements.size() < 256) return c.fail("fuchidori_copy : 配列の要素が不足しています。");
  // The elements go in as the script gave them, without the clampedTable step that the other two
  // table built-ins use.
  c.changed(*dst, fuchidoriCopy(*src, *dst, *table, c.arg(3), c.arg(4), elements));
}

void makeMosaicBuiltin(DrawCall& c) {
  Page* src = c.page(0, "make_mosaic : 転送元ページが存在しません");
  if (!src) return;
  Page* dst = c.page(5, "make_mosaic : 転送先ページが存在しません");
  if (!dst) return;
  if (src->is8bit() || dst->is8bit()) return c.fail("make_mosaic : 8Bitには対応していません");
  // The operation is handed the random source from the services, so its result need not depend on
  // the arguments alone.
  c.changed(*dst, makeMosaic(*src, c.rect(1), *dst, c.arg(6), c.arg(7), c.arg(8), c.random()));
}

// With the handler as a template argument, each instance is a plain function whose address can
// stand in a constexpr table.
template <void (*Handler)(DrawCall&)>
void drawing(DrawServices& services, vm::BuiltinCall& call) {
  DrawCall c(call, services);
  Handler(c);
}

// These texts must agree with the indexes the handlers read: the destination is sixth here and is
// fetched as argument 5. Brackets mark what has a fallback.
constexpr const char* kCopyArguments = "source, x, y, xl, yl, destination [, dx, dy]";
constexpr const char* kFillArguments = "page, x, y, xl, yl, colour";

// In the argument texts, % stands on the values read through real and # on the arrays read through
// table. A new built-in needs its handler and one row here; registration and declarations follow.
constexpr vm::BuiltinDef<DrawServices> kDrawBuiltins[] = {
    {"grp_copy", kCopyArguments, drawing<grpCopy>},
    {"grp_extcopy", "source, x, y, xl, yl, destination [, dx, dy [, t]]", drawing<grpExtcopy>},
    {"grp_mulcopy", kCopyArguments, drawing<grpMulcopy>},
    {"grp_revmulcopy", kCopyArguments, drawing<grpRevmulcopy>},
    {"grp_swap", kCopyArguments, drawing<grpSwap>},
    {"grp_modcopy", "source, x, y, xl, yl, destination, dx, dy, dxl, dyl", drawing<grpModcopy>},
    {"grp_modify_copy", "source, x, y, xl, yl, destination, dx, dy, dxl, dyl, angle%, zoom_x%, zoom_y%",
     drawing<grpModifyCopy>},
    {"grp_boxfill", kFillArguments, drawing<grpBoxfill>},
    {"grp_extboxfill", "page, x, y, xl, yl, colour, t", drawing<grpExtboxfill>},
    {"grp_mulboxfill", kFillArguments, drawing<grpMulboxfill>},
    {"grp_overlayboxfill", kFillArguments, drawing<grpOverlayboxfill>},
    {"grp_reverse", "page, x, y, xl, yl", drawing<grpReverse>},
    {"grp_sepia", "page, x, y, xl, yl, colour1, colour2 [, keep]", drawing<grpSepia>},
    {"grp_point_get", "page, x, y", drawing<grpPointGet>},
    {"grp_point_set", "page, x, y, colour", drawing<grpPointSet>},
    {"make_alfa_table", "source, destination, table#", drawing<makeAlfaTable>},
    {"grp_alfa_tabled_copy", "source, x, y, xl, yl, destination, dx, dy, alpha_base, table#",
     drawing<grpAlfaTabledCopy>},
    {"fuchidori_copy", "source, destination, table_page, dx, dy, table#", drawing<fuchidoriCopyBuiltin>},
    {"make_mosaic", "source, x, y, xl, yl, destination, dx, dy, size", drawing<makeMosaicBuiltin>},
};

}  // namespace

void registerDrawBuiltins(vm::BuiltinRegistry& registry, DrawServices& services) {
  registry.addTable<DrawServices>(kDrawBuiltins, services);
}

// Needs no services, so the declarations can be listed without any page or compositor in place.
vm::BuiltinSection drawBuiltinSection() {
  return {"graphics: drawing", vm::declarationsOf<DrawServices>(kDrawBuiltins)};
}

}  // namespace sorven::graphics
