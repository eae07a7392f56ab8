#pragma once
// What a run played, as a 16-bit PCM WAV file (--dump-audio). Frames go to a temporary file
// beside the target; finish() writes the sizes into the header and renames it into place.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace sorven::sound {

class WavWriter {
 public:
  WavWriter(std::filesystem::path target, uint32_t rate, uint16_t channels);
  ~WavWriter();
  bool ok() const { return file_ != nullptr && !failed_; }
  void append(const int16_t* frames, size_t count);
  // False when the file could not be written.
  bool finish();

 private:
  std::filesystem::path target_, temporary_;
  uint32_t rate_;
  uint16_t channels_;
  std::FILE* file_ = nullptr;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

}  // namespace sorven::sound
