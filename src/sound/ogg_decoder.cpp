// Ogg Vorbis through libogg and libvorbis's own decoding cycle: pages into the stream,
// packets out of it, synthesis, block-in and PCM-out, samples scaled to 16 bits.

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/little_endian.h"
#include "sound/decoder.h"

namespace sorven::sound {
namespace {

constexpr uint32_t kOggUnit = 70'560;
constexpr size_t kReadBlock = 4096;
// Pages a search may read without finding the next packet: a stream that holds none ends.
constexpr int kMaxEmptyReads = 64;

// floor(x × 32,767 + 0.5), clamped to 16 bits (a NaN gives the lowest value): truncation
// corrected downwards for negative values, branch-free so that the loop vectorises.
inline int16_t toSample(float x) {
  float scaled = std::max(-32768.0f, std::min(x * 32767.0f + 0.5f, 32767.0f));
  auto truncated = static_cast<int32_t>(scaled);
  return static_cast<int16_t>(truncated - static_cast<int32_t>(static_cast<float>(truncated) > scaled));
}

class OggDecoder final : public Decoder {
 public:
  explicit OggDecoder(Container file) : file_(std::move(file)) { begin(); }
  ~OggDecoder() override { close(); }
  OggDecoder(const OggDecoder&) = delete;
  OggDecoder& operator=(const OggDecoder&) = delete;

  // The three header packets; false when they are incomplete or not Vorbis.
  bool open() {
    ogg_packet packet;
    for (int headers = 0; headers < 3; ++headers) {
      if (!nextPacket(packet) || vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) return false;
    }
    if (info_.channels < 1 || info_.channels > 2 || info_.rate < 100 || info_.rate > 192'000) return false;
    if (vorbis_synthesis_init(&dsp_, &info_) != 0) return false;
    dspReady_ = true;
    vorbis_block_init(&dsp_, &block_);
    format_ = {static_cast<uint16_t>(info_.channels), static_cast<uint32_t>(info_.rate), 16};
    return true;
  }

  const PcmFormat& format() const override { return format_; }
  uint32_t outputUnit() const override { return kOggUnit; }

  bool fill(int units, std::vector<uint8_t>& out) override {
    size_t want = static_cast<size_t>(units) * kOggUnit;
    while (carry_.size() < want && !ended_) decodeMore();
    size_t take = std::min(want, carry_.size());
    out.insert(out.end(), carry_.begin(), carry_.begin() + static_cast<ptrdiff_t>(take));
    // What is left over is less than one PCM-out call: moving it costs little.
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<ptrdiff_t>(take));
    return !(ended_ && carry_.empty());
  }

  void rewind() override {
    close();
    begin();
    if (!open()) ended_ = true;
  }

 private:
  void begin() {
    ogg_sync_init(&sync_);
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
    ended_ = false;
    read_ = 0;
    carry_.clear();
  }

  void close() {
    if (dspReady_) {
      vorbis_block_clear(&block_);
      vorbis_dsp_clear(&dsp_);
    }
    if (streamReady_) ogg_stream_clear(&stream_);
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
    ogg_sync_clear(&sync_);
    dspReady_ = streamReady_ = false;
  }

  // Feeds the sync layer one block of the file; false at its end.
  bool readBlock() {
    std::vector<uint8_t> bytes = file_.read(read_, kReadBlock);
    if (bytes.empty()) return false;
    char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync_, static_cast<long>(bytes.size()));
    read_ += bytes.size();
    return true;
  }

  bool nextPacket(ogg_packet& packet) {
    for (int empty = 0; empty < kMaxEmptyReads;) {
      if (streamReady_) {
        int got = ogg_stream_packetout(&stream_, &packet);
        if (got == 1) return true;
        if (got < 0) continue;  // a gap: the next packet follows
      }
      ogg_page page;
      int paged = ogg_sync_pageout(&sync_, &page);
      if (paged == 1) {
        if (!streamReady_) {
          ogg_stream_init(&stream_, ogg_page_serialno(&page));
          streamReady_ = true;
        }
        if (ogg_page_serialno(&page) == stream_.serialno) ogg_stream_pagein(&stream_, &page);
        continue;
      }
      if (!readBlock()) return false;
      if (paged == 0) ++empty;
    }
    return false;
  }

  void decodeMore() {
    ogg_packet packet;
    if (!nextPacket(packet)) {
      ended_ = true;
      return;
    }
    if (vorbis_synthesis(&block_, &packet) == 0) vorbis_synthesis_blockin(&dsp_, &block_);
    float** pcm = nullptr;
    const int channels = info_.channels;
    int limit = static_cast<int>(kReadBlock) / channels;
    for (int frames; (frames = vorbis_synthesis_pcmout(&dsp_, &pcm)) > 0;) {
      frames = std::min(frames, limit);
      samples_.resize(static_cast<size_t>(frames) * channels);
      for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) samples_[static_cast<size_t>(i) * channels + c] = toSample(pcm[c][i]);
      // Little-endian 16-bit PCM is the host's own layout.
      static_assert(std::endian::native == std::endian::little);
      size_t start = carry_.size();
      carry_.resize(start + samples_.size() * 2);
      std::memcpy(carry_.data() + start, samples_.data(), samples_.size() * 2);
      vorbis_synthesis_read(&dsp_, frames);
    }
  }

  Container file_;
  ogg_sync_state sync_;
  ogg_stream_state stream_;
  vorbis_info info_;
  vorbis_comment comment_;
  vorbis_dsp_state dsp_;
  vorbis_block block_;
  bool streamReady_ = false, dspReady_ = false, ended_ = false;
  uint64_t read_ = 0;
  PcmFormat format_;
  std::vector<uint8_t> carry_;
  std::vector<int16_t> samples_;  // one PCM-out call, interleaved
};

}  // namespace

std::unique_ptr<Decoder> openOgg(Container file) {
  auto decoder = std::make_unique<OggDecoder>(std::move(file));
  if (!decoder->open()) return nullptr;
  return decoder;
}

}  // namespace sorven::sound
