#include "platform/qt_input_events.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <array>

namespace sorven::platform {
namespace {

// X11 and Wayland key codes are the Linux input event codes plus 8.
constexpr int kXkbOffset = 8;

// Virtual-key codes by Linux input event code (linux/input-event-codes.h), 0 where none.
constexpr std::array<uint8_t, 128> kByEventCode = [] {
  std::array<uint8_t, 128> t{};
  t[1] = 27;  // Escape
  for (int i = 0; i < 9; ++i) t[2 + i] = static_cast<uint8_t>('1' + i);
  t[11] = '0';
  t[12] = 189, t[13] = 187, t[14] = 8, t[15] = 9;  // minus, equal, backspace, tab
  const char top[] = "QWERTYUIOP";
  for (int i = 0; i < 10; ++i) t[16 + i] = static_cast<uint8_t>(top[i]);
  t[26] = 219, t[27] = 221, t[28] = 13, t[29] = 17;  // brackets, return, left control
  const char middle[] = "ASDFGHJKL";
  for (int i = 0; i < 9; ++i) t[30 + i] = static_cast<uint8_t>(middle[i]);
  t[39] = 186, t[40] = 222, t[41] = 192, t[42] = 16, t[43] = 220;  // ; ' ` left shift backslash
  const char bottom[] = "ZXCVBNM";
  for (int i = 0; i < 7; ++i) t[44 + i] = static_cast<uint8_t>(bottom[i]);
  t[51] = 188, t[52] = 190, t[53] = 191, t[54] = 16, t[55] = 106;  // , . / right shift, keypad *
  t[56] = 18, t[57] = 32, t[58] = 20;                              // alt, space, caps lock
  for (int i = 0; i < 10; ++i) t[59 + i] = static_cast<uint8_t>(112 + i);  // F1-F10
  t[69] = 144, t[70] = 145;
  const uint8_t keypad[] = {103, 104, 105, 109, 100, 101, 102, 107, 97, 98, 99, 96, 110};  // 7 8 9 - 4 5 6 + 1 2 3 0 .
  for (int i = 0; i < 13; ++i) t[71 + i] = keypad[i];
  t[86] = 226, t[87] = 122, t[88] = 123;  // 102nd key, F11, F12
  t[96] = 13, t[97] = 17, t[98] = 111, t[100] = 18;  // keypad enter, right control, keypad /, right alt
  t[102] = 36, t[103] = 38, t[104] = 33, t[105] = 37, t[106] = 39, t[107] = 35, t[108] = 40, t[109] = 34;
  t[110] = 45, t[111] = 46, t[119] = 19;  // insert, delete, pause
  return t;
}();

// Where the platform gives no physical key (the offscreen platform), the key Qt names.
int byQtKey(const QKeyEvent& event) {
  int key = event.key();
  bool keypad = event.modifiers() & Qt::KeypadModifier;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return (keypad ? 96 : '0') + (key - Qt::Key_0);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Asterisk: return keypad ? 106 : 0;
    case Qt::Key_Plus: return keypad ? 107 : 0;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    default: return 0;
  }
}

bool platformHasKeyCodes() {
  QString name = QGuiApplication::platformName();
  return name == "xcb" || name.startsWith("wayland");
}

}  // namespace

int virtualKeyOf(const QKeyEvent& event) {
  if (platformHasKeyCodes()) {
    int code = static_cast<int>(event.nativeScanCode()) - kXkbOffset;
    if (code > 0 && code < static_cast<int>(kByEventCode.size()) && kByEventCode[code]) return kByEventCode[code];
  }
  return byQtKey(event);
}

}  // namespace sorven::platform
