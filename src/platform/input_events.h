#pragma once
// What the player does in the main window, as the engine's input layer takes it: keys by their
// virtual-key code (the physical key, whatever the keyboard layout), the mouse in picture
// coordinates, and the focus. The window forwards its toolkit's events here; `--input` files
// and tests feed the same calls.

namespace sorven::platform {

enum class MouseButton { Left, Right, Middle };

// A pointer position in the game's picture: pixels of the front page from its top-left corner.
struct PicturePoint {
  int x = 0, y = 0;
  bool operator==(const PicturePoint&) const = default;
};

class InputSink {
 public:
  virtual ~InputSink() = default;
  // Virtual-key codes 0 … 255 (VK_RETURN 13, VK_SHIFT 16, 'A' 65, VK_F1 112 …).
  virtual void keyDown(int virtualKey) = 0;
  virtual void keyUp(int virtualKey) = 0;
  virtual void mouseMove(PicturePoint at) = 0;
  virtual void mouseButton(MouseButton button, bool down, PicturePoint at) = 0;
  // The second press of a double click (it comes in place of a press).
  virtual void mouseDoubleClick(MouseButton button, PicturePoint at) = 0;
  // Positive steps turn the wheel away from the player (towards the screen top).
  virtual void wheel(int steps, PicturePoint at) = 0;
  // The window lost the keyboard: keys held now will not report their release.
  virtual void focusLost() = 0;
};

}  // namespace sorven::platform
