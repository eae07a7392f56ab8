#pragma once
// The full-screen resolutions the screen options offer: the standard entries, the wide-monitor
// ones, then the display modes the platform reports.

#include <cstdint>
#include <string>
#include <vector>

namespace sorven::shell {

struct Resolution {
  std::string label;  // Shift-JIS
  int frequency = 0, depth = 0;
  int aspect = 0;  // FullScWide5: 0 4:3, 1 16:10, 2 16:9, 3 and 4 the wide-monitor enlargements
  int width = 0, height = 0;
  // The stored choice names an entry by everything but its label.
  bool sameChoice(const Resolution& other) const {
    return frequency == other.frequency && depth == other.depth && aspect == other.aspect && width == other.width &&
           height == other.height;
  }
};

struct DisplayMode {
  int width = 0, height = 0, depth = 32, frequency = 0;
};

struct ResolutionSetup {
  bool useDirect3D = false;      // USEDIRECT3D
  bool detectWide = true;        // DETECTWIDEMONITOR
  int screenWidth = 640, screenHeight = 480;    // the game's screen
  int monitorWidth = 0, monitorHeight = 0;      // the primary monitor
  int reduced = 0;               // RegSyukusyou: 1 limits the size asked for to 1024 x 512, 2 to 800 x 450
  std::vector<DisplayMode> modes;  // the primary display's
};

std::vector<Resolution> resolutionList(const ResolutionSetup& setup);
// The aspect code of a mode: 0 up to 1.35, 1 below 1.75, else 2.
int modeAspect(int width, int height);

}  // namespace sorven::shell
