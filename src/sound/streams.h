#pragma once
// Sound streams: every music, effect and voice is a file streamed into its own looping mixer
// buffer by the sound thread. The operations here are what the channels call; they only mark
// what the thread does at its next service, so no decoding happens on the script thread.
//
// Locks, always taken in this order: the stream-list lock (operations and the thread), the
// device lock (held by the thread while it services) and the mixer's buffer lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio_device.h"
#include "sound/decoder.h"
#include "sound/mixer.h"
#include "sound/pushed_sound.h"

namespace sorven::platform {
class Clock;
}
namespace sorven::storage {
class FileAccess;
}

namespace sorven::sound {

inline constexpr uint32_t kStreamBufferBytes = 1'411'200;
inline constexpr uint32_t kRefillThreshold = 987'839;
inline constexpr int32_t kLoopCounted = 0x4000'0000;

// Opens the device once it is needed; nullptr, with the reason, when there is none.
using AudioDeviceMaker =
    std::function<std::unique_ptr<platform::AudioDevice>(platform::AudioPull pull, std::string& error)>;

struct SoundSetup {
  storage::FileAccess& files;
  platform::Clock& clock;
  AudioDeviceMaker makeDevice;
  // An error box (the engine's own message, Shift-JIS); always called on the script thread.
  std::function<void(const std::string& message)> showError;
  // Without a thread of its own, the sound service runs inside step(), on the script thread:
  // pulled devices on the run's clock, where a run must be the same every time.
  bool stepped = false;
};

class SoundStreams {
 public:
  explicit SoundStreams(SoundSetup setup);
  ~SoundStreams();
  SoundStreams(const SoundStreams&) = delete;
  SoundStreams& operator=(const SoundStreams&) = delete;

  // The device and the sound thread; false when the device failed (its box shown once).
  bool ensureDevice();
  bool available() const { return device_ != nullptr; }

  // 0 when audio is unavailable. `loopFile` may be empty.
  int32_t create(std::string_view file, std::string_view loopFile, int32_t volume, int32_t loop);
  void stop(int32_t id);
  void fade(int32_t id, int32_t volume, int32_t ms);
  void fadeOut(int32_t id, int32_t ms);
  void setVolume(int32_t id, int32_t volume);
  void setPan(int32_t id, int32_t pan);
  void setFrequency(int32_t id, int32_t hz);
  void pause(int32_t id);
  void resume(int32_t id);
  void replace(int32_t id, std::string_view file, std::string_view loopFile, int32_t loop);
  // 0 no such stream or not alive, 1 playing, −1 alive and played through once.
  int32_t status(int32_t id);
  void clearEnded(int32_t id);
  // Every stream stops; returns once the thread has released them all.
  void stopAll();

  // Sound pushed by a decoder of its own (a movie's audio) into the same mix; nullptr when
  // audio is unavailable. It must go before this object does.
  std::unique_ptr<PushedSound> openPushed(const PcmFormat& format, uint32_t seconds = 2);

  // Consumed by the next create: the voice channel's fast-voice mark and a voice's pan.
  void setNextFastVoice() { nextFastVoice_ = true; }
  void setNextPan(int32_t pan) { nextPan_ = pan; }

  // On the script thread once per frame loop pass: shows the boxes the thread left, and in a
  // stepped run pulls the device up to now and services the streams when due.
  void step();
  // Renders a pulled device up to now (the end of a dumped run).
  void finishPulling();
  // Stops the thread and releases every stream, then the device.
  void shutdown();

  Mixer& mixer() { return mixer_; }

 private:
  struct Stream;
  Stream* find(int32_t id);
  template <class Change>
  void change(int32_t id, Change apply);
  void threadLoop();
  void servicePass();
  void service(Stream& s, uint32_t now);
  bool open(Stream& s);
  void fill(Stream& s, int units, uint32_t now);
  bool readData(Stream& s, int units, std::vector<uint8_t>& out);
  void endOfData(Stream& s);
  void applyVolume(Stream& s, int32_t volume);
  void release(size_t index);

  SoundSetup setup_;
  Mixer mixer_;
  std::mutex listLock_;    // 1: the stream list and every stream's fields
  std::mutex deviceLock_;  // 2: the device, while the thread services
  std::unique_ptr<platform::AudioDevice> device_;
  std::shared_ptr<SoundBuffer> keepAlive_;
  bool deviceFailed_ = false;
  std::vector<std::unique_ptr<Stream>> streams_;
  int32_t lastId_ = 0;
  bool nextFastVoice_ = false;
  int32_t nextPan_ = 0;
  uint32_t lastPass_ = 0;
  std::mutex boxLock_;
  std::vector<std::string> pendingBoxes_;
  struct Thread;
  std::unique_ptr<Thread> thread_;
};

// Plays mono 16-bit voices at about twice the speed without changing their pitch: pieces of
// 256…510 samples, cut where the wave crosses zero downwards, are dropped and kept in turn.
std::vector<int16_t> shortenForFastVoice(std::span<const int16_t> samples);

}  // namespace sorven::sound
