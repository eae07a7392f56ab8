#include "movie/movie_decoder.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace sorven::movie {
namespace {

constexpr int kIoBufferSize = 64 * 1024;
// Sound is decoded this far ahead of the picture, reading at most this many video packets
// ahead to find it.
constexpr int64_t kSoundLeadMs = 200;
constexpr size_t kMaxPendingVideo = 512;
constexpr AVRational kMs{1, 1000};

struct FormatCloser {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct IoCloser {
  void operator()(AVIOContext* io) const {
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleCloser {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct ResampleCloser {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

// The resource stream seen as FFmpeg's input: reads stop at the member's end, since an archive
// member's stream runs on into the members after it.
struct Input {
  std::unique_ptr<storage::ResourceStream> stream;

  static int read(void* opaque, uint8_t* buffer, int size) {
    auto& in = *static_cast<Input*>(opaque);
    uint64_t left = in.stream->size() - std::min(in.stream->tell(), in.stream->size());
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(left, static_cast<uint64_t>(size)));
    size_t got = wanted == 0 ? 0 : in.stream->read(buffer, wanted);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }
  static int64_t seek(void* opaque, int64_t offset, int whence) {
    auto& in = *static_cast<Input*>(opaque);
    int64_t size = static_cast<int64_t>(in.stream->size());
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return size;
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = static_cast<int64_t>(in.stream->tell()); break;
      case SEEK_END: base = size; break;
      default: return -1;
    }
    int64_t target = base + offset;
    if (target < 0 || target > size || !in.stream->seek(static_cast<uint64_t>(target))) return -1;
    return target;
  }
};

std::unique_ptr<AVCodecContext, CodecCloser> openCodec(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  std::unique_ptr<AVCodecContext, CodecCloser> context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
  context->pkt_timebase = stream->time_base;
  context->thread_count = 1;  // one core: the frame is wanted now, not a few frames later
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

}  // namespace

struct MovieDecoder::State {
  Input input;
  std::unique_ptr<AVIOContext, IoCloser> io;
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  std::unique_ptr<AVCodecContext, CodecCloser> video, audio;
  int videoIndex = -1, audioIndex = -1;
  std::unique_ptr<AVPacket, PacketCloser> packet{av_packet_alloc()};
  std::unique_ptr<AVFrame, FrameCloser> shown{av_frame_alloc()}, ahead{av_frame_alloc()}, sound{av_frame_alloc()};
  std::unique_ptr<SwsContext, ScaleCloser> scaler;
  std::unique_ptr<SwrContext, ResampleCloser> resampler;
  int resampledFormat = -1, resampledRate = 0;
  AVChannelLayout resampledLayout{};
  std::vector<int16_t> pcm;
  AudioSink sink;

  int64_t startPts = 0;  // the video stream's first timestamp: ms count from there
  int64_t audioFromMs = 0;  // sound before this is dropped (after a seek)
  int64_t frameLengthMs = 40;
  int64_t containerEndMs = -1;
  int64_t shownMs = -1, aheadMs = -1;
  bool hasAhead = false;
  std::deque<std::unique_ptr<AVPacket, PacketCloser>> pendingVideo;
  int64_t audioReachedMs = -1;  // the end of the sound decoded so far
  bool demuxDone = false;       // the file has no more packets (or stopped being valid)
  bool videoFlushed = false;    // the video decoder was told to drain
  bool videoDone = false;       // the video decoder has nothing more

  ~State() { av_channel_layout_uninit(&resampledLayout); }

  AVStream* videoStream() const { return format->streams[videoIndex]; }

  // Repositions the demuxer and empties the decoders; no frame is current afterwards.
  bool restart(int64_t timestamp, int flags) {
    if (av_seek_frame(format.get(), flags & AVSEEK_FLAG_BYTE ? -1 : videoIndex, timestamp, flags) < 0) return false;
    avcodec_flush_buffers(video.get());
    if (audio) avcodec_flush_buffers(audio.get());
    if (resampler) swr_init(resampler.get());
    av_frame_unref(shown.get());
    av_frame_unref(ahead.get());
    shownMs = aheadMs = audioReachedMs = -1;
    pendingVideo.clear();
    hasAhead = demuxDone = videoFlushed = videoDone = false;
    return true;
  }

  int64_t msOf(const AVFrame& frame, int64_t previousMs) const {
    int64_t pts = frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return previousMs < 0 ? 0 : previousMs + frameLengthMs;
    return av_rescale_q(pts - startPts, videoStream()->time_base, kMs);
  }

  // Reads one packet: sound is decoded at once, video waits in `pendingVideo` for its decoder.
  // False once the file has no more.
  bool readPacket() {
    if (demuxDone) return false;
    if (av_read_frame(format.get(), packet.get()) < 0) {
      demuxDone = true;
      if (audio && sink) decodeAudio(nullptr);
      return false;
    }
    if (packet->stream_index == videoIndex) {
      pendingVideo.emplace_back(av_packet_alloc());
      av_packet_move_ref(pendingVideo.back().get(), packet.get());
    } else if (packet->stream_index == audioIndex && audio && sink) {
      decodeAudio(packet.get());
    }
    av_packet_unref(packet.get());
    return true;
  }

  // One more packet to the video decoder, or at the end the drain.
  void feedVideo() {
    while (pendingVideo.empty() && readPacket()) {
    }
    if (pendingVideo.empty()) return endVideoInput();
    std::unique_ptr<AVPacket, PacketCloser> next = std::move(pendingVideo.front());
    pendingVideo.pop_front();
    if (avcodec_send_packet(video.get(), next.get()) < 0) {
      demuxDone = true;  // damaged: the stream ends here
      pendingVideo.clear();
      endVideoInput();
    }
  }

  void endVideoInput() {
    videoFlushed = true;
    avcodec_send_packet(video.get(), nullptr);
  }

  // Containers may carry the sound well after the pictures it goes with: packets are read
  // ahead, the video ones kept, until the sound reaches a little past `ms`.
  void readSoundTo(int64_t ms) {
    if (!audio || !sink) return;
    while (audioReachedMs < ms + kSoundLeadMs && pendingVideo.size() < kMaxPendingVideo && readPacket()) {
    }
  }

  // The next frame in presentation order into `frame`; false when the video has ended.
  bool nextFrame(AVFrame& frame) {
    if (videoDone) return false;
    for (;;) {
      int result = avcodec_receive_frame(video.get(), &frame);
      if (result == 0) return true;
      if (result == AVERROR(EAGAIN) && !videoFlushed) {
        feedVideo();
        continue;
      }
      videoDone = true;
      return false;
    }
  }

  void decodeAudio(const AVPacket* input) {
    if (avcodec_send_packet(audio.get(), input) < 0) return;
    while (audio && avcodec_receive_frame(audio.get(), sound.get()) == 0) {
      if (sound->nb_samples <= 0 || !sound->extended_data) continue;
      audioReachedMs = std::max(audioReachedMs, audioEndMs(*sound));
      if (beforeAudioStart(*sound)) continue;
      if (!fitsResampler(*sound) && !makeResampler(*sound)) return;
      int capacity = swr_get_out_samples(resampler.get(), sound->nb_samples);
      if (capacity <= 0) continue;
      pcm.resize(static_cast<size_t>(capacity) * kAudioChannels);
      uint8_t* out = reinterpret_cast<uint8_t*>(pcm.data());
      int made = swr_convert(resampler.get(), &out, capacity, const_cast<const uint8_t**>(sound->extended_data),
                             sound->nb_samples);
      if (made > 0) sink(std::span<const int16_t>(pcm.data(), static_cast<size_t>(made) * kAudioChannels));
      av_frame_unref(sound.get());
    }
  }

  // After a seek the sound starts where the picture does: a program stream plays again from its
  // start up to there, and that sound is not to be heard.
  bool beforeAudioStart(const AVFrame& frame) const {
    return audioFromMs > 0 && frame.best_effort_timestamp != AV_NOPTS_VALUE && audioEndMs(frame) <= audioFromMs;
  }
  // Where a sound frame ends on the movie's time line.
  int64_t audioEndMs(const AVFrame& frame) const {
    int64_t length = frame.sample_rate > 0 ? int64_t{frame.nb_samples} * 1000 / frame.sample_rate : 0;
    if (frame.best_effort_timestamp == AV_NOPTS_VALUE) return audioReachedMs + length;
    return av_rescale_q(frame.best_effort_timestamp, format->streams[audioIndex]->time_base, kMs) -
           av_rescale_q(startPts, videoStream()->time_base, kMs) + length;
  }

  // A stream may change its sample format, rate or channels from one frame to the next: the
  // converter is made again for what the frame holds.
  bool fitsResampler(const AVFrame& frame) const {
    return resampler && frame.format == resampledFormat && frame.sample_rate == resampledRate &&
           av_channel_layout_compare(&frame.ch_layout, &resampledLayout) == 0;
  }

  bool makeResampler(AVFrame& frame) {
    resampler.reset();
    av_channel_layout_uninit(&resampledLayout);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* made = nullptr;
    bool ok = frame.sample_rate > 0 && av_channel_layout_check(&frame.ch_layout) &&
              swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &frame.ch_layout,
                                  static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) >= 0;
    resampler.reset(made);
    if (!ok || swr_init(made) < 0 || av_channel_layout_copy(&resampledLayout, &frame.ch_layout) < 0) {
      resampler.reset();
      audio.reset();  // audio it cannot convert is left out; the picture goes on
      return false;
    }
    resampledFormat = frame.format;
    resampledRate = frame.sample_rate;
    return true;
  }
};

std::unique_ptr<MovieDecoder> MovieDecoder::open(std::unique_ptr<storage::ResourceStream> input, std::string& error) {
  // Damaged streams make FFmpeg talk on standard error; the player learns what matters from
  // the results.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  auto s = std::make_unique<State>();
  s->input.stream = std::move(input);
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) throw std::bad_alloc();
  s->io.reset(avio_alloc_context(buffer, kIoBufferSize, 0, &s->input, &Input::read, nullptr, &Input::seek));
  if (!s->io) {
    av_free(buffer);
    throw std::bad_alloc();
  }
  AVFormatContext* format = avformat_alloc_context();
  if (!format) throw std::bad_alloc();
  format->pb = s->io.get();
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) {  // frees the context on failure
    error = "not a movie FFmpeg can read";
    return nullptr;
  }
  s->format.reset(format);
  if (avformat_find_stream_info(format, nullptr) < 0) {
    error = "no stream information";
    return nullptr;
  }
  s->videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s->videoIndex < 0 || !(s->video = openCodec(format->streams[s->videoIndex]))) {
    error = "no video stream FFmpeg can decode";
    return nullptr;
  }
  if (s->video->width <= 0 || s->video->height <= 0) {
    error = "the video has no picture size";
    return nullptr;
  }
  s->audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, s->videoIndex, nullptr, 0);
  if (s->audioIndex >= 0) s->audio = openCodec(format->streams[s->audioIndex]);

  AVStream* stream = s->videoStream();
  if (stream->start_time != AV_NOPTS_VALUE) s->startPts = stream->start_time;
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) s->frameLengthMs = std::max<int64_t>(1, av_rescale(1000, rate.den, rate.num));
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    s->containerEndMs = av_rescale(format->duration, 1000, AV_TIME_BASE);
  else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    s->containerEndMs = av_rescale_q(stream->duration, stream->time_base, kMs);
  return std::unique_ptr<MovieDecoder>(new MovieDecoder(std::move(s)));
}

MovieDecoder::MovieDecoder(std::unique_ptr<State> state) : s_(std::move(state)) {}
MovieDecoder::~MovieDecoder() = default;

int32_t MovieDecoder::width() const { return s_->video->width; }
int32_t MovieDecoder::height() const { return s_->video->height; }
bool MovieDecoder::hasAudio() const { return s_->audio != nullptr; }
bool MovieDecoder::videoEnded() const { return s_->videoDone && !s_->hasAhead; }
int64_t MovieDecoder::frameMs() const { return s_->shownMs; }

int64_t MovieDecoder::endMs() const {
  if (videoEnded()) return s_->shownMs < 0 ? 0 : s_->shownMs + s_->frameLengthMs;
  return s_->containerEndMs;
}

void MovieDecoder::advanceTo(int64_t ms) {
  State& s = *s_;
  s.readSoundTo(ms);
  if (s.shownMs < 0) {
    if (!s.nextFrame(*s.shown)) return;
    s.shownMs = std::max<int64_t>(0, s.msOf(*s.shown, -1));
  }
  for (;;) {
    if (!s.hasAhead) {
      av_frame_unref(s.ahead.get());
      if (!s.nextFrame(*s.ahead)) return;
      s.hasAhead = true;
      s.aheadMs = s.msOf(*s.ahead, s.shownMs);
    }
    if (s.aheadMs > ms) return;
    std::swap(s.shown, s.ahead);
    s.shownMs = s.aheadMs;
    s.hasAhead = false;
  }
}

bool MovieDecoder::seek(int64_t ms) {
  // Containers without a key frame index land anywhere: frames before the next key frame
  // cannot be decoded, so the seek goes further back until a key frame at or before `ms`.
  //
  // Program streams (MPEG-1 and MPEG-2 files) have no index, and their timestamps read after a
  // jump can be a frame off: they play again from the start up to `ms`, which is exact.
  State& s = *s_;
  s.audioFromMs = ms;
  if (s.format->iformat->flags & AVFMT_TS_DISCONT)
    return s.restart(s.startPts, AVSEEK_FLAG_BACKWARD) || s.restart(0, AVSEEK_FLAG_BYTE);
  for (int64_t back = 0;; back = back == 0 ? 500 : back * 2) {
    int64_t point = std::max<int64_t>(0, ms - back);
    int64_t target = av_rescale_q(point, kMs, s.videoStream()->time_base) + s.startPts;
    bool moved = s.restart(target, AVSEEK_FLAG_BACKWARD) || (point == 0 && s.restart(0, AVSEEK_FLAG_BYTE));
    if (moved) {
      while (s.nextFrame(*s.shown) && !s.shown->key_frame) {
      }
      if (!s.videoDone) {
        s.shownMs = std::max<int64_t>(0, s.msOf(*s.shown, -1));
        if (s.shownMs <= ms || point == 0) return true;
      }
    }
    if (point == 0) return false;
  }
}

bool MovieDecoder::copyFrameTo(graphics::Page& page) {
  State& s = *s_;
  const AVFrame& frame = *s.shown;
  if (s.shownMs < 0 || !frame.data[0] || page.bpp != 32) return false;
  s.scaler.reset(sws_getCachedContext(s.scaler.release(), frame.width, frame.height,
                                      static_cast<AVPixelFormat>(frame.format), page.width, page.height,
                                      AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!s.scaler) return false;
  uint8_t* planes[4] = {page.bits.get(), nullptr, nullptr, nullptr};
  int strides[4] = {page.stride, 0, 0, 0};
  sws_scale(s.scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
  // The fourth byte of a page's pixel is 0, whatever the converter left there.
  for (int32_t y = 0; y < page.height; ++y) {
    uint32_t* row = page.row32(y);
    for (int32_t x = 0; x < page.width; ++x) row[x] &= 0x00FFFFFFu;
  }
  return true;
}

void MovieDecoder::setAudioSink(AudioSink sink) { s_->sink = std::move(sink); }

}  // namespace sorven::movie
