/*
 * Binds the movie script calls to one MoviePlayer through a constant table of name, argument
 * declaration and handler. The handlers keep no state of their own: each calls setUp() before
 * anything else on the player, then passes the script's arguments on or returns a player value.
 * The same table feeds both registration and the declaration listing, so the two stay in step.
 */
#include "movie/movie_builtins.h"

namespace sorven::movie {
namespace {

using vm::BuiltinCall;
using Def = vm::BuiltinDef<MoviePlayer>;

// The window variants: file [, reset sound [, x, y, width, height]] after the range, if any.
void playWindow(MoviePlayer& player, BuiltinCall& call, WindowPlay play) {
  player.setUp();
  WindowRequest request;
  request.play = play;
  request.file = call.stringArg(0);
  // Index of the reset-sound argument, from which the rectangle's indexes follow: x is argument 2
  // for Once and Repeat, but 4 for Range, whose two times take 1 and 2.
  int at = 1;
  if (play == WindowPlay::Range) {
    request.fromMs = call.intArg(1);
    request.toMs = call.intArg(2);
    at = 3;
  }
  request.resetSound = call.intArgOr(at, 1) != 0;
  // Without an x the request keeps its default rectangle. A missing width or height becomes the
  // full screen size, not what is left beside the offset: x = 100 alone on a 640 wide screen gives
  // 100 to 740.
  if (call.has(at + 1)) {
    graphics::Rect whole = player.screenRect();
    request.rect = graphics::Rect{call.intArgOr(at + 1, 0), call.intArgOr(at + 2, 0),
                                  call.intArgOr(at + 3, whole.width), call.intArgOr(at + 4, whole.height)};
  }
  player.playWindow(request);
}

constexpr Def kMovieBuiltins[] = {
    {"movie_play", "file$ [, reset_sound, x, y, width, height]",
     [](MoviePlayer& p, BuiltinCall& c) { playWindow(p, c, WindowPlay::Once); }},
    {"movie_play_repeat", "file$ [, reset_sound, x, y, width, height]",
     [](MoviePlayer& p, BuiltinCall& c) { playWindow(p, c, WindowPlay::Repeat); }},
    {"movie_play_range", "file$, from_ms, to_ms [, reset_sound, x, y, width, height]",
     [](MoviePlayer& p, BuiltinCall& c) { playWindow(p, c, WindowPlay::Range); }},
    {"movie_stop", "",
     [](MoviePlayer& p, BuiltinCall&) {
       p.setUp();
       p.stop();
     }},
    {"movie_stat", "",
     [](MoviePlayer& p, BuiltinCall& c) {
       p.setUp();
       c.returnInt(p.playing() ? 1 : 0);
     }},
    {"movie_wait", "[skippable]",
     [](MoviePlayer& p, BuiltinCall& c) {
       p.setUp();
       // The only handler that hands a result back to its caller; an omitted argument means
       // skippable.
       return p.waitStep(c.intArgOr(0, 1) != 0);
     }},
    {"movie_volume", "volume",
     [](MoviePlayer& p, BuiltinCall& c) {
       p.setUp();
       p.setVolume(c.intArg(0));
     }},
    {"movie_texture_play", "file$ [, loop, from_ms, to_ms]",
     [](MoviePlayer& p, BuiltinCall& c) {
       p.setUp();
       // With the file alone it loops, from 0 and with -1 as the end.
       p.playTexture(c.stringArg(0), c.intArgOr(1, 1) != 0, c.intArgOr(2, 0), c.intArgOr(3, -1));
     }},
    {"movie_texture", "",
     [](MoviePlayer& p, BuiltinCall& c) {
       p.setUp();
       c.returnInt(p.texture());
     }},
    {"movie_texture_stop", "",
     [](MoviePlayer& p, BuiltinCall&) {
       p.setUp();
       p.stopTexture();
     }},
    {"movie_texture_volume", "volume",
     [](MoviePlayer& p, BuiltinCall& c) {
       p.setUp();
       p.setTextureVolume(c.intArg(0));
     }},
};

}  // namespace

void registerMovieBuiltins(vm::BuiltinRegistry& registry, MoviePlayer& player) {
  registry.addTable(vm::BuiltinTable<MoviePlayer>(kMovieBuiltins), player);
}

vm::BuiltinSection movieBuiltinSection() {
  return {"movie", vm::declarationsOf(vm::BuiltinTable<MoviePlayer>(kMovieBuiltins))};
}

}  // namespace sorven::movie
