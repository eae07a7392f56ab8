#pragma once
// Keeps the screen saver and the screen's power saving away while the game plays by itself
// (auto and skip modes) or by gamepad, through the desktop's screen saver service
// (org.freedesktop.ScreenSaver on the session bus).

#include <cstdint>
#include <optional>

namespace sorven::platform {

class ScreenSaverInhibitor {
 public:
  ScreenSaverInhibitor() = default;
  ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
  ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;
  ~ScreenSaverInhibitor() { set(false); }

  // Asks for the inhibition, or gives it back. A desktop without the service is left alone.
  void set(bool inhibit);
  bool inhibited() const { return cookie_.has_value(); }

 private:
  std::optional<uint32_t> cookie_;
};

}  // namespace sorven::platform
