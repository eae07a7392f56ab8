#pragma once
// The main window as the runtime owns it: made at its size and stored position, painting the
// front page once graphics exist, repainted when a frame is presented, with the menu bar the
// menus give it; a close goes to the menus' exit question.

#include <functional>
#include <memory>
#include <optional>
#include <string>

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
};

// Makes the platform window over what it is to paint: Qt's in the runtime, a double in tests.
using WindowMaker = std::function<std::unique_ptr<platform::ScreenWindow>(platform::FrameSource)>;

class RuntimeWindow final : public Subsystem {
 public:
  RuntimeWindow(const WindowMaker& make, WindowSetup setup, RunEnd& end);

  // What each paint shows; black until set.
  void paintFrom(platform::FrameSource frames) { frames_ = std::move(frames); }
  void repaint();
  void resize(int width, int height) { window_->resize(width, height); }
  platform::WindowPosition position() const { return window_->position(); }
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
  void setFullScreen(bool fullScreen) { window_->setFullScreen(fullScreen); }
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
  platform::FrameSource frames_;
  std::unique_ptr<platform::ScreenWindow> window_;
  bool closeRequested_ = false;
  std::function<void()> onCloseRequest_;
  bool cursorHidden_ = false;
};

}  // namespace sorven::shell
