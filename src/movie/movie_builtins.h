#pragma once
// The movie built-ins (movie_*), over the run's movie player.

#include "movie/movie_player.h"
#include "vm/builtin.h"

namespace sorven::movie {

// `player` must outlive the registry's use.
void registerMovieBuiltins(vm::BuiltinRegistry& registry, MoviePlayer& player);
vm::BuiltinSection movieBuiltinSection();

}  // namespace sorven::movie
