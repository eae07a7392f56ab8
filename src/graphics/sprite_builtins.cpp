/*
 * Implements the script calls that create, move, animate, fade, scale, rotate, paste and release
 * sprites. One table ties script names to methods of a shared handler object, which reads the
 * arguments, looks the sprite up and changes its fields. Timed calls only store a start time, a
 * duration and a target here; updateSprite works out the values in between later. A change reaches
 * the screen because its area is invalidated at once, or because image_valid is set to 0, which
 * makes rebuildImage redraw a transformed sprite.
 */
#include "graphics/sprite_builtins.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "common/format.h"
#include "graphics/draw_ops.h"
#include "graphics/picture_names.h"
#include "graphics/sprite_update.h"

namespace sorven::graphics {
namespace {

using vm::BuiltinCall;

constexpr size_t kAnimEntries = 64;
constexpr size_t kTrackEntries = 32;  // transparency and scales, their closing entry included

// Picks the key track in the methods that fading and scaling share. trackOf and currentValue treat
// whatever is not Fade or ZoomX as the vertical scale, so a new kind needs its own case there.
enum class Track { Anim, Fade, ZoomX, ZoomY };

// Holds nothing but the services; what belongs to a sprite lives in its Sprite object, so one
// instance serves all calls.
class SpriteBuiltins {
 public:
  explicit SpriteBuiltins(const SpriteServices& s) : s_(s) {}

  SpriteContext context() const { return {s_.pages, s_.compositor, s_.screen}; }

  // A null `missing` makes the lookup silent, which sprite_is_exist uses to ask without raising an
  // error. The report does not end the call, so callers still have to test the result.
  Sprite* sprite(BuiltinCall& call, int index, const char* missing) {
    Sprite* found = s_.sprites.find(call.intArg(index));
    if (!found && missing) s_.errors.report(message(missing));
    return found;
  }

  // ---- Creation and release ----

  void create(BuiltinCall& call, bool fromFile, bool ext) {
    const char* countMessage =
        fromFile ? "sprite_create_file : パラメータは１個か５個か６個(_file, _x, _y, _xl, _yl, _topage)のどれかにして下さい"
                 : "sprite_create : パラメータは１個か５個か６個(_no, _x, _y, _xl, _y, _topage)のどれかにして下さい";
    PageHandle source = fromFile ? loadFile(call.stringArg(0), ext) : static_cast<PageHandle>(call.intArg(0));
    // A 0 from loadFile was already reported there, so nothing is added here.
    if (!source) return;
    Page* page = s_.pages.find(source);
    if (!page) return s_.errors.report(message("sprite_create : ページが存在しません"));
    int argc = call.argCount();
    // A wrong count is reported, yet creation goes on with what can be used: with 3 arguments the
    // sprite takes the whole page and the front page as its target.
    if (argc != 1 && argc != 5 && argc != 6) s_.errors.report(message(countMessage));
    PageHandle dest = s_.screen.front;
    if (argc >= 6) {
      dest = static_cast<PageHandle>(call.intArg(5));
      if (!s_.pages.contains(dest)) {
        s_.errors.report(message("sprite_create : 転送先ページが存在しません"));
        // The page loaded for this call has no sprite to own it yet, so it must be freed here. A
        // page passed in by the script stays the script's.
        if (fromFile) releaseWithAlpha(source);
        return;
      }
    }
    Rect rect{0, 0, page->width, page->height};
    if (argc >= 5) rect = {call.intArg(1), call.intArg(2), call.intArg(3), call.intArg(4)};
    // A size below 1 is reported and raised to 1, because framePosition divides by the width: 0 by
    // 20 becomes 1 by 20.
    if (rect.width <= 0 || rect.height <= 0) {
      s_.errors.report(message("sprite_create : 大きさが０以下のスプライトは作成できません"));
      rect.width = std::max(rect.width, 1);
      rect.height = std::max(rect.height, 1);
    }
    Sprite& made = s_.sprites.create();
    made.source = source;
    // The origin keeps the corner the sprite was made with, while src_x and src_y change with
    // animation and clipping. Frame -2 goes back to the origin.
    made.src_x = made.origin_x = rect.x;
    made.src_y = made.origin_y = rect.y;
    made.width = rect.width, made.height = rect.height;
    made.dest = dest;
    // A loaded page belongs to the sprite and goes with it in release. A page from the script is
    // left alone unless sprite_page_auto_release hands it over.
    made.owns_source = fromFile;
    made.transformed = ext;
    made.anim.start = made.fade.start = s_.now();
    // Balanced by removeUser in free and in resetSprites.
    s_.compositor.addUser(dest);
    call.returnInt(static_cast<int32_t>(made.handle));
  }

  // The picture in a new page with its alpha map; 0 after a reported failure.
  PageHandle loadFile(const std::string& file, bool ext) {
    // A picture that cannot be found or loaded is replaced by a 1 by 1 page, so the script still
    // gets a working sprite. Only an unusable alpha map leads to 0.
    Resolution resolved = s_.pictures.resolve(file);
    while (!resolved.found) {
      s_.errors.report(message("sprite_create_file : ファイル[%s]が存在しません", resolved.name.c_str()));
      // Outside distribution mode the name is resolved once more after the report, so a file put
      // in place in the meantime is still loaded. In distribution mode the placeholder comes at
      // once.
      if (s_.distributionMode || !(resolved = s_.pictures.resolve(file)).found) {
        // Alpha maps are 8-bit and named with a trailing underscore, as in the lookup below, so
        // the placeholder gets the depth that the name calls for.
        bool alphaName = !resolved.name.empty() && resolved.name.back() == '_';
        return s_.pages.create(1, 1, alphaName ? 8 : 32);
      }
    }
    auto picture = s_.pictures.load(resolved.name);
    if (!picture) {
      s_.errors.report(message("sprite_create_file : ファイル[%s]が存在しません", resolved.name.c_str()));
      return s_.pages.create(1, 1, 32);
    }
    PageHandle handle = s_.pages.adopt(std::move(picture));
    Page& page = *s_.pages.find(handle);
    if (!attachAlphaMap(page, fileNamePart(resolved.name) + "_")) {
      releaseWithAlpha(handle);
      return 0;
    }
    // rebuildImage gives its image an alpha page only if the source has one, so a loaded picture
    // without a map gets one here when the sprite is to be transformed.
    if (ext && !page.alpha) {
      page.alpha = s_.pages.find(s_.pages.create(page.width, page.height, 8));
      page.owns_alpha = 1;
    }
    return handle;
  }

  // Having no map is normal and counts as success; false means that one was found but cannot be
  // used. It must be 8-bit and exactly as large as the picture. It is adopted only after both
  // checks, so a rejected map is freed with its unique_ptr.
  bool attachAlphaMap(Page& page, const std::string& alphaName) {
    Resolution resolved = s_.pictures.resolve(alphaName);
    if (!resolved.found) return true;
    std::unique_ptr<Page> map = s_.pictures.load(resolved.name);
    if (!map || !map->is8bit()) {
      s_.errors.report(message("sprite_create_file : ファイル[%s]は8ビットでは有りません", resolved.name.c_str()));
      return false;
    }
    if (map->width != page.width || map->height != page.height) {
      s_.errors.report(message("sprite_create_file : ページの大きさをそろえる必要が有ります。"));
      return false;
    }
    // The page points at its map directly, not by handle, so the map must stay registered for as
    // long as the page uses it.
    page.alpha = s_.pages.find(s_.pages.adopt(std::move(map)));
    page.owns_alpha = 1;
    return true;
  }

  void releaseWithAlpha(PageHandle handle) {
    // The map can be reached only through the page, so it has to be released before the page
    // itself.
    if (Page* page = s_.pages.find(handle); page && page->alpha) s_.pages.release(page->alpha->handle);
    s_.pages.release(handle);
  }

  void release(BuiltinCall& call) {
    Sprite* target = sprite(call, 0, "sprite_release : スプライトが存在しません");
    if (!target) return;
    // Comes first, while the sprite's position and image still tell which area it covered.
    invalidateArea(*target, context());
    if (target->owns_source) releaseWithAlpha(target->source);
    // A system sprite keeps its place in the list. For others free destroys the object, and the
    // reference is dead afterwards.
    if (target->system) return;
    free(*target);
  }

  // The erase must come last, since it destroys the Sprite whose target, image and cross-fade page
  // the other steps read. The source page is not touched here; release deals with it beforehand.
  void free(Sprite& target) {
    s_.compositor.removeUser(target.dest);
    dropImage(target, s_.pages);
    dropSmoothAnimation(target, s_.pages);
    s_.sprites.erase(target);
  }

  // ---- Queries ----

  template <class Read>
  void query(BuiltinCall& call, const char* missing, Read read) {
    // For a missing sprite the error is reported and no return value is set, unlike zoom, which
    // then answers 1.0.
    if (Sprite* target = sprite(call, 0, missing)) call.returnInt(read(*target));
  }

  void zoom(BuiltinCall& call, const char* missing, bool horizontal) {
    Sprite* target = sprite(call, 0, missing);
    call.returnFloat(!target ? 1.0f : horizontal ? target->zoom_x : target->zoom_y);
  }

  // Changes the part of the source that is shown but not origin_x and origin_y, so frame -2 still
  // leads back to the first corner. The new size is also the cell size of the frame grid from now
  // on.
  void clip(BuiltinCall& call) {
    Sprite* target = sprite(call, 0, "sprite_clip: スプライトが存在しません");
    if (!target) return;
    int32_t w = call.intArg(3), h = call.intArg(4);
    // A size below 1 would leave nothing to show and break the frame grid: the old clip stays.
    if (w <= 0 || h <= 0) return s_.errors.report(message("sprite_create : 大きさが０以下のスプライトは作成できません"));
    target->src_x = call.intArg(1), target->src_y = call.intArg(2);
    target->width = w, target->height = h;
    // A transformed sprite is shown through its prepared image, which still holds the old clip.
    target->image_valid = 0;
    invalidateArea(*target, context());
  }

  // ---- Showing, hiding and priority ----

  void hide(BuiltinCall& call, bool push) {
    const char* missing = push ? "sprite_push: スプライトが存在しません" : "sprite_pop: スプライトが存在しません";
    if (call.argCount() == 0) {
      // hideOne neither reorders nor erases, so the list's own order can be walked directly.
      for (Sprite* each : s_.sprites.inOrder()) hideOne(*each, push);
      return;
    }
    if (Sprite* target = sprite(call, 0, missing)) hideOne(*target, push);
  }

  // hidden is 0 for a shown sprite and drops by one with each push, so pushes nest: after two it
  // is -2, the first pop gives -1 and the second shows the sprite. A pop without a push stays at
  // 0.
  void hideOne(Sprite& target, bool push) {
    // Pushing leaves the last pixels until that area is composited again.
    if (push) return void(--target.hidden);
    target.hidden = std::min(target.hidden + 1, 0);
    if (target.hidden == 0) invalidateArea(target, context());
  }

  // `single` matters only with an anchor; the form with one argument goes to the very top or
  // bottom either way.
  void priority(BuiltinCall& call, bool high, bool single) {
    std::string name = high ? "sprite_priority_high" : "sprite_priority_low";
    if (single) name += "_single";
    Sprite* a = s_.sprites.find(call.intArg(0));
    if (!a) return s_.errors.report(message("%s : 第１パラメータのスプライトが存在しません", name.c_str()));
    if (call.argCount() >= 2) {
      Sprite* b = s_.sprites.find(call.intArg(1));
      if (!b) return s_.errors.report(message("%s : 第２パラメータのスプライトが存在しません", name.c_str()));
      high ? s_.sprites.raiseAbove(*a, *b, single) : s_.sprites.lowerBelow(*a, *b, single);
    } else {
      high ? s_.sprites.raise(*a) : s_.sprites.lower(*a);
    }
    // The other sprites keep their order among themselves, so only the area of the moved one can
    // look different.
    invalidateArea(*a, context());
  }

  // ---- Movement and the waits ----

  void move(BuiltinCall& call) {
    Sprite* target = sprite(call, 0, "sprite_move : スプライトが存在しません");
    if (!target) return;
    // A move with time 0 is carried out by the next update. If another move comes before that, x
    // and y still hold the old spot, so the new move starts from the pending target: after a jump
    // from 0 to 100, a move to 150 covers 50, not 150.
    bool pendingJump = target->move_state == 1 && target->move_time == 0;
    int32_t fromX = pendingJump ? moveTargetX(*target) : target->x;
    int32_t fromY = pendingJump ? moveTargetY(*target) : target->y;
    invalidateArea(*target, context());
    int32_t time = call.intArgOr(3, 0);
    // 32-bit words as the engine keeps them: a distance beyond their range wraps.
    target->move_dx = static_cast<int32_t>(static_cast<uint32_t>(call.intArg(1)) - static_cast<uint32_t>(fromX));
    target->move_dy = static_cast<int32_t>(static_cast<uint32_t>(call.intArg(2)) - static_cast<uint32_t>(fromY));
    // The time argument carries easing flags in its high bits. Left in, the flag 0x40000000 alone
    // would stretch the move by more than a billion milliseconds.
    target->move_time = time & ~kEaseBits;
    target->move_ease = time & kEaseBits;
    target->move_from_x = fromX, target->move_from_y = fromY;
    target->move_start = s_.now();
    target->move_state = 1;
  }

  // False, with the deadline a millisecond ahead, means that the condition still holds; true, with
  // the deadline cleared, lets the script go on. A missing sprite counts as finished after the
  // report, so a wait cannot hang on it.
  template <class Running>
  bool waitWhile(BuiltinCall& call, const char* missing, Running running) {
    Sprite* target = sprite(call, 0, missing);
    // The main script thread is not held while the compositor is locked; other threads still wait.
    bool held = target && running(*target) && !(s_.compositor.locked() && s_.onMainThread());
    if (held) {
      call.waitDeadline() = s_.now() + 1;
      return false;
    }
    call.waitDeadline() = 0;
    return true;
  }

  // ---- Keyframes ----

  // Pairs from the script stack: ints, or floats for the scales.
  static std::vector<double> values(const BuiltinCall& call) {
    // Argument 0 is the sprite and is skipped. The type tag decides how a word is read, since the
    // float 1.0 is stored as 0x3F800000. A double holds int32_t and float values exactly, so one
    // list serves frames, transparency and scales.
    std::vector<double> out;
    for (int i = 1; i < call.argCount(); ++i) {
      uint32_t word = call.rawWord(i);
      out.push_back(call.argType(i) == vm::ValueType::Float ? static_cast<double>(std::bit_cast<float>(word))
                                                            : static_cast<double>(static_cast<int32_t>(word)));
    }
    return out;
  }

  // Puts the start on a multiple of the total duration, so tracks with equal totals run in step
  // whenever they were defined. Durations sit at odd indexes: 100 and 200 add up to 300, and at
  // now = 1000 the start is 900. The second modulo keeps the remainder from being negative when
  // the clock is.
  static int32_t cycleStart(int32_t now, const std::vector<double>& v) {
    int64_t sum = 0;
    for (size_t i = 1; i < v.size(); i += 2) sum += static_cast<int32_t>(v[i]);
    // Avoids a division by zero for a list without durations; with 1 the start is simply now.
    if (sum <= 0) sum = 1;
    return static_cast<int32_t>(now - ((int64_t{now} % sum) + sum) % sum);
  }

  // Leaves the track just before its first entry: with step 0 and index -1, the next stepTrack
  // passes its time check and enters entry 0. catch_up lets a start in the past, as cycleStart
  // gives, run through the entries that are already over. `prev` is the value from which the first
  // entry sets out.
  void startTrack(KeyTrack& track, Sprite& target, int32_t start, float prev) {
    track.state = 1;
    track.step = 0;
    track.index = -1;
    track.start = start;
    track.prev = prev;
    target.catch_up = true;
  }

  // The values are pairs of frame and duration. An empty define stops the animation, while an
  // empty add changes nothing. Adding to a filled table only appends and does not restart the
  // track; adding to an empty one starts it as a define would.
  void defineAnimation(BuiltinCall& call, bool abs, bool add) {
    const char* name = add ? "sprite_animate_add" : "sprite_animate_define";
    Sprite* target = s_.sprites.find(call.intArg(0));
    if (!target) return s_.errors.report(message("%s : スプライトが存在しません", name));
    std::vector<double> v = values(call);
    KeyTrack& anim = target->anim;
    if (v.empty()) {
      if (!add) anim.state = anim.count = anim.index = 0;
      return;
    }
    bool wasEmpty = anim.count == 0;
    size_t n = add ? static_cast<size_t>(anim.count) : 0;
    // The table gets its full size here, and count tells how much of it is in use.
    anim.table.resize(kAnimEntries);
    size_t i = 0;
    for (; i + 1 < v.size(); i += 2) {
      if (n >= kAnimEntries) return s_.errors.report(message("%s : アニメデータが多すぎです！", name));
      anim.table[n++] = {static_cast<float>(static_cast<int32_t>(v[i])), static_cast<int32_t>(v[i + 1])};
      if (n == kAnimEntries) return s_.errors.report(message("%s : アニメデータが多すぎです！", name));
    }
    if (i < v.size()) anim.table[n++] = {static_cast<float>(static_cast<int32_t>(v[i])), -1};
    anim.count = static_cast<int32_t>(n);
    if (add && !wasEmpty) return;
    startTrack(anim, *target, abs ? cycleStart(s_.now(), v) : s_.now(), 0);
    if (n == 1) invalidateArea(*target, context());
  }

  // The table is built anew, but the track sets out from the value the sprite has now, so the
  // first entry leads away from it without a jump.
  void defineTrack(BuiltinCall& call, Track which, bool abs) {
    const char* name = which == Track::Fade ? "sprite_alfa_define"
                       : which == Track::ZoomX ? "sprite_xmodify_define"
                                               : "sprite_ymodify_define";
    Sprite* target = s_.sprites.find(call.intArg(0));
    if (!target) return s_.errors.report(message("%s : スプライトが存在しません", name));
    std::vector<double> v = values(call);
    KeyTrack& track = trackOf(*target, which);
    track.table.clear();
    // What does not fit before the closing entry is dropped.
    for (size_t i = 0; i < v.size() && track.table.size() + 1 < kTrackEntries; i += 2) {
      bool paired = i + 1 < v.size();
      track.table.push_back({static_cast<float>(v[i]), paired ? static_cast<int32_t>(v[i + 1]) : -1});
    }
    // An empty list closes on the current value, so the track ends with nothing changed.
    float last = track.table.empty() ? currentValue(*target, which) : track.table.back().value;
    // The duration -1 stops the track here, so fades and scales do not loop. 0, 1000, 255, 500
    // becomes {0, 1000}, {255, 500}, {255, -1}.
    track.table.push_back({last, -1});
    track.count = static_cast<int32_t>(track.table.size());
    track.ease = 0;
    // updateSprite runs the scale tracks and rebuildImage only for transformed sprites.
    if (which != Track::Fade) target->transformed = true;
    startTrack(track, *target, abs ? cycleStart(s_.now(), v) : s_.now(), currentValue(*target, which));
  }

  static KeyTrack& trackOf(Sprite& target, Track which) {
    return which == Track::Fade ? target.fade : which == Track::ZoomX ? target.zx : target.zy;
  }
  static float currentValue(const Sprite& target, Track which) {
    return which == Track::Fade    ? static_cast<float>(target.transparency)
           : which == Track::ZoomX ? target.zoom_x
                                   : target.zoom_y;
  }

  // sprite_alfa_set, sprite_xmodify_set, sprite_ymodify_set.
  void setValue(BuiltinCall& call, Track which, const char* missing) {
    Sprite* target = sprite(call, 0, missing);
    if (!target) return;
    float value = which == Track::Fade ? static_cast<float>(call.intArg(1)) : call.floatArg(1);
    KeyTrack& track = trackOf(*target, which);
    int32_t time = call.intArgOr(2, 0);
    track.table = {{value, time}, {value, -1}};
    track.count = 2;
    if (which != Track::Fade) target->transformed = true;
    // A time argument, even 0, sends the change through the track; without one the value is set
    // right here.
    if (call.has(2)) {
      track.ease = 0;
      return startTrack(track, *target, s_.now(), currentValue(*target, which));
    }
    // A track still running would overwrite the new value at the next update.
    track.state = 0;
    if (which == Track::Fade) {
      target->transparency = static_cast<int32_t>(value);
      return invalidateArea(*target, context());
    }
    float& zoom = which == Track::ZoomX ? target->zoom_x : target->zoom_y;
    // Only a changed scale makes the image stale. rebuildImage then invalidates the area, so this
    // branch does not.
    if (zoom != value) target->image_valid = 0;
    zoom = value;
  }

  void tlSet(BuiltinCall& call) {
    Sprite* target = sprite(call, 0, "sprite_tl_set : スプライトが存在しません");
    if (!target) return;
    auto value = static_cast<float>(call.intArg(1));
    target->fade.table = {{value, -1}, {value, -1}};
    target->fade.count = 1;
    target->fade.step = 0;
    target->fade.index = -1;
    target->catch_up = true;
  }

  // The turn begins at the present angle, and the angle argument is a target, not an amount. State
  // 1 stops there, while state 2 goes on beyond it at the same speed, as updateRotation shows.
  // With time 0 there is no speed to derive, so the angle is set at once and the endless flag has
  // no effect.
  void rotate(BuiltinCall& call) {
    Sprite* target = sprite(call, 0, "sprite_rotate : スプライトが存在しません");
    if (!target) return;
    float angle = call.floatArg(1);
    int32_t time = call.intArgOr(2, 0);
    target->transformed = true;
    target->rot_from = target->angle;
    target->rot_to = angle;
    target->rot_start = s_.now();
    target->rot_time = time;
    target->rot_state = call.intArgOr(3, 0) != 0 ? 2 : 1;
    if (time != 0) return;
    target->rot_state = 0;
    if (target->angle != angle) target->image_valid = 0;
    target->angle = angle;
  }

  // ---- Paste ----

  void paste(BuiltinCall& call) {
    Sprite* target = sprite(call, 0, "sprite_paste : スプライトが存在しません");
    if (!target) return;
    Page* page = s_.pages.find(static_cast<PageHandle>(call.intArg(1)));
    if (!page) return s_.errors.report(message("sprite_paste : 出力先ページが存在しません"));
    // A paste can come between two updates, so position and image are brought up to `now` first.
    // Otherwise it would draw them as the last update left them.
    updateMovement(*target, s_.now(), context());
    rebuildImage(*target, s_.now(), context());
    // 255 is fully transparent, so nothing would be drawn.
    if (target->hidden != 0 || target->transparency == 255) return;
    bool image = target->transformed && target->image;
    const Page* source = s_.pages.find(image ? target->image : target->source);
    if (!source) return;
    // The image already holds the rotated and scaled picture, so all of it is taken; a plain
    // sprite takes its rectangle of the source.
    Rect src = image ? Rect{0, 0, target->image_w, target->image_h} : target->sourceRect();
    Rect at = target->area();
    int32_t dx = at.x, dy = at.y;
    if (call.argCount() >= 4) {
      dx = call.intArg(2), dy = call.intArg(3);
      // The given point is the centre of a transformed image but the top left corner of a plain
      // sprite: at 200, 100 an image of 100 by 100 begins at 150, 50.
      if (image) dx -= target->image_w / 2, dy -= target->image_h / 2;
    }
    if (Changed changed = compose(*source, src, *page, dx, dy, target->transparency))
      s_.compositor.invalidate(*page, *changed);
  }

  // ---- The screen ----

  void invalidateRect(BuiltinCall& call) {
    Page* page = s_.pages.find(static_cast<PageHandle>(call.intArg(0)));
    if (!page) return s_.errors.report(message("invalidate_rect : ページが存在しません"));
    Rect area = wholePage(*page);
    // Fewer than five arguments mean the whole page.
    if (call.argCount() >= 5) area = {call.intArg(1), call.intArg(2), call.intArg(3), call.intArg(4)};
    s_.compositor.invalidate(*page, area);
  }

  const SpriteServices& services() const { return s_; }

 private:
  SpriteServices s_;
};

constexpr const char* kCreateArguments = "page [, x, y, xl, yl, destination]";
constexpr const char* kCreateFileArguments = "file$ [, x, y, xl, yl, destination]";
constexpr const char* kPairs = "sprite, values?...";

// Pastes the message and the expression into lambdas that capture nothing. `expr` has to call the
// sprite s, the name of the inner parameter.
#define SPRITE_QUERY(builtin, missing, expr)                                                   \
  {builtin, "sprite", [](SpriteBuiltins& b, BuiltinCall& c) {                                  \
     b.query(c, missing, [](const Sprite& s) -> int32_t { return expr; });                     \
   }}

// The position queries answer with the target of a zero-time move, which x and y do not show until
// the next update. sprite_is_move gives the whole duration, not the time left, and thus 0 for a
// zero-time move still pending. The update lock is a counter, so two locks need two unlocks.
constexpr vm::BuiltinDef<SpriteBuiltins> kSpriteBuiltins[] = {
    {"sprite_create", kCreateArguments, [](SpriteBuiltins& b, BuiltinCall& c) { b.create(c, false, false); }},
    {"sprite_create_file", kCreateFileArguments, [](SpriteBuiltins& b, BuiltinCall& c) { b.create(c, true, false); }},
    {"sprite_create_ext", kCreateArguments, [](SpriteBuiltins& b, BuiltinCall& c) { b.create(c, false, true); }},
    {"sprite_create_file_ext", kCreateFileArguments,
     [](SpriteBuiltins& b, BuiltinCall& c) { b.create(c, true, true); }},
    {"sprite_release", "sprite", [](SpriteBuiltins& b, BuiltinCall& c) { b.release(c); }},
    {"sprite_is_exist", "sprite",
     [](SpriteBuiltins& b, BuiltinCall& c) { c.returnInt(b.sprite(c, 0, nullptr) ? 1 : 0); }},
    SPRITE_QUERY("sprite_get_page", "ps_sprite_get_page: スプライトが存在しません", static_cast<int32_t>(s.source)),
    SPRITE_QUERY("sprite_len_x", "sprite_len_x : スプライトが存在しません", s.width),
    SPRITE_QUERY("sprite_len_y", "sprite_len_x : スプライトが存在しません", s.height),
    SPRITE_QUERY("sprite_get_pos_x", "sprite_get_pos_x : スプライトが存在しません",
                 s.move_time != 0 ? s.x : moveTargetX(s)),
    SPRITE_QUERY("sprite_get_pos_y", "sprite_get_pos_y : スプライトが存在しません",
                 s.move_time != 0 ? s.y : moveTargetY(s)),
    SPRITE_QUERY("sprite_is_move", "is_sprite_move : スプライトが存在しません", s.move_state == 1 ? s.move_time : 0),
    {"sprite_page_auto_release", "sprite",
     [](SpriteBuiltins& b, BuiltinCall& c) {
       // From now on release frees the source page and its alpha map, so no other sprite should
       // depend on that page.
       if (Sprite* s = b.sprite(c, 0, "sprite_page_auto_release : スプライトが存在しません")) s->owns_source = true;
     }},
    {"sprite_xmodify_get%", "sprite",
     [](SpriteBuiltins& b, BuiltinCall& c) { b.zoom(c, "ps_sprite_xmodify_get%: スプライトが存在しません", true); }},
    {"sprite_ymodify_get%", "sprite",
     [](SpriteBuiltins& b, BuiltinCall& c) { b.zoom(c, "ps_sprite_ymodify_get%: スプライトが存在しません", false); }},
    {"sprite_clip", "sprite, x, y, xl, yl", [](SpriteBuiltins& b, BuiltinCall& c) { b.clip(c); }},
    {"sprite_push", "[sprite]", [](SpriteBuiltins& b, BuiltinCall& c) { b.hide(c, true); }},
    {"sprite_pop", "[sprite]", [](SpriteBuiltins& b, BuiltinCall& c) { b.hide(c, false); }},
    {"sprite_priority_high", "sprite [, anchor]", [](SpriteBuiltins& b, BuiltinCall& c) { b.priority(c, true, false); }},
    {"sprite_priority_high_single", "sprite [, anchor]",
     [](SpriteBuiltins& b, BuiltinCall& c) { b.priority(c, true, true); }},
    {"sprite_priority_low", "sprite [, anchor]", [](SpriteBuiltins& b, BuiltinCall& c) { b.priority(c, false, false); }},
    {"sprite_priority_low_single", "sprite [, anchor]",
     [](SpriteBuiltins& b, BuiltinCall& c) { b.priority(c, false, true); }},
    {"sprite_move", "sprite, x, y [, time]", [](SpriteBuiltins& b, BuiltinCall& c) { b.move(c); }},
    {"sprite_move_wait", "sprite",
     [](SpriteBuiltins& b, BuiltinCall& c) {
       // updateMovement sets the state to 2 on arrival, which ends the wait.
       return b.waitWhile(c, "sprite_move_wait : スプライトが存在しません", [](const Sprite& s) { return s.move_state == 1; });
     }},
    {"sprite_animate_wait", "sprite",
     [](SpriteBuiltins& b, BuiltinCall& c) {
       // A looping animation changes to state 2 after its first pass, so the wait covers one pass
       // and not the endless loop.
       return b.waitWhile(c, "sprite_animate_wait : スプライトが存在しません",
                          [](const Sprite& s) { return s.anim.state == 1; });
     }},
    {"sprite_alfa_wait", "sprite",
     [](SpriteBuiltins& b, BuiltinCall& c) {
       // The closing entry of a fade sets its state to 0, which ends the wait.
       return b.waitWhile(c, "sprite_alfa_wait : スプライトが存在しません", [](const Sprite& s) { return s.fade.state == 1; });
     }},
    {"sprite_animate_define", kPairs, [](SpriteBuiltins& b, BuiltinCall& c) { b.defineAnimation(c, false, false); }},
    {"sprite_animate_define_abs", kPairs, [](SpriteBuiltins& b, BuiltinCall& c) { b.defineAnimation(c, true, false); }},
    {"sprite_animate_add", kPairs, [](SpriteBuiltins& b, BuiltinCall& c) { b.defineAnimation(c, false, true); }},
    {"sprite_alfa_define", kPairs, [](SpriteBuiltins& b, BuiltinCall& c) { b.defineTrack(c, Track::Fade, false); }},
    {"sprite_alfa_define_abs", kPairs, [](SpriteBuiltins& b, BuiltinCall& c) { b.defineTrack(c, Track::Fade, true); }},
    {"sprite_xmodify_define", kPairs, [](SpriteBuiltins& b, BuiltinCall& c) { b.defineTrack(c, Track::ZoomX, false); }},
    {"sprite_ymodify_define", kPairs, [](SpriteBuiltins& b, BuiltinCall& c) { b.defineTrack(c, Track::ZoomY, false); }},
    {"sprite_alfa_set", "sprite, value [, time]",
     [](SpriteBuiltins& b, BuiltinCall& c) { b.setValue(c, Track::Fade, "sprite_alfa_set : スプライトが存在しません"); }},
    {"sprite_xmodify_set", "sprite, scale% [, time]",
     [](SpriteBuiltins& b, BuiltinCall& c) { b.setValue(c, Track::ZoomX, "sprite_xmodify_set : スプライトが存在しません"); }},
    {"sprite_ymodify_set", "sprite, scale% [, time]",
     [](SpriteBuiltins& b, BuiltinCall& c) { b.setValue(c, Track::ZoomY, "sprite_ymodify_set : スプライトが存在しません"); }},
    {"sprite_tl_set", "sprite, value", [](SpriteBuiltins& b, BuiltinCall& c) { b.tlSet(c); }},
    {"sprite_rotate", "sprite, angle% [, time, endless]", [](SpriteBuiltins& b, BuiltinCall& c) { b.rotate(c); }},
    {"sprite_set_smooth_animation", "sprite",
     [](SpriteBuiltins& b, BuiltinCall& c) {
       if (Sprite* s = b.sprite(c, 0, "ps_sprite_set_smooth_animation: スプライトが存在しません"))
         startSmoothAnimation(*s, b.services().pages);
     }},
    {"sprite_paste", "sprite, page [, x, y]", [](SpriteBuiltins& b, BuiltinCall& c) { b.paste(c); }},
    {"invalidate_rect", "page [, x, y, xl, yl]", [](SpriteBuiltins& b, BuiltinCall& c) { b.invalidateRect(c); }},
    {"grp_update_lock", "",
     [](SpriteBuiltins& b, BuiltinCall&) { ++b.services().compositor.updateLock(); }},
    {"grp_update_unlock", "",
     [](SpriteBuiltins& b, BuiltinCall&) { --b.services().compositor.updateLock(); }},
};

#undef SPRITE_QUERY

}  // namespace

// All handlers of the table work on this one object, which the registry receives as a shared_ptr.
void registerSpriteBuiltins(vm::BuiltinRegistry& registry, const SpriteServices& services) {
  registry.addTable<SpriteBuiltins>(kSpriteBuiltins, std::make_shared<SpriteBuiltins>(services));
}

// Comes from the same table as the handlers, so the declarations cannot drift from what is
// registered.
vm::BuiltinSection spriteBuiltinSection() {
  return {"graphics: sprites and composition", vm::declarationsOf<SpriteBuiltins>(kSpriteBuiltins)};
}

void resetSprites(const SpriteServices& s) {
  // A copy, because erase takes sprites out of the list's own order while the loop runs.
  std::vector<Sprite*> order = s.sprites.inOrder();
  for (Sprite* sprite : order) {
    sprite->move_state = sprite->rot_state = 0;
    sprite->anim.state = sprite->fade.state = sprite->zx.state = sprite->zy.state = 0;
    sprite->hidden = 0;
    dropImage(*sprite, s.pages);
    dropSmoothAnimation(*sprite, s.pages);
    // The start of the move goes along and its distance becomes 0, so the move target, which the
    // position queries may read, is off the page as well.
    sprite->x = sprite->y = sprite->move_from_x = sprite->move_from_y = kOffPage;
    sprite->move_dx = sprite->move_dy = 0;
    if (sprite->system) continue;
    s.compositor.removeUser(sprite->dest);
    s.sprites.erase(*sprite);
  }
  s.compositor.reset();
}

// Marks the sprites that exist at this moment. Those created later stay ordinary, and resetSprites
// frees them.
void markSpritesSystem(SpriteList& sprites) {
  for (Sprite* sprite : sprites.inOrder()) sprite->system = true;
}

}  // namespace sorven::graphics
