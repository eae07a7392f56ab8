/*
 * Streams 16-bit samples into a WAV file whose length is unknown until the end. The constructor
 * writes a header with zero sizes, append() adds samples and counts their bytes, and finish()
 * overwrites the header with that count. A failed write sets a flag that stays set, so finish()
 * won't rename the file into place after one.
 */
#include "sound/wav_writer.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "common/little_endian.h"

namespace sorven::sound {
namespace {

std::vector<uint8_t> header(uint32_t rate, uint16_t channels, uint32_t dataBytes) {
  std::vector<uint8_t> h;
  auto text = [&h](const char* four) { h.insert(h.end(), four, four + 4); };
  text("RIFF");
  // The RIFF size leaves out its own 8-byte chunk header: 44 − 8 = 36, plus the samples.
  appendLe32(h, 36 + dataBytes);
  text("WAVE");
  text("fmt ");
  appendLe32(h, 16);
  appendLe16(h, 1);
  appendLe16(h, channels);
  appendLe32(h, rate);
  appendLe32(h, rate * channels * 2u);
  appendLe16(h, channels * 2u);
  appendLe16(h, 16);
  text("data");
  appendLe32(h, dataBytes);
  return h;
}

}  // namespace

WavWriter::WavWriter(std::filesystem::path target, uint32_t rate, uint16_t channels)
    : target_(std::move(target)), rate_(rate), channels_(channels) {
  temporary_ = target_;
  temporary_ += ".part";
  file_ = std::fopen(temporary_.c_str(), "wb");
  if (file_ && std::fwrite(header(rate, channels, 0).data(), 1, 44, file_) != 44) failed_ = true;
}

WavWriter::~WavWriter() {
  // Still set only when finish() has not run, so an abandoned dump leaves no partial file behind.
  if (file_) {
    std::fclose(file_);
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

void WavWriter::append(const int16_t* frames, size_t count) {
  if (!file_ || count == 0) return;
  std::vector<uint8_t> bytes;
  bytes.reserve(count * channels_ * 2);
  for (size_t i = 0; i < count * channels_; ++i) appendLe16(bytes, static_cast<uint16_t>(frames[i]));
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  dataBytes_ += bytes.size();
}

bool WavWriter::finish() {
  if (!file_) return false;
  // A WAV file counts its bytes in 32 bits; a longer run keeps its first 4 GB.
  auto bytes = static_cast<uint32_t>(std::min<uint64_t>(dataBytes_, 0xFFFF'FFFFu - 36));
  bool written = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
                 std::fwrite(header(rate_, channels_, bytes).data(), 1, 44, file_) == 44;
  // fclose flushes buffered samples and can fail, so its result counts; it stands first so that
  // the file is closed even after an earlier failure.
  written = std::fclose(file_) == 0 && written;
  file_ = nullptr;
  std::error_code error;
  if (written) std::filesystem::rename(temporary_, target_, error);
  if (!written || error) std::filesystem::remove(temporary_, error);
  return written && !error;
}

}  // namespace sorven::sound
