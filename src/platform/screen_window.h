#pragma once
// The main window: it paints a pixel view scaled to its client area, straight from the
// caller's pixel memory. Texts are Shift-JIS; the implementation converts.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input_events.h"
#include "platform/menu.h"
#include "platform/pixel_view.h"

namespace sorven::platform {

struct WindowPosition {
  int x = 0, y = 0;
};

// A mouse cursor picture: rows top-down of 0xAARRGGBB pixels, with its hot spot.
struct CursorImage {
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;
  std::vector<uint32_t> argb;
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
  // Keys, mouse and focus of the window go to `sink` (none: dropped) as events are processed.
  virtual void onInput(InputSink* sink) = 0;
  // The cursor over the picture: an image, or the standard arrow; hidden wins over both.
  virtual void setCursor(const CursorImage* image) = 0;
  virtual void setCursorHidden(bool hidden) = 0;
  // The menu bar; a chosen command goes to `onCommand` as events are processed.
  virtual void setMenu(const MenuBarItems& items, std::function<void(int command)> onCommand) = 0;
  // The check mark and greyed state of every item with that command number.
  virtual void setMenuItemState(int command, bool checked, bool enabled) = 0;
  // The bar shows or is taken off the window (the picture keeps its size).
  virtual void showMenuBar(bool shown) = 0;
  // Full screen, or the window as it was.
  virtual void setFullScreen(bool fullScreen) = 0;
};

// What to show at each paint; nothing paints black.
using FrameSource = std::function<std::optional<PixelView>()>;

// A Qt window; needs a platform::Application.
std::unique_ptr<ScreenWindow> makeScreenWindow(FrameSource frame);

// The window's in-memory twin, for runs without a toolkit: it keeps what it is told and paints
// only when asked.
class MemoryScreenWindow final : public ScreenWindow {
 public:
  explicit MemoryScreenWindow(FrameSource frame) : frame_(std::move(frame)) {}
  void onClose(std::function<void()> handler) override { closeHandler_ = std::move(handler); }
  void setTitle(const std::string& sjisTitle) override { title = sjisTitle; }
  void resize(int newWidth, int newHeight) override { width = newWidth, height = newHeight; }
  void move(WindowPosition to) override { at = to; }
  WindowPosition position() const override { return at; }
  void show() override { shown = true; }
  void hide() override { shown = false; }
  void repaint() override { ++repaints; }
  void onInput(InputSink* to) override { sink = to; }
  void setCursor(const CursorImage* image) override { cursor = image ? std::optional<CursorImage>(*image) : std::nullopt; }
  void setCursorHidden(bool hidden) override { cursorHidden = hidden; }
  void setMenu(const MenuBarItems& items, std::function<void(int command)> onCommand) override {
    menu = items;
    commandHandler_ = std::move(onCommand);
  }
  void setMenuItemState(int command, bool checked, bool enabled) override;
  void showMenuBar(bool shown) override { menuBarShown = shown; }
  void setFullScreen(bool on) override { fullScreen = on; }

  // What a paint would show now.
  std::optional<PixelView> paint() const { return frame_(); }
  // The player closes the window.
  void close() {
    if (closeHandler_) closeHandler_();
  }
  // The player chooses a menu command: only one the menu holds, and not greyed, arrives.
  bool choose(int command);
  // The item of that command, if the menu holds one.
  const MenuItem* find(int command) const;

  std::string title;
  int width = 0, height = 0;
  WindowPosition at;
  bool shown = false;
  int repaints = 0;
  InputSink* sink = nullptr;
  std::optional<CursorImage> cursor;
  bool cursorHidden = false;
  MenuBarItems menu;
  bool menuBarShown = true;
  bool fullScreen = false;

 private:
  FrameSource frame_;
  std::function<void()> closeHandler_;
  std::function<void(int)> commandHandler_;
};

}  // namespace sorven::platform
