/*
 * Implements the page and colour built-ins of the script language on top of the page registry. One
 * table ties each script name to a small lambda, which passes the call to a shared handler object.
 * Handlers look handles up afresh on each call, report bad input through the error service and
 * hand results back through the call object. An alpha page is a registry entry of its own, joined
 * to its picture by a raw pointer and an ownership flag, so code that creates, swaps or releases
 * pages has to keep those two fields in step.
 */
#include "graphics/page_builtins.h"

#include <algorithm>

#include "common/format.h"
#include "graphics/picture_names.h"

namespace sorven::graphics {
namespace {

constexpr const char* kNoPage = "%s : ページが存在しません";

// Clamping rather than masking keeps a channel from spilling into its neighbour: 300 becomes 255
// and -5 becomes 0.
int32_t component(int32_t v) { return std::clamp(v, 0, 255); }

// Holds no state of its own between calls; whatever lasts lives in the objects the services refer
// to.
class PageBuiltins {
 public:
  explicit PageBuiltins(const PageServices& s) : s_(s) {}

  // A bad size is reported and then raised to 1, so the script still gets a usable handle: 0 by 50
  // becomes a 1x50 page.
  void create(vm::BuiltinCall& call, bool withAlpha) {
    std::string name(call.name());
    int32_t w = call.intArg(0), h = call.intArg(1);
    // The depth argument may be left out and then counts as 1, so only an explicit 0 makes an
    // 8-bit page.
    int32_t bpp = call.intArgOr(2, 1) != 0 ? 32 : 8;
    if (w <= 0 || h <= 0) {
      s_.errors.report(message("%s : 大きさが０以下のページは作成できません", name.c_str()));
      w = std::max(w, 1);
      h = std::max(h, 1);
    }
    PageHandle handle = s_.pages.create(w, h, bpp);
    // The handle was made just above, so the lookup cannot fail.
    if (withAlpha) attachNewAlpha(*s_.pages.find(handle));
    call.returnInt(static_cast<int32_t>(handle));
  }

  void createFile(vm::BuiltinCall& call, bool withAlpha) {
    std::string name(call.name());
    std::string file = call.stringArg(0);
    Resolution resolved = s_.pictures.resolve(file);
    if (!resolved.found) {
      s_.errors.report(message("%s : ファイル[%s]が存在しません", name.c_str(), resolved.name.c_str()));
      call.returnInt(static_cast<int32_t>(substitute(resolved.name)));
      return;
    }
    auto page = s_.pictures.load(resolved.name);
    if (!page) {
      s_.errors.report(message("%s : ファイル[%s]は画像として読めません", name.c_str(), resolved.name.c_str()));
      call.returnInt(static_cast<int32_t>(substitute(fileNamePart(resolved.name))));
      return;
    }
    PageHandle handle = s_.pages.adopt(std::move(page));
    if (withAlpha) attachAlphaMap(*s_.pages.find(handle), fileNamePart(resolved.name) + "_");
    call.returnInt(static_cast<int32_t>(handle));
  }

  // A page that a sprite draws from is refused before anything is released, so a refusal leaves
  // both the page and its alpha intact.
  void release(vm::BuiltinCall& call) {
    PageHandle handle = static_cast<PageHandle>(call.intArg(0));
    Page* page = s_.pages.find(handle);
    if (!page) return s_.errors.report(message(kNoPage, "page_release"));
    if (s_.sprites.usesAsSource(handle))
      return s_.errors.report(
          message("page_release : 指定されたページはスプライトに参照されています\n先にスプライトを解放してください"));
    // The owned alpha goes first because its handle is read through this page. Both releases are
    // unforced, so pages with `keep` set stay.
    if (page->owns_alpha && page->alpha) s_.pages.release(page->alpha->handle);
    s_.pages.release(handle);
  }

  // A missing page is reported and no result is set.
  void length(vm::BuiltinCall& call, bool width) {
    const Page* page = s_.pages.find(static_cast<PageHandle>(call.intArg(0)));
    if (!page) return s_.errors.report(message(kNoPage, std::string(call.name()).c_str()));
    call.returnInt(width ? page->width : page->height);
  }

  void drawMode(vm::BuiltinCall& call) {
    Page* page = s_.pages.find(static_cast<PageHandle>(call.intArg(0)));
    if (!page) return s_.errors.report(message(kNoPage, "page_drawmode"));
    if (page->is8bit()) return s_.errors.report(message("page_drawmode : ８ビットページは変更できません"));
    int32_t mode = call.intArg(1);
    // An unchanged mode returns early and so causes no repaint.
    if (mode == page->draw_mode) return;
    page->draw_mode = mode;
    s_.invalidation.invalidate(*page, wholePage(*page));
  }

  // The number may name a sprite or a page, and sprites are asked first. The two differ when there
  // is no alpha: a sprite's source without one is an error, while a page without one answers 0.
  void alphaPage(vm::BuiltinCall& call) {
    int32_t handle = call.intArg(0);
    const char* missing = "get_alfapage : 指定ページが存在しません";
    if (auto source = s_.sprites.sourceOfSprite(handle)) {
      const Page* page = s_.pages.find(*source);
      if (!page || !page->alpha) return s_.errors.report(message(missing));
      return call.returnInt(static_cast<int32_t>(page->alpha->handle));
    }
    const Page* page = s_.pages.find(static_cast<PageHandle>(handle));
    if (!page) return s_.errors.report(message(missing));
    call.returnInt(page->alpha ? static_cast<int32_t>(page->alpha->handle) : 0);
  }

  // All checks come before the first change, so a refused call leaves the old alpha in place. An
  // alpha handle of 0 detaches the alpha page.
  void setAlpha(vm::BuiltinCall& call) {
    Page* page = s_.pages.find(static_cast<PageHandle>(call.intArg(0)));
    if (!page) return s_.errors.report(message("set_antidata : 設定の親ページが存在しません"));
    PageHandle alphaHandle = static_cast<PageHandle>(call.intArg(1));
    Page* alpha = nullptr;
    if (alphaHandle != 0) {
      alpha = s_.pages.find(alphaHandle);
      if (!alpha) return s_.errors.report(message("set_antidata : αページが存在しません"));
      if (!alpha->is8bit())
        return s_.errors.report(message("page_set_antidata : αデータのページは８ビットで無いといけません"));
      if (alpha->width != page->width || alpha->height != page->height)
        return s_.errors.report(message("page_set_antidata : ページの大きさをそろえる必要が有ります。"));
    }
    // An alpha set by the script is not owned, so the script has to release it. Passing the alpha
    // the page already owns keeps it alive but ends the ownership. The new pointer is stored only
    // after this block, because releasing the old alpha makes the registry null the field.
    if (page->owns_alpha) {
      page->owns_alpha = 0;
      if (page->alpha && page->alpha != alpha) s_.pages.release(page->alpha->handle);
    }
    page->alpha = alpha;
    // Whatever shows the page now blends differently.
    s_.invalidation.invalidate(*page, wholePage(*page));
  }

  void exists(vm::BuiltinCall& call) { call.returnInt(s_.pages.contains(static_cast<PageHandle>(call.intArg(0))) ? 1 : 0); }
  void front(vm::BuiltinCall& call) { call.returnInt(static_cast<int32_t>(s_.screen.front)); }

  void setFront(vm::BuiltinCall& call) {
    PageHandle handle = static_cast<PageHandle>(call.intArg(0));
    Page* page = s_.pages.find(handle);
    if (!page) return s_.errors.report(message("set_frontbuffer : ページが存在しません"));
    // Releasing the front page first would leave nothing to show when it is the page given.
    if (handle == s_.screen.front) return;
    PageHandle old = s_.screen.front;
    // The front page carries `keep`, so only a forced release removes it. `page` stays valid
    // because it is known to be a different page.
    s_.pages.release(old, true);
    s_.screen.front = handle;
    s_.screen.width = page->width;
    s_.screen.height = page->height;
    // Protects the new front from an ordinary page_release.
    page->keep = 1;
    // The old handle is already stale here; a listener can compare it but can no longer look the
    // page up.
    if (s_.frontListener) s_.frontListener->frontPageChanged(old, *page);
  }

 private:
  // The 1x1 page that stands in for a picture that cannot be had; alpha-map names get 8 bits.
  PageHandle substitute(const std::string& bareName) {
    // Emptiness is tested first because back() on an empty string is undefined.
    bool alphaName = !bareName.empty() && bareName.back() == '_';
    return s_.pages.create(1, 1, alphaName ? 8 : 32);
  }

  // The new map is cleared, and 0 means opaque, so the picture looks as before until a script
  // draws into the map. `page` survives the registry growing, since slots hold pages by pointer.
  void attachNewAlpha(Page& page) {
    PageHandle alpha = s_.pages.create(page.width, page.height, 8);
    page.alpha = s_.pages.find(alpha);
    page.owns_alpha = 1;
  }

  // A stored or derived alpha map of the picture's size and 8 bits; any other file would make
  // the drawing code read outside it, so a cleared map takes its place.
  void attachAlphaMap(Page& page, const std::string& alphaName) {
    Resolution resolved = s_.pictures.resolve(alphaName);
    std::unique_ptr<Page> map = resolved.found ? s_.pictures.load(resolved.name) : nullptr;
    if (!map || !map->is8bit() || map->width != page.width || map->height != page.height)
      return attachNewAlpha(page);
    // Adopting leaves an 8-bit page as it is, so the size and depth checked above still hold.
    page.alpha = s_.pages.find(s_.pages.adopt(std::move(map)));
    page.owns_alpha = 1;
  }

  // A copy of the struct, but its reference members still point at the caller's objects.
  PageServices s_;
};

}  // namespace

// Red is the lowest byte, the reverse of the page's own pixel words: (255, 128, 0) gives 255 +
// 32768 = 33023.
int32_t rgbValue(int32_t r, int32_t g, int32_t b) { return component(r) + component(g) * 256 + component(b) * 65536; }

// The sum is done unsigned because an alpha of 128 or more passes the int32_t range; (0, 0, 0,
// 255) comes back as -16777216.
int32_t rgbaValue(int32_t r, int32_t g, int32_t b, int32_t a) {
  return static_cast<int32_t>(static_cast<uint32_t>(rgbValue(r, g, b)) + static_cast<uint32_t>(component(a)) * 16777216u);
}

PageHandle createFrontPage(PageRegistry& pages, Screen& screen) {
  // A width below 1 becomes 1, but only a height of 0 is replaced: -480 goes through and yields
  // 480 rows. The last argument sets `keep`.
  screen.front = pages.create(std::max(screen.width, 1), screen.height != 0 ? screen.height : 1, 32, 1);
  // The screen is what the page became (a negative height counts as its absolute value).
  const Page& front = *pages.find(screen.front);
  screen.width = front.width;
  screen.height = front.height;
  return screen.front;
}

namespace {

using vm::BuiltinCall;

// The second string lists the parameters in the order the handlers index them, with optional ones
// in brackets. Registration and the declarations both read this table, so a built-in added here
// appears in both.
constexpr vm::BuiltinDef<PageBuiltins> kPageBuiltins[] = {
    {"page_create", "xl, yl [, full]", [](PageBuiltins& b, BuiltinCall& c) { b.create(c, false); }},
    {"page_create_withalfa", "xl, yl [, full]", [](PageBuiltins& b, BuiltinCall& c) { b.create(c, true); }},
    {"page_create_file", "file$", [](PageBuiltins& b, BuiltinCall& c) { b.createFile(c, false); }},
    {"page_create_file_withalfa", "file$", [](PageBuiltins& b, BuiltinCall& c) { b.createFile(c, true); }},
    {"page_release", "page", [](PageBuiltins& b, BuiltinCall& c) { b.release(c); }},
    {"page_len_x", "page", [](PageBuiltins& b, BuiltinCall& c) { b.length(c, true); }},
    {"page_len_y", "page", [](PageBuiltins& b, BuiltinCall& c) { b.length(c, false); }},
    {"page_is_exist", "page", [](PageBuiltins& b, BuiltinCall& c) { b.exists(c); }},
    {"page_drawmode", "page, mode", [](PageBuiltins& b, BuiltinCall& c) { b.drawMode(c); }},
    {"get_alfapage", "page_or_sprite", [](PageBuiltins& b, BuiltinCall& c) { b.alphaPage(c); }},
    {"page_set_antidata", "page, alpha", [](PageBuiltins& b, BuiltinCall& c) { b.setAlpha(c); }},
    {"get_frontbuffer", "", [](PageBuiltins& b, BuiltinCall& c) { b.front(c); }},
    {"set_frontbuffer", "page", [](PageBuiltins& b, BuiltinCall& c) { b.setFront(c); }},
    {"rgb", "r, g, b", [](PageBuiltins&, BuiltinCall& c) { c.returnInt(rgbValue(c.intArg(0), c.intArg(1), c.intArg(2))); }},
    {"rgba", "r, g, b, a",
     [](PageBuiltins&, BuiltinCall& c) { c.returnInt(rgbaValue(c.intArg(0), c.intArg(1), c.intArg(2), c.intArg(3))); }},
};

}  // namespace

void registerPageBuiltins(vm::BuiltinRegistry& registry, const PageServices& services) {
  registry.addTable<PageBuiltins>(kPageBuiltins, std::make_shared<PageBuiltins>(services));
}

// Needs no services, so the declarations can be listed without a registry or a screen.
vm::BuiltinSection pageBuiltinSection() { return {"graphics: pages", vm::declarationsOf<PageBuiltins>(kPageBuiltins)}; }

}  // namespace sorven::graphics
