/*
 * Picks the movie method from the stored setting and the configured order. The two free functions
 * only compute; method() reads and writes the settings around them.
 */
#include "movie/movie_method.h"

namespace sorven::movie {
namespace {

constexpr int32_t kNeverStored = 3;

}  // namespace

int32_t methodAfterCrash(std::optional<int32_t> stored, bool mciFirst) {
  // With mciFirst a stored 1 steps to 2 and a stored 2 to 0; without it 2 steps to 1 and 1 to 0.
  int32_t method = stored.value_or(kNeverStored);
  int32_t first = mciFirst ? kMethodMci : kMethodDirectShow;
  int32_t second = mciFirst ? kMethodDirectShow : kMethodMci;
  if (method == kNeverStored) return first;
  if (method == first) return second;
  return kMoviesOff;
}

int32_t methodInUse(std::optional<int32_t> stored, bool mciFirst) {
  if (!stored || *stored == kNeverStored) return mciFirst ? kMethodMci : kMethodDirectShow;
  return *stored;
}

int32_t MethodSetup::method() {
  if (!checked_) {
    // Marked before the guard is read, so a guard that playWindow sets later in this run is not
    // taken for a crash.
    checked_ = true;
    if (settings_.guardSet()) {
      settings_.storeMethod(methodAfterCrash(settings_.storedMethod(), mciFirst_));
      // playWindow starts nothing while the guard is set.
      settings_.setGuard(false);
    }
  }
  return methodInUse(settings_.storedMethod(), mciFirst_);
}

}  // namespace sorven::movie
