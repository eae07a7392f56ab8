// Reads the input as one sound file (WAV or Ogg, chosen at build time) through the decoder a
// stream uses, unit by unit to the end of its data, then once more after a rewind, as a loop
// does. The readers work on files by path, so the input is written to one first.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sound/decoder.h"

using namespace sorven::sound;

namespace {

const std::string& inputPath() {
  static const std::string path = "/tmp/sorven_fuzz_sound_" + std::to_string(::getpid());
  return path;
}

void readToTheEnd(Decoder& decoder) {
  std::vector<uint8_t> out;
  // A unit per call, as streams fill; a file that never ends would show up as a timeout.
  while (decoder.fill(1, out)) out.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(inputPath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  Container container{inputPath(), 0, size};
#if defined(FUZZ_FORMAT_wav)
  std::unique_ptr<Decoder> decoder = openWav(container);
#else
  std::unique_ptr<Decoder> decoder = openOgg(container);
#endif
  if (decoder) {
    readToTheEnd(*decoder);
    decoder->rewind();
    readToTheEnd(*decoder);
  }
  return 0;
}
