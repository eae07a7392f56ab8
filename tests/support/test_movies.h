#pragma once
// Movies made by the ffmpeg tool for the tests: two seconds of 25 frames a second, 64 x 48,
// with a 440 Hz tone. Each frame carries its number: the top half is red 5 * n, green 0,
// blue 200; the bottom half is red 5 * n, green 200, blue 0 (so a picture upside down shows).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace sorven::testing {

struct MovieKind {
  const char* name;       // what the test reports
  const char* file;       // the file name the movie gets, with the container's extension
  const char* arguments;  // ffmpeg's codec and container options
};

// The containers and codecs games ship, and a modern one.
inline const std::vector<MovieKind>& movieKinds() {
  static const std::vector<MovieKind> kinds = {
      {"Mpeg1", "op.mpg", "-c:v mpeg1video -q:v 2 -c:a mp2 -f mpeg"},
      {"Mpeg2", "op.vob", "-c:v mpeg2video -q:v 2 -c:a mp2 -f vob"},
      {"Wmv", "op.wmv", "-c:v wmv2 -q:v 2 -c:a wmav2"},
      {"AviMjpeg", "op.avi", "-c:v mjpeg -q:v 2 -c:a pcm_s16le"},
      {"AviCinepak", "op.avi", "-c:v cinepak -c:a pcm_s16le"},
      {"H264Mp4", "op.mp4", "-c:v libx264 -preset ultrafast -crf 8 -pix_fmt yuv420p -c:a aac"},
  };
  return kinds;
}

inline constexpr int kMovieWidth = 64, kMovieHeight = 48, kMovieFrames = 50, kMovieFrameMs = 40;
inline constexpr int kMovieToneHz = 440;

inline bool haveFfmpegTool() { return std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0; }

// Skips the calling test when the ffmpeg tool is missing (tools/setup/install-deps.sh installs it).
#define SORVEN_REQUIRE_FFMPEG()                                                                        \
  do {                                                                                               \
    if (!::sorven::testing::haveFfmpegTool())                                                        \
      GTEST_SKIP() << "the ffmpeg tool is not installed (tools/setup/install-deps.sh installs it)"; \
  } while (0)

// Writes the test movie of `kind` to `file`; false when ffmpeg fails.
inline bool makeTestMovie(const std::filesystem::path& file, const MovieKind& kind, double seconds = 2.0) {
  std::string video = "color=c=black:s=64x48:r=25:d=" + std::to_string(seconds) +
                      ",format=rgb24,geq=r='5*N':g='if(lt(Y,24),0,200)':b='if(lt(Y,24),200,0)'";
  std::string audio = "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds);
  std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"" + video + "\" -f lavfi -i \"" +
                        audio + "\" " + kind.arguments + " '" + file.string() + "' </dev/null";
  return std::system(command.c_str()) == 0;
}

// The frame number a 32-bit pixel (B, G, R, X) of a test movie shows: its red level over 5.
inline int movieFrameOf(const uint8_t* bgrx) { return (bgrx[2] + 2) / 5; }

}  // namespace sorven::testing
