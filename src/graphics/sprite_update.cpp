/*
 * Advances sprites to a given time and keeps the prepared pictures of transformed and cross-faded
 * ones up to date. updateSprite runs the steps for one sprite, and they talk to each other through
 * its fields. frame_changed tells the cross-fade of a new frame, image_valid at 0 asks for a new
 * image, and touched spares a second invalidation of the same area within one update. Areas to
 * repaint go to context.damage.
 */
#include "graphics/sprite_update.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>

#include "graphics/draw_ops.h"
#include "graphics/draw_transform.h"
#include "graphics/page_builtins.h"

namespace sorven::graphics {
namespace {

constexpr double kPi = 3.1415926535;
// Bounds the loop in stepTrack, which entries lasting 0 ms would otherwise keep turning for ever.
constexpr int kMaxCatchUpSteps = 100;

// Measures the distance in either direction, so a clock behind the start also counts as time
// passed. The 64-bit difference cannot overflow, and the result is capped at INT32_MAX.
int32_t elapsed(int32_t now, int32_t start) {
  return static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t{now} - start), INT32_MAX));
}

// Steps the track to the entry that is current at `now`; true when it moved on.
bool stepTrack(KeyTrack& track, int32_t now, bool catchUp, bool scaleEasing) {
  int32_t e = elapsed(now, track.start);
  // Callers check the state first: a track that has ended has step -1 and would pass this time
  // test.
  if (e < track.step || track.count <= 0) return false;
  for (int steps = 0; steps < kMaxCatchUpSteps; ++steps) {
    // The value being left is where the next entry sets out from. At index -1 prev keeps what
    // startTrack stored.
    if (track.index >= 0) track.prev = track.table[track.index].value;
    int32_t old = track.step;
    if (++track.index >= track.count) {
      track.index = 0;
      track.state = 2;
    }
    int32_t duration = track.table[track.index].duration;
    // Only scale tracks carry easing flags in the duration. A negative duration is an end mark and
    // must keep its bits.
    if (scaleEasing && duration >= 0) {
      track.ease = duration & kEaseBits;
      duration &= ~kEaseBits;
    }
    track.step = duration;
    if (duration < 0) {
      track.state = 0;
      e = 0;
      break;
    }
    if (!catchUp) {
      e = 0;
      break;
    }
    // Takes off the entry just left, not the new one. With entries of 100 and 200 ms and 250 ms
    // gone, the first turn takes off 0 and the second 100, which leaves 150 ms inside the second
    // entry.
    e -= old;
    if (e < duration) break;
  }
  // The start moves to the beginning of the current entry, so later calls measure progress within
  // it.
  track.start = now - e;
  return true;
}

// The value of the current entry, interpolated from the previous one over the step.
double trackValue(const KeyTrack& track, int32_t now, bool easedX) {
  const KeyFrame& entry = track.table[track.index];
  // Covers entries of 0 ms and the end mark -1, and keeps eased from dividing by zero.
  if (track.step < 1) return entry.value;
  double e = std::clamp<double>(elapsed(now, track.start), 0, track.step);
  double d = entry.value - track.prev;
  bool slowStart = track.ease & (easedX ? 0x40000000 : 0x10000000);
  bool slowEnd = track.ease & (easedX ? 0x20000000 : 0x08000000);
  return track.prev + eased(d, e, track.step, slowStart, slowEnd);
}

// Meant for changes that leave the sprite's area where it is, since later calls in the same update
// do nothing.
void invalidateOnce(Sprite& sprite, const SpriteContext& context) {
  if (sprite.touched) return;
  invalidateArea(sprite, context);
  sprite.touched = true;
}

// Where frame `frame` lies on the source: a grid of sprite-sized cells row by row; -2 is the
// rectangle the sprite was made with.
std::pair<int32_t, int32_t> framePosition(const Sprite& sprite, int32_t frame, const SpriteContext& context) {
  const Page* source = context.pages.find(sprite.source);
  if (frame == -2 || !source) return {sprite.origin_x, sprite.origin_y};
  // A sprite wider than the page still gets one cell per row, or the modulo would divide by zero.
  // On a page 320 wide, cells of 64 by 64 make 5 per row, so frame 7 lies at 128, 64.
  int32_t perRow = std::max(source->width / sprite.width, 1);
  return {static_cast<int32_t>(int64_t{sprite.width} * (frame % perRow)),
          static_cast<int32_t>(int64_t{frame / perRow} * sprite.height)};
}

void showFrame(Sprite& sprite, int32_t frame, const SpriteContext& context) {
  int32_t oldX = sprite.src_x, oldY = sprite.src_y;
  if (frame == -2 || context.pages.find(sprite.source))
    std::tie(sprite.src_x, sprite.src_y) = framePosition(sprite, frame, context);
  if (sprite.src_x == oldX && sprite.src_y == oldY) return;
  sprite.image_valid = 0;
  invalidateOnce(sprite, context);
}

void updateAnimation(Sprite& sprite, int32_t now, const SpriteContext& context) {
  if (sprite.anim.state == 0) return;
  if (stepTrack(sprite.anim, now, sprite.catch_up, false)) {
    // Tells updateSmooth, which runs next and clears the flag, to pick the following frame anew.
    sprite.frame_changed = true;
    sprite.smooth_time = now;
  }
  // Runs on steps and between them, so a new cell size after a clip takes effect without waiting
  // for the next entry.
  if (sprite.anim.index >= 0) showFrame(sprite, static_cast<int32_t>(sprite.anim.table[sprite.anim.index].value), context);
}

// Copies `rect` of the source (and its alpha page) into the cross-fade page, plainly or blended
// with transparency `t`.
void drawIntoSmoothPage(const Page& source, const Rect& rect, Page& smooth, std::optional<int> t) {
  auto draw = [&](const Page& from, Page& to) {
    auto area = clipCopy(from, rect, to, 0, 0);
    if (!area) return;
    if (t) uniformBlend(from, *area, to, *t);
    else plainCopy(from, *area, to);
  };
  draw(source, smooth);
  if (source.alpha && smooth.alpha) draw(*source.alpha, *smooth.alpha);
}

// The cross-fade page: the current frame, then the next one over it as the entry's time runs.
void updateSmooth(Sprite& sprite, int32_t now, const SpriteContext& context) {
  if (!sprite.smooth) return;
  bool stepped = sprite.frame_changed;
  // Between steps the blend is redrawn at most once in 50 ms; a new frame is drawn at once.
  if (!stepped && elapsed(now, sprite.smooth_time) < 50) return;
  sprite.smooth_time = now;
  if (stepped) {
    sprite.frame_changed = false;
    const KeyTrack& anim = sprite.anim;
    // The last entry fades towards the first.
    int32_t next = anim.index + 1 >= anim.count ? 0 : anim.index + 1;
    if (anim.count > 0)
      std::tie(sprite.next_x, sprite.next_y) = framePosition(sprite, static_cast<int32_t>(anim.table[next].value), context);
    else
      sprite.next_x = sprite.src_x, sprite.next_y = sprite.src_y;
    sprite.image_valid = 0;
  }
  if (!stepped && sprite.src_x == sprite.next_x && sprite.src_y == sprite.next_y) return;
  const Page* source = context.pages.find(sprite.source);
  Page* smooth = context.pages.find(sprite.smooth_page);
  if (!source || !smooth) return;
  // The plain copy replaces the previous blend; without it one blend would pile up on another.
  drawIntoSmoothPage(*source, sprite.sourceRect(), *smooth, std::nullopt);
  if (sprite.anim.state != 0) {
    int64_t e = std::clamp<int64_t>(elapsed(now, sprite.anim.start), 0, 255);
    int k = static_cast<int>(std::clamp<int64_t>(255 - e * 255 / std::max(sprite.anim.step, 1), 0, 255));
    drawIntoSmoothPage(*source, {sprite.next_x, sprite.next_y, sprite.width, sprite.height}, *smooth, k);
  }
  invalidateOnce(sprite, context);
}

void updateFade(Sprite& sprite, int32_t now, const SpriteContext& context) {
  if (sprite.fade.state == 0) return;
  stepTrack(sprite.fade, now, sprite.catch_up, false);
  if (sprite.fade.index < 0) return;
  double value = trackValue(sprite.fade, now, true);
  if (sprite.fade.step >= 1) {
    // The engine's own formula: ((duration - e) * prev + e * value) / duration, in integers.
    int64_t d = sprite.fade.step, e = std::clamp<int64_t>(elapsed(now, sprite.fade.start), 0, d);
    // Halfway from 0 to 255 over 1000 ms this gives 500 * 255 / 1000 = 127, with the fraction cut
    // off.
    value = ((d - e) * static_cast<int64_t>(sprite.fade.prev) +
             e * static_cast<int64_t>(sprite.fade.table[sprite.fade.index].value)) / d;
  }
  int32_t t = std::clamp(static_cast<int32_t>(value), 0, 255);
  if (t == sprite.transparency) return;
  sprite.transparency = t;
  invalidateOnce(sprite, context);
}

void updateScale(Sprite& sprite, KeyTrack& track, float& zoom, int32_t now, bool horizontal) {
  if (track.state == 0) return;
  stepTrack(track, now, sprite.catch_up, true);
  if (track.index < 0) return;
  auto value = static_cast<float>(trackValue(track, now, horizontal));
  if (value == zoom) return;
  zoom = value;
  // The area is not marked here, because rebuildImage marks both the old and the new one.
  sprite.image_valid = 0;
}

void updateRotation(Sprite& sprite, int32_t now) {
  if (sprite.rot_state == 0) return;
  int32_t e = elapsed(now, sprite.rot_start);
  // Only state 1 stops at its time. In state 2 the speed carries on: a turn from 0 to 90 in 1000
  // ms stands at 270 after 3000 ms.
  if (sprite.rot_state == 1 && e >= sprite.rot_time) {
    e = sprite.rot_time;
    sprite.rot_state = 0;
  }
  float angle = sprite.rot_time == 0 ? sprite.rot_to
                                     : sprite.rot_from + (sprite.rot_to - sprite.rot_from) / sprite.rot_time * e;
  if (angle == sprite.angle) return;
  sprite.angle = angle;
  sprite.image_valid = 0;
}

}  // namespace

// Gives the part of distance d covered at time t of T, which must not be 0. At half time a slow
// start has covered about 0.29 of d, a slow end about 0.71 and the linear form 0.5. With both
// flags set the slow start wins.
double eased(double d, double t, double T, bool slowStart, bool slowEnd) {
  if (slowStart) return d - d * std::sin((T - t) * kPi / T / 2);
  if (slowEnd) return d * std::sin(t * kPi / T / 2);
  return d * t / T;
}

// area() describes the sprite as it is now, so a change of place needs one call before and one
// after. A sprite whose target page is gone is passed over.
void invalidateArea(const Sprite& sprite, const SpriteContext& context) {
  if (const Page* dest = context.pages.find(sprite.dest)) context.damage.invalidate(*dest, sprite.area());
}

void updateMovement(Sprite& sprite, int32_t now, const SpriteContext& context) {
  if (sprite.move_state != 1) return;
  int32_t t = elapsed(now, sprite.move_start);
  if (t >= sprite.move_time) {
    t = sprite.move_time;
    sprite.move_state = 2;
  }
  // A move with time 0 takes this target as it stands, since easing would divide by the duration.
  int32_t x = moveTargetX(sprite), y = moveTargetY(sprite);
  if (sprite.move_time != 0) {
    int32_t ease = sprite.move_ease;
    // The sum wraps just as the subtraction in SpriteBuiltins::move does, so a wrapped distance
    // still ends at the requested spot.
    x = wrappedSum(sprite.move_from_x,
                   static_cast<int32_t>(eased(sprite.move_dx, t, sprite.move_time, ease & 0x40000000, ease & 0x20000000)));
    y = wrappedSum(sprite.move_from_y,
                   static_cast<int32_t>(eased(sprite.move_dy, t, sprite.move_time, ease & 0x10000000, ease & 0x08000000)));
  }
  if (x == sprite.x && y == sprite.y) return;
  // The old image stays valid for the area until rebuildImage replaces it, and that call marks the
  // area before and after.
  if (sprite.transformed) {
    sprite.x = x, sprite.y = y;
    sprite.image_valid = 0;
    return;
  }
  invalidateArea(sprite, context);
  sprite.x = x, sprite.y = y;
  invalidateArea(sprite, context);
  sprite.touched = true;
}

// The order matters: the cross-fade needs the frame chosen just before it, and the image comes
// last so that several changes cost one redraw.
void updateSprite(Sprite& sprite, int32_t now, const SpriteContext& context) {
  sprite.touched = false;
  updateMovement(sprite, now, context);
  updateAnimation(sprite, now, context);
  updateSmooth(sprite, now, context);
  updateFade(sprite, now, context);
  if (!sprite.transformed) return;
  updateRotation(sprite, now);
  updateScale(sprite, sprite.zx, sprite.zoom_x, now, true);
  updateScale(sprite, sprite.zy, sprite.zoom_y, now, false);
  rebuildImage(sprite, now, context);
}

// The alpha page goes first, as it is reached only through the image. With the handle back at 0, a
// second call does nothing.
void dropImage(Sprite& sprite, PageRegistry& pages) {
  if (!sprite.image) return;
  if (Page* image = pages.find(sprite.image); image && image->alpha) pages.release(image->alpha->handle, true);
  pages.release(sprite.image, true);
  sprite.image = 0;
  sprite.image_valid = 0;
}

void startSmoothAnimation(Sprite& sprite, PageRegistry& pages) {
  if (sprite.smooth) return;
  const Page* source = pages.find(sprite.source);
  sprite.smooth_page = pages.create(sprite.width, sprite.height, 32);
  Page* smooth = pages.find(sprite.smooth_page);
  if (source && source->alpha) {
    smooth->alpha = pages.find(pages.create(sprite.width, sprite.height, 8));
    smooth->owns_alpha = 1;
    std::fill_n(smooth->alpha->bits.get(), smooth->alpha->byteSize(), uint8_t{255});
  }
  if (source) smooth->draw_mode = source->draw_mode;
  sprite.smooth = true;
  // The new page holds no frame yet, so this makes the next updateSmooth draw without waiting for
  // a step.
  sprite.frame_changed = true;
}

void dropSmoothAnimation(Sprite& sprite, PageRegistry& pages) {
  sprite.smooth = false;
  if (!sprite.smooth_page) return;
  if (Page* page = pages.find(sprite.smooth_page); page && page->alpha) pages.release(page->alpha->handle, true);
  pages.release(sprite.smooth_page, true);
  sprite.smooth_page = 0;
}

void rebuildImage(Sprite& sprite, int32_t now, const SpriteContext& context) {
  // For a hidden or fully transparent sprite a stale image stays marked as stale, so it is made
  // once the sprite can be seen again.
  if (!sprite.transformed || sprite.hidden != 0 || sprite.transparency == 255 || sprite.image_valid != 0) return;
  const Page* source = context.pages.find(sprite.source);
  if (!source) return;
  const Page* smooth = sprite.smooth ? context.pages.find(sprite.smooth_page) : nullptr;
  invalidateArea(sprite, context);
  // 0 means stale, so a clock at 0 is stored as 1.
  sprite.image_valid = now == 0 ? 1 : now;
  double d = std::sqrt(std::pow(sprite.width / 2, 2) + std::pow(sprite.height / 2, 2));
  // Scales a script made infinite or absurd would overflow the square's size; what lies beyond
  // the screen is cut off anyway.
  auto reach = [d](float zoom) {
    double r = std::fabs(static_cast<double>(zoom)) * d;
    return static_cast<int64_t>(std::isfinite(r) ? std::min(r, 1e7) : 0.0) + 1;
  };
  // Rounds the reach up to steps of 50, so small changes of scale can keep the page. A 64 by 64
  // sprite at scale 1 reaches 46, which gives k = 1 and a square of 100; at scale 2 it reaches 91,
  // which gives k = 2 and 200.
  int64_t k = (std::max(reach(sprite.zoom_x), reach(sprite.zoom_y)) + 50) / 50;
  int64_t side = 100 * k;
  int64_t left = int64_t{sprite.x} - 50 * k, top = int64_t{sprite.y} - 50 * k;
  // Cuts off what lies left of or above the screen. At x = 30 with k = 1 left is -20, so 20
  // columns go, and the image starts at 0 and is 80 wide if the screen is at least that wide.
  int64_t cutX = std::max<int64_t>(-left, 0), cutY = std::max<int64_t>(-top, 0);
  left += cutX, top += cutY;
  int64_t w = std::min<int64_t>(side - cutX, context.screen.width), h = std::min<int64_t>(side - cutY, context.screen.height);
  if (w <= 0 || h <= 0 || left >= context.screen.width || top >= context.screen.height) {
    dropImage(sprite, context.pages);
    return;
  }
  Page* image = context.pages.find(sprite.image);
  if (!image || image->width != w || image->height != h) {
    dropImage(sprite, context.pages);
    // dropImage may have set this back to 0, which would force another rebuild at the next update.
    sprite.image_valid = now == 0 ? 1 : now;
    sprite.image = context.pages.create(static_cast<int32_t>(w), static_cast<int32_t>(h), source->is8bit() ? 8 : 32);
    image = context.pages.find(sprite.image);
    if (source->is8bit()) image->palette = source->palette;
    if (source->alpha) {
      image->alpha = context.pages.find(context.pages.create(image->width, image->height, 8));
      image->owns_alpha = 1;
    }
  }
  // The page may be a reused one, so values from the last angle must not remain where the picture
  // no longer reaches.
  if (image->alpha) std::fill_n(image->alpha->bits.get(), image->alpha->byteSize(), uint8_t{255});
  image->draw_mode = source->draw_mode;
  sprite.image_x = static_cast<int32_t>(left), sprite.image_y = static_cast<int32_t>(top);
  sprite.image_w = image->width, sprite.image_h = image->height;
  // Centred on the sprite's position, whatever was cut off at the top or left.
  Rect dst{static_cast<int32_t>(sprite.x - 50 * k - left), static_cast<int32_t>(sprite.y - 50 * k - top),
           static_cast<int32_t>(side), static_cast<int32_t>(side)};
  // The cross-fade page holds just the one cell, so it is read from 0, 0 and not at the cell's
  // place on the source.
  if (smooth)
    modifyCopy(*smooth, {0, 0, sprite.width, sprite.height}, *image, dst, sprite.angle, sprite.zoom_x, sprite.zoom_y);
  else
    modifyCopy(*source, sprite.sourceRect(), *image, dst, sprite.angle, sprite.zoom_x, sprite.zoom_y);
  invalidateArea(sprite, context);
}

}  // namespace sorven::graphics
