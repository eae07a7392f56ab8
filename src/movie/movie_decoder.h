#pragma once
// One movie file decoded with FFmpeg, read through a resource stream (a loose file or an
// archive member alike: the demuxer reads the stream itself, nothing is copied out first).
// The caller names the time it wants shown; the decoder runs forward to the frame on screen
// at that time, and hands the audio it meets on the way to the audio sink as PCM.
//
// A stream that stops being valid (cut short, or data the decoder rejects) ends there: the
// last good frame stays the current one and endMs() becomes the end of that frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "graphics/page.h"
#include "storage/resource_stream.h"

namespace sorven::movie {

// Movie audio as the mixer takes it: signed 16-bit, interleaved stereo.
inline constexpr int kAudioRate = 44100;
inline constexpr int kAudioChannels = 2;
using AudioSink = std::function<void(std::span<const int16_t> interleaved)>;

class MovieDecoder {
 public:
  // Nothing, with what went wrong in `error` (English), when FFmpeg finds no video in it.
  static std::unique_ptr<MovieDecoder> open(std::unique_ptr<storage::ResourceStream> input, std::string& error);
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  int32_t width() const;
  int32_t height() const;
  bool hasAudio() const;
  // Where the movie ends, in ms from its start: the container's length until the video ends,
  // then the end of its last frame. -1 while neither is known.
  int64_t endMs() const;
  // The video has no frame beyond the current one.
  bool videoEnded() const;

  // Decodes forward to the frame shown at `ms`; the current frame stays when none is newer.
  void advanceTo(int64_t ms);
  // Start time of the current frame, -1 before the first.
  int64_t frameMs() const;
  // Goes back (or forward) so that the next advanceTo starts at or before `ms`.
  bool seek(int64_t ms);
  // The current frame scaled into a 32-bit page (B, G, R, 0); false without one.
  bool copyFrameTo(graphics::Page& page);

  // Audio met while decoding goes here; without a sink audio packets are skipped.
  void setAudioSink(AudioSink sink);

 private:
  struct State;
  explicit MovieDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace sorven::movie
