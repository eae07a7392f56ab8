#pragma once
// A sound file as a stream reads it: its PCM format, its fill unit and the next units of
// decoded data. Files are read where they lie (a loose file or an archive member); every fill
// reopens the container, so no file stays open between fills.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "sound/mixer.h"

namespace sorven::storage {
class FileAccess;
}

namespace sorven::sound {

// Where a file's bytes are: the container on disk and the member's span in it.
struct Container {
  std::filesystem::path path;
  uint64_t offset = 0;
  uint64_t size = 0;
  // Up to `bytes` bytes from `position` of the member; fewer at its end or on a read error.
  std::vector<uint8_t> read(uint64_t position, size_t bytes) const;
};

class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual const PcmFormat& format() const = 0;
  // Bytes one fill unit produces.
  virtual uint32_t outputUnit() const = 0;
  // Up to `units` fill units of data, appended to `out`; false when the file's data has ended
  // (what came before the end is still appended).
  virtual bool fill(int units, std::vector<uint8_t>& out) = 0;
  // Back to the first sample.
  virtual void rewind() = 0;
};

// WAV (PCM or Microsoft ADPCM) first, then Ogg Vorbis; nullptr when it is neither, or the
// name is not found.
std::unique_ptr<Decoder> openSoundFile(const storage::FileAccess& files, std::string_view name);

std::unique_ptr<Decoder> openWav(Container container);
std::unique_ptr<Decoder> openOgg(Container container);

}  // namespace sorven::sound
