// WAV files: a RIFF header, then chunks; "fmt " describes the data, "data" holds it. PCM is
// copied as it is; Microsoft ADPCM is decoded to 16-bit PCM of the same channels and rate.

#include <algorithm>
#include <array>

#include "common/little_endian.h"
#include "sound/adpcm.h"
#include "sound/decoder.h"

namespace sorven::sound {
namespace {

constexpr uint32_t kPcmUnit = 70'560;
constexpr uint32_t kAdpcmReadUnit = 17'640;
constexpr uint16_t kTagPcm = 1, kTagAdpcm = 2;

// What a sound card plays; anything else is a damaged or hostile header.
bool playable(uint16_t channels, uint32_t rate) { return channels >= 1 && channels <= 2 && rate >= 100 && rate <= 192'000; }

struct WavLayout {
  std::vector<uint8_t> fmt;
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
};

// The chunks after the 12-byte RIFF header, up to the first "data" after a "fmt ". A chunk
// that claims more than the file holds ends where the file does.
std::optional<WavLayout> readLayout(const Container& file) {
  WavLayout layout;
  uint64_t at = 12;
  while (at + 8 <= file.size) {
    std::vector<uint8_t> header = file.read(at, 8);
    if (header.size() < 8) return std::nullopt;
    uint64_t size = loadLe32(header, 4);
    uint64_t body = at + 8;
    uint64_t available = std::min(size, file.size - body);
    if (std::equal(header.begin(), header.begin() + 4, "fmt ")) {
      layout.fmt = file.read(body, static_cast<size_t>(std::min<uint64_t>(available, 4096)));
    } else if (std::equal(header.begin(), header.begin() + 4, "data") && !layout.fmt.empty()) {
      layout.dataOffset = body;
      layout.dataSize = available;
      return layout;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

class PcmWav final : public Decoder {
 public:
  PcmWav(Container file, PcmFormat format, uint64_t dataOffset, uint64_t dataSize)
      : file_(std::move(file)), format_(format), dataOffset_(dataOffset) {
    dataSize_ = dataSize - dataSize % format.blockAlign();
    unit_ = kPcmUnit - kPcmUnit % format.blockAlign();
  }
  const PcmFormat& format() const override { return format_; }
  uint32_t outputUnit() const override { return unit_; }
  bool fill(int units, std::vector<uint8_t>& out) override {
    uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(units) * unit_, dataSize_ - read_);
    std::vector<uint8_t> bytes = file_.read(dataOffset_ + read_, static_cast<size_t>(want));
    bytes.resize(bytes.size() - bytes.size() % format_.blockAlign());
    read_ += bytes.size();
    out.insert(out.end(), bytes.begin(), bytes.end());
    // A short read is a damaged file: its data ends there.
    return bytes.size() == want && read_ < dataSize_;
  }
  void rewind() override { read_ = 0; }

 private:
  Container file_;
  PcmFormat format_;
  uint64_t dataOffset_, dataSize_;
  uint32_t unit_;
  uint64_t read_ = 0;
};

class AdpcmWav final : public Decoder {
 public:
  AdpcmWav(Container file, AdpcmFormat adpcm, uint64_t dataOffset, uint64_t dataSize)
      : file_(std::move(file)), adpcm_(std::move(adpcm)), dataOffset_(dataOffset) {
    format_ = {adpcm_.channels, adpcm_.rate, 16};
    dataSize_ = dataSize - dataSize % adpcm_.blockAlign;
    readUnit_ = kAdpcmReadUnit - kAdpcmReadUnit % adpcm_.blockAlign;
  }
  const PcmFormat& format() const override { return format_; }
  uint32_t outputUnit() const override { return readUnit_ * 4; }
  bool fill(int units, std::vector<uint8_t>& out) override {
    uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(units) * readUnit_, dataSize_ - read_);
    std::vector<uint8_t> bytes = file_.read(dataOffset_ + read_, static_cast<size_t>(want));
    read_ += bytes.size();
    size_t start = out.size();
    bool valid = true;
    for (size_t at = 0; at < bytes.size(); at += adpcm_.blockAlign) {
      size_t length = std::min<size_t>(adpcm_.blockAlign, bytes.size() - at);
      valid = decodeAdpcmBlock(adpcm_, std::span(bytes).subspan(at, length), out) && valid;
    }
    // A block that names no coefficient pair silences its whole unit.
    if (!valid) std::fill(out.begin() + static_cast<ptrdiff_t>(start), out.end(), uint8_t{0});
    return bytes.size() == want && read_ < dataSize_;
  }
  void rewind() override { read_ = 0; }

 private:
  Container file_;
  AdpcmFormat adpcm_;
  PcmFormat format_;
  uint64_t dataOffset_, dataSize_;
  uint32_t readUnit_;
  uint64_t read_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> openWav(Container file) {
  std::vector<uint8_t> riff = file.read(0, 12);
  if (riff.size() < 12 || !std::equal(riff.begin(), riff.begin() + 4, "RIFF")) return nullptr;
  std::optional<WavLayout> layout = readLayout(file);
  if (!layout || layout->fmt.size() < 16) return nullptr;
  const std::vector<uint8_t>& fmt = layout->fmt;
  uint16_t tag = loadLe16(fmt, 0), channels = loadLe16(fmt, 2), bits = loadLe16(fmt, 14);
  uint32_t rate = loadLe32(fmt, 4);
  if (!playable(channels, rate)) return nullptr;
  if (tag == kTagPcm && (bits == 8 || bits == 16))
    return std::make_unique<PcmWav>(file, PcmFormat{channels, rate, bits}, layout->dataOffset, layout->dataSize);
  if (tag == kTagAdpcm) {
    std::optional<AdpcmFormat> adpcm = parseAdpcmFormat(fmt);
    if (adpcm) return std::make_unique<AdpcmWav>(file, *adpcm, layout->dataOffset, layout->dataSize);
  }
  return nullptr;
}

}  // namespace sorven::sound
