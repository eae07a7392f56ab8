#pragma once
// How window movies are played, as the player chose in the menu: off, the MCI method or the
// DirectShow method (both decode with FFmpeg here; they differ in what the scripts may ask
// of them). A crash guard is set while a window movie starts; a run that finds it still set
// knows the last start crashed the process and steps the method down a fallback order.

#include <cstdint>
#include <optional>

namespace sorven::movie {

enum MovieMethod : int32_t { kMoviesOff = 0, kMethodMci = 1, kMethodDirectShow = 2 };

// The player's stored values (MoviePlayMethod, AbnormalMovieTerminateFlg).
class MovieSettings {
 public:
  virtual ~MovieSettings() = default;
  // Nothing when the method was never stored.
  virtual std::optional<int32_t> storedMethod() const = 0;
  virtual void storeMethod(int32_t method) = 0;
  virtual bool guardSet() const = 0;
  // Written through to disk at once: the process may die right after.
  virtual void setGuard(bool set) = 0;
};

// `mciFirst` is the setting MOVIEMETHOD non-zero. A stored 3 counts as never stored.
int32_t methodAfterCrash(std::optional<int32_t> stored, bool mciFirst);
int32_t methodInUse(std::optional<int32_t> stored, bool mciFirst);

// The method set-up every movie built-in runs first: the first one of the process applies the
// crash guard's fallback.
class MethodSetup {
 public:
  MethodSetup(MovieSettings& settings, bool mciFirst) : settings_(settings), mciFirst_(mciFirst) {}
  int32_t method();

 private:
  MovieSettings& settings_;
  bool mciFirst_;
  bool checked_ = false;
};

}  // namespace sorven::movie
