#pragma once
// Qt's key events as the engine's virtual-key codes, for the screen window only.

class QKeyEvent;

namespace sorven::platform {

// The code of the physical key (so a Japanese or German layout gives the same codes as a US
// one); 0 for a key the engine has no code for.
int virtualKeyOf(const QKeyEvent& event);

}  // namespace sorven::platform
