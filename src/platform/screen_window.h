#pragma once
// The main window: it paints a pixel view scaled to its client area, straight from the
// caller's pixel memory. Texts are Shift-JIS; the implementation converts.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/pixel_view.h"

namespace sorven::platform {

struct WindowPosition {
  int x = 0, y = 0;
};

class ScreenWindow {
 public:
  virtual ~ScreenWindow() = default;
  // Closing the window calls `handler`, and the window stays until the caller hides it.
  virtual void onClose(std::function<void()> handler) = 0;
  virtual void setTitle(const std::string& sjisTitle) = 0;
  virtual void resize(int width, int height) = 0;
  virtual void move(WindowPosition position) = 0;
  virtual WindowPosition position() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // Paints the frame again when events are next processed.
  virtual void repaint() = 0;
};

// What to show at each paint; nothing paints black.
using FrameSource = std::function<std::optional<PixelView>()>;

// A Qt window; needs a platform::Application.
std::unique_ptr<ScreenWindow> makeScreenWindow(FrameSource frame);

}  // namespace sorven::platform
