// Opens the input as a movie and plays it through: frames picked by time, a seek back to the
// start, each frame converted into a page that is walked whole so that a wrong size shows up
// under ASan. The input is read through a memory stream, as the decoder reads any resource.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "movie/movie_decoder.h"

using namespace sorven;

namespace {

unsigned touch(const graphics::Page& page) {
  unsigned sum = 0;
  for (int32_t y = 0; y < page.height; ++y) sum += page.row(y)[page.stride - 1] + page.row(y)[0];
  return sum;
}

std::unique_ptr<storage::ResourceStream> streamOver(const uint8_t* data, size_t size) {
  if (size == 0) return nullptr;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return nullptr;
  return std::make_unique<storage::ResourceStream>(file, 0, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto stream = streamOver(data, size);
  if (!stream) return 0;
  std::string error;
  auto decoder = movie::MovieDecoder::open(std::move(stream), error);
  if (!decoder) return 0;
  // A picture the size of a screen at most: larger ones are decoded but not converted.
  bool convert = decoder->width() <= 1280 && decoder->height() <= 1024;
  auto page = graphics::makePage(convert ? decoder->width() : 1, convert ? decoder->height() : 1, 32);
  size_t samples = 0;
  decoder->setAudioSink([&](std::span<const int16_t> pcm) { samples += pcm.size(); });
  volatile unsigned sink = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int64_t ms = 0; ms < 10'000 && !decoder->videoEnded(); ms += 40) {
      decoder->advanceTo(ms);
      if (convert && decoder->copyFrameTo(*page)) sink = sink + touch(*page);
    }
    decoder->seek(0);
  }
  sink = sink + static_cast<unsigned>(samples);
  return 0;
}
