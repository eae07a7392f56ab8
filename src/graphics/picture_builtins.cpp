// pic_is_exist, pic_len_x, pic_len_y, pic_unpack and pic_set_key.
#include "common/format.h"
#include "graphics/page_builtins.h"
#include "graphics/picture_compose.h"
#include "graphics/picture_names.h"

namespace sorven::graphics {
namespace {

// Script handlers for picture files; like the page handlers, it keeps nothing between calls except
// its services.
class PictureBuiltins {
 public:
  explicit PictureBuiltins(const PageServices& s) : s_(s) {}

  // Answers 1 whenever the size cannot be had, so the script never receives 0 from a failed
  // lookup.
  void length(vm::BuiltinCall& call, bool width) {
    std::string file = call.stringArg(0);
    Resolution resolved = s_.pictures.resolve(file);
    if (!resolved.found) {
      // In distribution mode a missing file gives 1 without a message.
      if (s_.distributionMode) return call.returnInt(1);
      // Both sizes report under pic_len_x's name.
      s_.errors.report(message("pic_len_x : ファイル[%s]が存在しません", resolved.name.c_str()));
      resolved = s_.pictures.resolve(file);  // the player may have put the file in place
      if (!resolved.found) return call.returnInt(1);
    }
    auto info = s_.pictures.info(resolved.name);
    call.returnInt(info ? (width ? info->width : info->height) : 1);
  }

  void exists(vm::BuiltinCall& call) { call.returnInt(s_.pictures.resolve(call.stringArg(0)).found ? 1 : 0); }
  void setKey(vm::BuiltinCall& call) { s_.pictures.setKey(call.stringArg(0)); }

  // Places a picture file on an existing page. The checks run on the picture's info first, and the
  // pixels are requested only after clipPlacement accepts the position.
  void unpack(vm::BuiltinCall& call) {
    Page* page = s_.pages.find(static_cast<PageHandle>(call.intArg(0)));
    if (!page) return s_.errors.report(message("pic_unpack : ページが存在しません"));
    Resolution resolved = s_.pictures.resolve(call.stringArg(1));
    if (!resolved.found)
      return s_.errors.report(message("pic_unpack : ファイル[%s]が存在しません", resolved.name.c_str()));
    auto info = s_.pictures.info(resolved.name);
    // A file that exists but yields no info is skipped without a message.
    if (!info) return;
    // An 8-bit page holds colour table indexes, so full-colour pixels cannot be stored in it.
    if (info->fullColour && page->is8bit())
      return s_.errors.report(message("pic_unpack : ファイル[%s]を8bitページに転送しています", resolved.name.c_str()));
    const int32_t x = call.intArgOr(2, 0), y = call.intArgOr(3, 0);
    // These only receive clipPlacement's output; placePicture is given the original x and y.
    int32_t sx, sy;
    if (!clipPlacement(info->width, info->height, *page, x, y, sx, sy)) return;

    auto picture = s_.pictures.loadShared(resolved.name);
    // The depth is tested again on the loaded page, since the check above relied on the info
    // alone.
    if (!picture || (!picture->is8bit() && page->is8bit())) return;
    std::shared_ptr<const Page> alpha;
    // The alpha map is optional and goes by the picture's name part plus an underscore. One that
    // is not 8-bit is dropped, and the picture is placed without it.
    Resolution alphaName = s_.pictures.resolve(fileNamePart(resolved.name) + "_");
    if (alphaName.found) alpha = s_.pictures.loadShared(alphaName.name);
    if (alpha && !alpha->is8bit()) alpha.reset();
    // Only the area that placePicture reports is invalidated, and nothing when it reports none.
    if (auto area = placePicture(*picture, alpha.get(), *page, x, y)) s_.invalidation.invalidate(*page, *area);
  }

 private:
  PageServices s_;
};

using vm::BuiltinCall;

// Both length entries share one handler; the flag picks width or height.
constexpr vm::BuiltinDef<PictureBuiltins> kPictureBuiltins[] = {
    {"pic_is_exist", "file$", [](PictureBuiltins& b, BuiltinCall& c) { b.exists(c); }},
    {"pic_len_x", "file$", [](PictureBuiltins& b, BuiltinCall& c) { b.length(c, true); }},
    {"pic_len_y", "file$", [](PictureBuiltins& b, BuiltinCall& c) { b.length(c, false); }},
    {"pic_unpack", "page, file$ [, x, y]", [](PictureBuiltins& b, BuiltinCall& c) { b.unpack(c); }},
    {"pic_set_key", "key$", [](PictureBuiltins& b, BuiltinCall& c) { b.setKey(c); }},
};

}  // namespace

// The table and the handler object are registered together, and all five built-ins share that one
// object.
void registerPictureBuiltins(vm::BuiltinRegistry& registry, const PageServices& services) {
  registry.addTable<PictureBuiltins>(kPictureBuiltins, std::make_shared<PictureBuiltins>(services));
}

vm::BuiltinSection pictureBuiltinSection() {
  return {"graphics: pictures", vm::declarationsOf<PictureBuiltins>(kPictureBuiltins)};
}

}  // namespace sorven::graphics
