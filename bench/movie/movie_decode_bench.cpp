// Movie playback into a page against FFmpeg's own decoding of the same file, in one run, on one
// core: ours demuxes through a resource stream, picks each frame by its time and converts it
// into a 32-bit page; the peer opens the file by path and only decodes (libavformat and
// libavcodec, one thread, frames left in their own format). The counters give frames per second
// of each and their ratio. The movie is 1280 x 720 H.264, made by the ffmpeg tool at start.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "movie/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 75;  // three seconds at 25 frames a second

const fs::path& movieFile() {
  static const fs::path file = [] {
    fs::path made = fs::temp_directory_path() / "sorven_bench_720p.mp4";
    std::string command =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=3 "
        "-c:v libx264 -preset medium -crf 23 -pix_fmt yuv420p '" + made.string() + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "bench_movie: the ffmpeg tool could not make %s\n", made.c_str());
      std::exit(1);
    }
    return made;
  }();
  return file;
}

double secondsOf(void (*work)()) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void playIntoPage() {
  std::FILE* file = std::fopen(movieFile().c_str(), "rb");
  auto stream = std::make_unique<sorven::storage::ResourceStream>(file, 0, fs::file_size(movieFile()));
  std::string error;
  auto decoder = sorven::movie::MovieDecoder::open(std::move(stream), error);
  auto page = sorven::graphics::makePage(decoder->width(), decoder->height(), 32);
  for (int frame = 0; frame < kFrames; ++frame) {
    decoder->advanceTo(frame * 40);
    decoder->copyFrameTo(*page);
  }
  benchmark::DoNotOptimize(page->bits[0]);
}

void ffmpegDecodeOnly() {
  AVFormatContext* format = nullptr;
  avformat_open_input(&format, movieFile().c_str(), nullptr, nullptr);
  avformat_find_stream_info(format, nullptr);
  int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, format->streams[index]->codecpar);
  context->thread_count = 1;
  avcodec_open2(context, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(context, frame) == 0) benchmark::DoNotOptimize(frame->data[0]);
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0) drain();
    av_packet_unref(packet);
  }
  avcodec_send_packet(context, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
}

void H264720pIntoPage(benchmark::State& state) {
  movieFile();
  double ours = 0, peer = 0;
  for (auto _ : state) {
    ours += secondsOf(playIntoPage);
    peer += secondsOf(ffmpegDecodeOnly);
  }
  double frames = double(kFrames) * state.iterations();
  state.counters["ours_fps"] = frames / ours;
  state.counters["ffmpeg_decode_fps"] = frames / peer;
  state.counters["ours_vs_decode"] = peer / ours;
}
BENCHMARK(H264720pIntoPage)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
