/*
 * Binds script-callable names to ScreenControl through one table of small functions that read
 * their arguments from the call and either act on the control or return a number. Registration and
 * the section of declarations both use that table, so a new entry appears in both.
 */
#include "graphics/presentation_builtins.h"

namespace sorven::graphics {
namespace {

using vm::BuiltinCall;

constexpr vm::BuiltinDef<ScreenControl> kPresentationBuiltins[] = {
    {"screen_offset", "x, y", [](ScreenControl& s, BuiltinCall& c) { s.setScriptOffset(c.intArg(0), c.intArg(1)); }},
    {"window_len_x", "", [](ScreenControl& s, BuiltinCall& c) { c.returnInt(s.clientSize().width); }},
    {"window_len_y", "", [](ScreenControl& s, BuiltinCall& c) { c.returnInt(s.clientSize().height); }},
    {"fullscreen_len_x", "xl, yl",
     [](ScreenControl& s, BuiltinCall& c) { c.returnInt(s.fullScreenSize({c.intArg(0), c.intArg(1)}).width); }},
    {"fullscreen_len_y", "xl, yl",
     [](ScreenControl& s, BuiltinCall& c) { c.returnInt(s.fullScreenSize({c.intArg(0), c.intArg(1)}).height); }},
    {"grp_zoom", "z%", [](ScreenControl& s, BuiltinCall& c) { s.zoom(c.floatArg(0)); }},
    {"screen_view_rect", "xl, yl [, x, y]",
     [](ScreenControl& s, BuiltinCall& c) {
       // Scripts pass the size first and the optional corner last, while Rect starts with the
       // corner, hence the swapped indices. A missing corner is (0, 0).
       s.viewRect({c.intArgOr(2, 0), c.intArgOr(3, 0), c.intArg(0), c.intArg(1)});
     }},
    {"screen_view_zoom", "xl, yl [, zx, zy]",
     [](ScreenControl& s, BuiltinCall& c) {
       // Zoom factors are in thousandths, so the default of 1000 leaves the scale at 1.
       s.viewZoom({c.intArg(0), c.intArg(1)}, c.intArgOr(2, 1000), c.intArgOr(3, 1000));
     }},
};

}  // namespace

void registerPresentationBuiltins(vm::BuiltinRegistry& registry, ScreenControl& control) {
  registry.addTable<ScreenControl>(kPresentationBuiltins, control);
}

vm::BuiltinSection presentationBuiltinSection() {
  return {"graphics: presentation", vm::declarationsOf<ScreenControl>(kPresentationBuiltins)};
}

}  // namespace sorven::graphics
