#pragma once
// Where a movie a script names is found: the name as given, else "movie\<name>", as loose
// files of the game folder (letter case aside); else through the file access layer, so that
// a movie packed into an archive plays as well. Names stay inside the game folder.

#include <memory>
#include <string_view>

#include "storage/file_access.h"
#include "storage/resource_stream.h"

namespace sorven::movie {

std::unique_ptr<storage::ResourceStream> openMovie(const storage::FileAccess& files, std::string_view name);

}  // namespace sorven::movie
