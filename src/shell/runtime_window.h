#pragma once
// The main window as the runtime owns it: made at its size and stored position, painting the
// front page once graphics exist, repainted when a frame is presented, with the menu bar the
// menus give it; a close goes to the menus' exit question. It holds the window sizing (a fixed
// client area, or a free one that snaps back to the screen size near it) and switches full
// screen on Alt+Enter.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "graphics/presentation.h"
#include "platform/screen_window.h"
#include "shell/subsystem.h"

namespace sorven::shell {

struct WindowSetup {
  std::string title;
  int width = 640;   // CLIENT_WIDTH
  int height = 480;  // CLIENT_HEIGHT
  std::optional<platform::WindowPosition> position;  // the stored one, when a screen shows it
  bool development = false;  // the title shows the cleanup at shutdown
  bool repaint = true;       // false where nothing is shown
  graphics::WindowSizing sizing = graphics::WindowSizing::Fixed;  // FREEFIXCLIENTAREA
  std::function<int64_t()> nowMs;  // the run's clock, which spaces full-screen switches
  bool debugBar = false;           // development mode without FORCEDISTRIBUTE: the variable watch
};

// Makes the platform window over what it is to paint: Qt's in the runtime, a double in tests.
using WindowMaker = std::function<std::unique_ptr<platform::ScreenWindow>(platform::FrameSource)>;

class RuntimeWindow final : public Subsystem {
 public:
  RuntimeWindow(const WindowMaker& make, WindowSetup setup, RunEnd& end);

  // What each paint shows; black until set.
  void paintFrom(platform::FrameSource frames) { frames_ = std::move(frames); }
  void repaint();
  // The screen has another size: so has the window.
  void resize(int width, int height);
  // The client area sized by a script, whatever the sizing mode.
  void resizeClient(int width, int height) { window_->resize(width, height); }
  platform::WindowPosition position() const { return window_->position(); }
  void setTitle(const std::string& sjisTitle) { window_->setTitle(sjisTitle); }
  void onFilesDropped(std::function<void(const std::string& path)> handler) {
    window_->onFilesDropped(std::move(handler));
  }
  void acceptDrops(bool accept) { window_->acceptDrops(accept); }
  void setStatusText(const std::string& sjisText) { window_->setStatusText(sjisText); }
  graphics::Size clientSize() const;
  bool fullScreen() const { return window_->fullScreen(); }
  void setFullScreen(bool on) { window_->setFullScreen(on); }
  // Alt+Enter: a switch within 1000 ms of the last one is ignored.
  void toggleFullScreen();
  // Where the switch goes instead of the window itself (the menus, when the game switches).
  void onSwitchRequest(std::function<void(bool toFullScreen)> handler) { switchRequest_ = std::move(handler); }
  platform::Monitors monitors() const { return window_->monitors(); }
  // Called whenever the client area has a new size: the picture's place follows.
  void onGeometryChanged(std::function<void()> handler) { geometryChanged_ = std::move(handler); }
  // The window's keys, mouse and focus go to `sink`.
  void deliverInputTo(platform::InputSink* sink) { window_->onInput(sink); }
  // The player closes the window (an --input file does this too).
  void requestClose() { closeRequested_ = true; }
  // What a close does, after the window's events were processed (the menus ask first);
  // without it a close ends the run.
  void onCloseRequest(std::function<void()> handler) { onCloseRequest_ = std::move(handler); }
  void setMenu(const platform::MenuBarItems& items, std::function<void(int)> onCommand) {
    window_->setMenu(items, std::move(onCommand));
  }
  void setMenuItemState(int command, bool checked, bool enabled) { window_->setMenuItemState(command, checked, enabled); }
  void showMenuBar(bool shown) { window_->showMenuBar(shown); }
  void onMenuPopup(std::function<void(bool open)> handler) { window_->onMenuPopup(std::move(handler)); }
  void setTopmost(bool topmost) { window_->setTopmost(topmost); }
  // The game's own cursor, or the standard arrow.
  void setCursor(const platform::CursorImage* image) { window_->setCursor(image); }
  // Returns whether the cursor was visible.
  bool showCursor(bool show);
  // Development runs show in the title that the cleanup is under way.
  void beginCleanup();

  void registerBuiltins(vm::BuiltinRegistry&) override {}  // the menus' are RuntimeMenus's
  void reset(const ResetRequest&) override {}
  // Runs the message pump; a close that arrived ends the run normally.
  void pollInput() override;
  void shutdown(bool normal) override;

 private:
  WindowSetup setup_;
  RunEnd& end_;
  void resized();

  platform::FrameSource frames_;
  std::unique_ptr<platform::ScreenWindow> window_;
  std::function<void()> geometryChanged_;
  graphics::Size defaultSize_;
  std::optional<int64_t> lastSwitch_;
  bool switching_ = false;
  bool closeRequested_ = false;
  std::function<void()> onCloseRequest_;
  std::function<void(bool)> switchRequest_;
  bool cursorHidden_ = false;
};

}  // namespace sorven::shell
