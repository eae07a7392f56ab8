#pragma once
// The Japanese font families installed, as the font dialog offers them.

#include <string>
#include <vector>

namespace sorven::text {

// Shift-JIS family names of the outline fonts that cover Japanese, sorted and each once:
// without vertical faces ("@..."), "メイリオ", the `excluded` names and, when `fixedPitchOnly`,
// faces that are not fixed-pitch.
std::vector<std::string> japaneseFamilies(bool fixedPitchOnly, const std::vector<std::string>& excluded);

}  // namespace sorven::text
