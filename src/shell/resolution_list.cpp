/*
 * Builds the list of full-screen choices from the game's screen, the monitor and the reported
 * modes. Direct3D leaves a single entry; otherwise the standard entries come first, then any
 * enlargements, then the modes that pass the filters, without duplicates. modeAspect() classes
 * both the monitor and the listed modes.
 */
#include "shell/resolution_list.h"

#include <algorithm>
#include <cstdio>

#include "common/sjis.h"

namespace sorven::shell {
namespace {

Resolution entry(const char* utf8Label, int aspect = 0, int width = 0, int height = 0) {
  return {sjis::fromUtf8(utf8Label), 0, 0, aspect, width, height};
}

}  // namespace

int modeAspect(int width, int height) {
  if (height < 1) return 2;
  // Whole percent, rounded down: 1280x1024 gives 125 and class 0, 1280x800 gives 160 and class 1,
  // 1366x768 gives 177 and class 2. The product is 64-bit, so a large width cannot overflow it.
  int64_t ratio = int64_t{width} * 100 / height;
  return ratio <= 135 ? 0 : ratio < 175 ? 1 : 2;
}

std::vector<Resolution> resolutionList(const ResolutionSetup& s) {
  if (s.useDirect3D) return {entry("起動時の解像度(推奨)")};
  std::vector<Resolution> list;
  list.push_back(entry(s.detectWide ? "標準(4:3優先)/高速" : "標準"));
  int monitorAspect = modeAspect(s.monitorWidth, s.monitorHeight);
  if (s.detectWide && monitorAspect != 0) {
    list.push_back(entry("標準(16:10優先)/高速", 1));
    list.push_back(entry("標準(16:9優先)/高速", 2));
  }
  auto enlargements = [&](int width, int height) {
    list.push_back(entry("ワイド対策 - 最適化拡大/やや高速", 3, width, height));
    if (monitorAspect == 1) list.push_back(entry("ワイド対策 - 最適化拡大２/中速", 4, width, height));
  };
  if (s.screenWidth == 800 && s.screenHeight == 600 && s.monitorWidth >= 1024 && s.monitorHeight >= 768)
    enlargements(1024, 768);
  if (s.screenWidth == 1024 && s.screenHeight == 768 && s.monitorWidth >= 1280 && s.monitorHeight >= 1024)
    enlargements(1280, 1024);
  // The smallest mode that shows the game's screen, within the monitor and the reduction.
  int needWidth = std::min(s.screenWidth, s.monitorWidth), needHeight = std::min(s.screenHeight, s.monitorHeight);
  // A 1280x720 screen on a larger monitor needs only 1024x512 here, and 800x450 at reduction 2.
  if (s.reduced == 1) needWidth = std::min(needWidth, 1024), needHeight = std::min(needHeight, 512);
  if (s.reduced == 2) needWidth = std::min(needWidth, 800), needHeight = std::min(needHeight, 450);
  for (const DisplayMode& m : s.modes) {
    if (m.depth < 15 || m.width < needWidth || m.height < needHeight) continue;
    // Without wide detection, only modes of exactly the game's size are offered.
    if (!s.detectWide && (m.width != s.screenWidth || m.height != s.screenHeight)) continue;
    Resolution r{"", m.frequency, m.depth, modeAspect(m.width, m.height), m.width, m.height};
    // The aspect follows from the size, so it need not be compared. The entries above have depth 0
    // and never match a mode.
    bool listed = std::any_of(list.begin(), list.end(), [&](const Resolution& e) {
      return e.frequency == r.frequency && e.depth == r.depth && e.width == r.width && e.height == r.height;
    });
    if (listed) continue;
    char label[64];
    if (m.frequency) std::snprintf(label, sizeof label, "%dx%d %dBit %dHz", m.width, m.height, m.depth, m.frequency);
    else std::snprintf(label, sizeof label, "%dx%d %dBit", m.width, m.height, m.depth);
    r.label = label;
    list.push_back(r);
  }
  return list;
}

}  // namespace sorven::shell
