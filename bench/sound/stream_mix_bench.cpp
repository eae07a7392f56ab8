// The sound service at full load: 40 streams of 44,100 Hz stereo (20 Ogg Vorbis, 20 Microsoft
// ADPCM) opened, decoded, filled and mixed for one second of audio per iteration, on a virtual
// clock into a pulled device. The peer decodes the same second of the same files and does
// nothing else, so the ratio is what streaming and mixing add to decoding. The files are made
// by sox and oggenc, which must be installed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "sound/decoder.h"
#include "sound/streams.h"
#include "storage/file_access.h"

namespace {

namespace fs = std::filesystem;
using namespace sorven;

constexpr int kStreamsPerFormat = 20;

struct Files {
  fs::path folder;
  bool ok = false;
  Files() {
    folder = fs::temp_directory_path() / ("sorven_sound_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder / "data");
    std::string wav = (folder / "tone.wav").string();
    ok = std::system(("sox -q -n -r 44100 -c 2 -b 16 " + wav + " synth 10 sine 300-900 sine 1250 gain -6").c_str()) == 0 &&
         std::system(("oggenc -Q -o " + (folder / "data" / "music.ogg").string() + " " + wav).c_str()) == 0 &&
         std::system(("sox -q " + wav + " -e ms-adpcm " + (folder / "data" / "voice.wav").string()).c_str()) == 0 &&
         std::system(("sox -q " + wav + " -r 22050 -c 1 -e ms-adpcm " + (folder / "data" / "voice22.wav").string())
                         .c_str()) == 0;
  }
  ~Files() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

const Files& files() {
  static Files made;
  return made;
}

sound::Container containerOf(const fs::path& path) { return {path, 0, fs::file_size(path)}; }

void mixFortyStreams(benchmark::State& state) {
  if (!files().ok) return state.SkipWithError("sox and oggenc are needed");
  auto boxes = platform::makeHeadlessMessageBoxes(false);
  storage::FileAccess access(*boxes, files().folder, [](int) { std::abort(); });
  access.registerSet("data", false);
  platform::VirtualClock clock;
  sound::SoundStreams streams({access, clock,
                               [](platform::AudioPull pull, std::string&) {
                                 return std::make_unique<platform::PulledAudioDevice>(platform::AudioFormat{44100, 2},
                                                                                      std::move(pull));
                               },
                               [](const std::string&) {}, true});
  // Argument 1: the ADPCM streams are 22,050 Hz mono voices, resampled to the device's rate.
  for (int i = 0; i < kStreamsPerFormat; ++i) {
    streams.create("music.ogg", "", 50, 1);
    streams.create(state.range(0) == 1 ? "voice22.wav" : "voice.wav", "", 50, 1);
  }
  for (auto _ : state) {
    // One second in the frame loop's steps; the streams are serviced every 100 ms of it.
    for (int ms = 0; ms < 1000; ms += 5) {
      clock.sleepMs(5);
      streams.step();
    }
  }
}
BENCHMARK(mixFortyStreams)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: 3 both formats (the peer), 1 the Ogg streams only, 2 the ADPCM streams only.
void decodeFortyStreams(benchmark::State& state) {
  if (!files().ok) return state.SkipWithError("sox and oggenc are needed");
  std::vector<std::unique_ptr<sound::Decoder>> decoders;
  for (int i = 0; i < kStreamsPerFormat; ++i) {
    if (state.range(0) & 1) decoders.push_back(sound::openOgg(containerOf(files().folder / "data" / "music.ogg")));
    if (state.range(0) & 2) decoders.push_back(sound::openWav(containerOf(files().folder / "data" / "voice.wav")));
  }
  std::vector<uint8_t> out;
  for (auto _ : state) {
    // One second of 44,100 Hz stereo 16-bit from each: 2.5 Ogg units, 10 ADPCM read units.
    for (auto& decoder : decoders) {
      size_t want = 176'400;
      out.clear();
      while (out.size() < want)
        if (!decoder->fill(1, out)) decoder->rewind();
      benchmark::DoNotOptimize(out.data());
    }
  }
}
BENCHMARK(decodeFortyStreams)->Arg(3)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
