#pragma once
// The main window: it paints a pixel view into a rectangle of its client area, straight from
// the caller's pixel memory, with black around it; it switches between a window and a
// borderless full-screen window on its monitor. Texts are Shift-JIS; the implementation
// converts.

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

struct ClientSize {
  int width = 0, height = 0;
  bool operator==(const ClientSize&) const = default;
};

// What a paint shows: `picture` stretched to (x, y, width, height) of the client area (smoothly
// when the sizes differ), black around it. `picture` may be a scaled copy of the game's
// screen of screenWidth x screenHeight, which pointer positions are given in.
struct ScreenFrame {
  PixelView picture;
  int x = 0, y = 0, width = 0, height = 0;
  int screenWidth = 0, screenHeight = 0;
  // The picture's cells with the count of their changes, so that a painter keeping a copy
  // (the OpenGL texture) takes only the cells that changed; none: take the whole picture.
  struct Cell {
    int x = 0, y = 0, width = 0, height = 0;
    uint64_t changes = 0;
  };
  std::vector<Cell> cells;
};

// The monitors as the platform reports them: every screen's size (with 15 bits per pixel or
// more), the primary one's, and the one of the monitor the window is on.
struct Monitors {
  std::vector<ClientSize> modes;
  ClientSize primary;
  ClientSize current;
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

  virtual ClientSize clientSize() const = 0;
  // Called after the client area changed its size (by the player, the caller or full screen).
  virtual void onResized(std::function<void()> handler) = 0;
  // Alt+Enter: the player asks to switch between window and full screen.
  virtual void onFullScreenKey(std::function<void()> handler) = 0;
  // A fixed client area, or a free one with a minimum size.
  virtual void setSizeLimits(bool fixed, ClientSize minimum) = 0;
  // Full screen covers the window's monitor; leaving restores the window's rectangle.
  virtual void setFullScreen(bool on) = 0;
  virtual bool fullScreen() const = 0;
  virtual Monitors monitors() const = 0;
  // Keys, mouse and focus of the window go to `sink` (none: dropped) as events are processed.
  virtual void onInput(InputSink* sink) = 0;
  // The cursor over the picture: an image, or the standard arrow; hidden wins over both.
  virtual void setCursor(const CursorImage* image) = 0;
  virtual void setCursorHidden(bool hidden) = 0;
  // Files dropped on the window while it accepts them go to `handler`, one path (UTF-8) each.
  virtual void onFilesDropped(std::function<void(const std::string& path)> handler) = 0;
  virtual void acceptDrops(bool accept) = 0;
  // A one-line status bar below the picture, shown from the first text on (in a window, not in
  // full screen); the window grows by its height, so the client area keeps its size.
  virtual void setStatusText(const std::string& sjisText) = 0;
  // The menu bar; a chosen command goes to `onCommand` as events are processed.
  virtual void setMenu(const MenuBarItems& items, std::function<void(int command)> onCommand) = 0;
  // The check mark and greyed state of every item with that command number.
  virtual void setMenuItemState(int command, bool checked, bool enabled) = 0;
  // The bar shows or is taken off the window (the picture keeps its size).
  virtual void showMenuBar(bool shown) = 0;
  // A popup of the bar is about to open (its states can still change) or closes.
  virtual void onMenuPopup(std::function<void(bool open)> handler) = 0;
  // Kept above the other windows.
  virtual void setTopmost(bool topmost) = 0;
};

// What to show at each paint; nothing paints black.
using FrameSource = std::function<std::optional<ScreenFrame>()>;

// A Qt window; needs a platform::Application. `accelerated` paints through OpenGL when a
// context can be made (the picture then always stretches smoothly), else in software.
std::unique_ptr<ScreenWindow> makeScreenWindow(FrameSource frame, bool accelerated = false);

// The window's in-memory twin, for runs without a toolkit: it keeps what it is told and paints
// only when asked.
class MemoryScreenWindow final : public ScreenWindow {
 public:
  explicit MemoryScreenWindow(FrameSource frame) : frame_(std::move(frame)) {}
  void onClose(std::function<void()> handler) override { closeHandler_ = std::move(handler); }
  void setTitle(const std::string& sjisTitle) override { title = sjisTitle; }
  void resize(int newWidth, int newHeight) override {
    width = newWidth, height = newHeight;
    if (resized_) resized_();
  }
  void move(WindowPosition to) override { at = to; }
  WindowPosition position() const override { return at; }
  void show() override { shown = true; }
  void hide() override { shown = false; }
  void repaint() override { ++repaints; }
  ClientSize clientSize() const override { return full ? monitorSet.current : ClientSize{width, height}; }
  void onResized(std::function<void()> handler) override { resized_ = std::move(handler); }
  void onFullScreenKey(std::function<void()> handler) override { fullScreenKey_ = std::move(handler); }
  void setSizeLimits(bool isFixed, ClientSize smallest) override { fixed = isFixed, minimum = smallest; }
  void setFullScreen(bool on) override {
    full = on;
    if (resized_) resized_();
  }
  bool fullScreen() const override { return full; }
  Monitors monitors() const override { return monitorSet; }
  void onInput(InputSink* to) override { sink = to; }
  void setCursor(const CursorImage* image) override { cursor = image ? std::optional<CursorImage>(*image) : std::nullopt; }
  void setCursorHidden(bool hidden) override { cursorHidden = hidden; }
  void onFilesDropped(std::function<void(const std::string&)> handler) override { dropHandler_ = std::move(handler); }
  void acceptDrops(bool accept) override { acceptsDrops = accept; }
  void setStatusText(const std::string& sjisText) override { statusText = sjisText; }
  // The player drops a file on the window; nothing arrives while drops are not accepted.
  void drop(const std::string& path) {
    if (acceptsDrops && dropHandler_) dropHandler_(path);
  }
  void setMenu(const MenuBarItems& items, std::function<void(int command)> onCommand) override {
    menu = items;
    commandHandler_ = std::move(onCommand);
  }
  void setMenuItemState(int command, bool checked, bool enabled) override;
  void showMenuBar(bool shown) override { menuBarShown = shown; }
  void onMenuPopup(std::function<void(bool open)> handler) override { menuPopup_ = std::move(handler); }
  void setTopmost(bool on) override { topmost = on; }

  // What a paint would show now.
  std::optional<ScreenFrame> paint() const { return frame_(); }
  // The player closes the window.
  void close() {
    if (closeHandler_) closeHandler_();
  }
  // The player chooses a menu command: only one the menu holds, and not greyed, arrives.
  bool choose(int command);
  // The item of that command, if the menu holds one.
  const MenuItem* find(int command) const;
  // The player drags the window to a new size, or presses Alt+Enter.
  void drag(int newWidth, int newHeight) { resize(newWidth, newHeight); }
  void pressFullScreenKey() {
    if (fullScreenKey_) fullScreenKey_();
  }

  bool acceptsDrops = false;
  std::optional<std::string> statusText;
  std::string title;
  int width = 0, height = 0;
  WindowPosition at;
  bool shown = false;
  int repaints = 0;
  bool fixed = false, full = false;
  ClientSize minimum;
  Monitors monitorSet{{{1920, 1080}, {1280, 1024}}, {1920, 1080}, {1920, 1080}};
  InputSink* sink = nullptr;
  std::optional<CursorImage> cursor;
  bool cursorHidden = false;
  MenuBarItems menu;
  bool menuBarShown = true;
  bool topmost = false;

 private:
  FrameSource frame_;
  std::function<void()> closeHandler_, resized_, fullScreenKey_;
  std::function<void(const std::string&)> dropHandler_;
  std::function<void(int)> commandHandler_;
  std::function<void(bool)> menuPopup_;
};

}  // namespace sorven::platform
