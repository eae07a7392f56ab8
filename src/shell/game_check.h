#pragma once
// sorven --check GAMEDIR: what a game folder holds and whether the runtime can start it, told
// without a display and without running anything of the game.

#include <cstdio>
#include <filesystem>

namespace sorven::shell {

// Writes the report to `out`; 0 when the game can start, 1 otherwise.
int checkGame(const std::filesystem::path& gameFolder, const std::filesystem::path& executableFolder, std::FILE* out);

}  // namespace sorven::shell
