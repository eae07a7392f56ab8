#pragma once
// A sprite: a rectangle of a source page shown at a position on a destination page, with its
// movement, keyframe tracks (frame animation, transparency, both scales) and rotation. Sprites
// are composited onto their destination cell by cell (composition.h); this record only holds
// the state, sprite_update.cpp advances it once per frame.

#include <cstdint>
#include <vector>

#include "graphics/page_registry.h"
#include "graphics/rect.h"

namespace sorven::graphics {

using SpriteHandle = uint32_t;

// Where a new or reset sprite sits: off every page until it is moved.
inline constexpr int32_t kOffPage = 100000;
// The easing bits of a time argument (movement and scale keyframes).
inline constexpr int32_t kEaseBits = 0x78000000;

struct KeyFrame {
  float value = 0;       // frame number, transparency or scale
  int32_t duration = 0;  // ms; negative: the track stops at this entry
};

// One keyframe track. `state` 0 off, 1 running, 2 running after it wrapped around at least once.
struct KeyTrack {
  int32_t state = 0;
  int32_t start = 0;  // ms
  int32_t step = 0;   // duration of the current entry
  int32_t index = -1;
  int32_t count = 0;
  int32_t ease = 0;  // easing bits of the current step (scales)
  float prev = 0;    // value at the start of the current step
  std::vector<KeyFrame> table;
};

struct Sprite {
  SpriteHandle handle = 0;
  PageHandle source = 0;
  int32_t src_x = 0, src_y = 0, width = 1, height = 1;
  PageHandle dest = 0;
  int32_t x = kOffPage, y = kOffPage;
  bool owns_source = false;
  int32_t origin_x = 0, origin_y = 0;
  int32_t transparency = 0;
  SpriteHandle group = 0;
  int32_t hidden = 0;
  bool touched = false;
  bool system = false;

  int32_t move_state = 0, move_ease = 0, move_start = 0, move_time = 0;
  int32_t move_from_x = kOffPage, move_from_y = kOffPage, move_dx = 0, move_dy = 0;

  KeyTrack anim, fade, zx, zy;
  bool catch_up = false;

  // Cross-fade: the current animation frame blended towards the next one in `smooth_page`.
  bool smooth = false;
  int32_t smooth_time = 0;  // ms of the last refresh
  bool frame_changed = false;
  int32_t next_x = 0, next_y = 0;
  PageHandle smooth_page = 0;

  bool transformed = false;
  PageHandle image = 0;
  int32_t image_valid = 0;  // 0: must be rebuilt
  int32_t image_x = 0, image_y = 0, image_w = 0, image_h = 0;
  int32_t rot_state = 0, rot_start = 0, rot_time = 0;
  float angle = 0, rot_from = 0, rot_to = 0;
  float zoom_x = 1, zoom_y = 1;

  Rect sourceRect() const { return {src_x, src_y, width, height}; }
  // The area the sprite covers on its destination.
  Rect area() const {
    if (transformed && image) return {image_x, image_y, image_w, image_h};
    if (transformed) return {x - width / 2, y - height / 2, width, height};
    return {x, y, width, height};
  }
};

// Where the movement ends, with the engine's 32-bit wrap-around.
inline int32_t wrappedSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t moveTargetX(const Sprite& s) { return wrappedSum(s.move_from_x, s.move_dx); }
inline int32_t moveTargetY(const Sprite& s) { return wrappedSum(s.move_from_y, s.move_dy); }

}  // namespace sorven::graphics
