#pragma once
// Names on disk found regardless of letter case, as on the engine's home platform: games
// copied from Windows or discs hold "UPDATE.ARC", "Data/", "SaveData/" and the like.

#include <filesystem>

namespace sorven {

// `relative` below `folder` (the current folder when empty), each part matched against what
// exists: the exact name first, else the first name of the listing, in byte order, that
// differs only in ASCII letter case. Parts that match nothing are kept as given, so the result
// also names files yet to be written.
std::filesystem::path findFolded(const std::filesystem::path& folder, const std::filesystem::path& relative);

}  // namespace sorven
