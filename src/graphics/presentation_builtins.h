#pragma once
// The built-ins of the presentation: the script offset (screen shake), the window's and the
// full-screen size, and the direct changes of the output rectangle.

#include <cstdint>

#include "graphics/presentation.h"
#include "graphics/rect.h"
#include "vm/builtin.h"

namespace sorven::graphics {

// What the built-ins change; the runtime's graphics implement it over the window.
class ScreenControl {
 public:
  virtual ~ScreenControl() = default;
  virtual void setScriptOffset(int32_t x, int32_t y) = 0;
  virtual Size clientSize() const = 0;
  virtual Size fullScreenSize(Size required) const = 0;
  // The picture zoomed by `z` about the centre of its normal place; 1 undoes it.
  virtual void zoom(double z) = 0;
  // The picture stretched into `area` of the client area, the front page cleared.
  virtual void viewRect(const Rect& area) = 0;
  // The picture at the corner of the last view rectangle, scaled by (zx, zy) thousandths, the
  // client area sized to `client`, the front page cleared.
  virtual void viewZoom(Size client, int32_t zx, int32_t zy) = 0;
};

void registerPresentationBuiltins(vm::BuiltinRegistry& registry, ScreenControl& control);
vm::BuiltinSection presentationBuiltinSection();

}  // namespace sorven::graphics
