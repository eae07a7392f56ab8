/*
 * Plays files through the mixer by refilling each stream's ring a little at a time. Calls such as
 * fade or setPan just change the stream's record under the list lock; a service pass, run by the
 * thread or by step(), later opens files, writes sound, applies the changes and frees streams that
 * are no longer alive. The end of a file is turned into a clock time when its last data is
 * written, so the status follows what is heard, not what is decoded. A missing file's message is
 * queued by the pass and shown by step().
 */
#include "sound/streams.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <utility>

#include "common/format.h"
#include "common/sjis.h"
#include "platform/clock.h"
#include "sound/volume.h"

namespace sorven::sound {
namespace {

constexpr uint32_t kKeepAliveBytes = 176'400;
constexpr uint32_t kPassIntervalMs = 100, kMinimumPassGapMs = 80, kBetweenStreamsMs = 10;
constexpr int32_t kFarAheadMs = 79'999;
constexpr int32_t kNoTime = 0, kComputeAfterFill = -1;

// A set time has come when it has passed or lies implausibly far ahead (a wrapped clock).
bool timeHasCome(int32_t at, uint32_t now) {
  // The unsigned difference read as signed survives a wrapping clock: with now 5 ms before the
  // wrap and the time 5 ms after it, ahead is 10.
  auto ahead = static_cast<int32_t>(static_cast<uint32_t>(at) - now);
  return ahead <= 0 || ahead > kFarAheadMs;
}

// 0 and −1 mean "none" and "compute": a real time never takes them.
int32_t asTime(uint32_t ms) {
  auto t = static_cast<int32_t>(ms);
  return t == kNoTime || t == kComputeAfterFill ? 1 : t;
}

}  // namespace

// One sound and its requests, guarded by the list lock. With alive false the next pass removes it,
// while ended is a separate mark that leaves it playing.
struct SoundStreams::Stream {
  int32_t id = 0;
  std::string file, loopFile, queuedFile, queuedLoopFile;
  std::unique_ptr<Decoder> decoder;
  PcmFormat bufferFormat;
  std::shared_ptr<SoundBuffer> buffer;
  uint32_t writePosition = 0;
  bool ended = false, inLoopPart = false, alive = true;
  int32_t loop = 0, queuedLoop = 0;
  int32_t volume = 1000;
  struct Fade {
    bool active = false;
    uint32_t start = 0;
    int32_t duration = 1, startVolume = 0, delta = 0;
    bool stopAfter = false;
  } fade;
  bool volumePending = false;
  int32_t stopTime = kNoTime, endTime = kNoTime;
  int32_t pauseState = 0;  // 0 playing, 1 pause requested, −1 paused
  bool resumePending = false;
  bool panPending = false;
  int32_t pan = 0;
  bool frequencyPending = false;
  int32_t frequency = 0;
  bool fastVoice = false;
};

struct SoundStreams::Thread {
  std::thread thread;
  std::mutex sleepLock;
  std::condition_variable wake;
  bool stopping = false;  // under sleepLock

  // False once the thread is asked to end.
  bool sleep(uint32_t ms) {
    std::unique_lock lock(sleepLock);
    // wait_for returns the predicate's value, so a stop requested before the sleep ends it at
    // once, and a stray wake-up does not cut it short.
    return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
  }
};

SoundStreams::SoundStreams(SoundSetup setup) : setup_(std::move(setup)) {}

SoundStreams::~SoundStreams() { shutdown(); }

bool SoundStreams::ensureDevice() {
  if (device_) return true;
  if (deviceFailed_) return false;
  std::string reason;
  device_ = setup_.makeDevice([this](int16_t* out, size_t frames) { mixer_.mix(out, frames); }, reason);
  if (!device_) {
    deviceFailed_ = true;
    std::fprintf(stderr, "sorven: no audio device: %s\n", reason.c_str());
    setup_.showError(message("DirectSoundのイニシャライズに失敗しました"));
    return false;
  }
  platform::AudioFormat format = device_->format();
  mixer_.setDeviceFormat({format.rate, format.channels});
  // A silent buffer plays for the life of the device, as the card's own keep-alive.
  keepAlive_ = mixer_.createBuffer(PcmFormat{2, 44'100, 16}, kKeepAliveBytes);
  keepAlive_->play();
  if (!setup_.stepped) {
    thread_ = std::make_unique<Thread>();
    thread_->thread = std::thread([this] { threadLoop(); });
  }
  return true;
}

SoundStreams::Stream* SoundStreams::find(int32_t id) {
  if (id == 0) return nullptr;
  for (auto& s : streams_)
    if (s->id == id) return s.get();
  return nullptr;
}

// Shared path of the calls that alter one stream: it is looked up and changed under the same lock.
// An id of 0 or of a stream already removed is ignored.
template <class Change>
void SoundStreams::change(int32_t id, Change apply) {
  std::lock_guard lock(listLock_);
  if (Stream* s = find(id)) apply(*s);
}

// Returns an id before the file is opened; one that cannot be opened shows up in a later pass,
// which queues a message and drops the stream. The next-pan and fast-voice settings are taken by
// exchange, so they apply to one stream.
int32_t SoundStreams::create(std::string_view file, std::string_view loopFile, int32_t volume, int32_t loop) {
  if (!ensureDevice()) return 0;
  std::lock_guard lock(listLock_);
  auto s = std::make_unique<Stream>();
  s->id = ++lastId_;
  s->file = sjis::toLower(file);
  s->loopFile = sjis::toLower(loopFile);
  s->volume = std::clamp(volume, 0, 1000);
  s->loop = loop;
  s->fastVoice = std::exchange(nextFastVoice_, false);
  if (int32_t pan = std::exchange(nextPan_, 0)) {
    s->panPending = true;
    s->pan = pan;
  }
  streams_.push_back(std::move(s));
  return lastId_;
}

std::unique_ptr<PushedSound> SoundStreams::openPushed(const PcmFormat& format, uint32_t seconds) {
  if (!ensureDevice()) return nullptr;
  return std::make_unique<PushedSound>(mixer_, format, seconds);
}

void SoundStreams::stop(int32_t id) {
  change(id, [](Stream& s) { s.alive = false; });
}

void SoundStreams::fade(int32_t id, int32_t volume, int32_t ms) {
  uint32_t now = setup_.clock.nowMs();
  change(id, [&](Stream& s) {
    // Starts from the current volume, even in the middle of another fade. The minimum of 1 ms
    // matters because the duration is a divisor later.
    s.fade = {true, now, std::max(ms, 1), s.volume, std::clamp(volume, 0, 1000) - s.volume, false};
  });
}

void SoundStreams::fadeOut(int32_t id, int32_t ms) {
  uint32_t now = setup_.clock.nowMs();
  change(id, [&](Stream& s) {
    if (!s.buffer || ms <= 0)
      s.alive = false;
    else
      s.fade = {true, now, std::max(ms, 1), s.volume, -s.volume, true};
  });
}

void SoundStreams::setVolume(int32_t id, int32_t volume) {
  change(id, [&](Stream& s) {
    s.volume = std::clamp(volume, 0, 1000);
    s.volumePending = true;
    // Cancelling the fade also cancels its stopAfter, so a stream given a volume during a fade-out
    // plays on.
    s.fade.active = false;
  });
}

void SoundStreams::setPan(int32_t id, int32_t pan) {
  change(id, [&](Stream& s) {
    s.pan = pan;
    s.panPending = true;
  });
}

void SoundStreams::setFrequency(int32_t id, int32_t hz) {
  change(id, [&](Stream& s) {
    s.frequency = hz;
    s.frequencyPending = true;
  });
}

void SoundStreams::pause(int32_t id) {
  change(id, [](Stream& s) {
    if (s.pauseState != 0) return;
    s.pauseState = 1;
    s.resumePending = false;
  });
}

void SoundStreams::resume(int32_t id) {
  change(id, [](Stream& s) {
    if (s.pauseState != 0) s.resumePending = true;
  });
}

void SoundStreams::replace(int32_t id, std::string_view file, std::string_view loopFile, int32_t loop) {
  change(id, [&](Stream& s) {
    if (!s.alive) return;
    s.ended = false;
    // The present file must neither stop at its end nor count loops: 1 carries an intro on to its
    // loop part, and endOfData puts queuedLoop in place together with the new file.
    s.loop = 1;
    s.queuedLoop = loop;
    s.endTime = kNoTime;
    s.queuedFile = sjis::toLower(file);
    s.queuedLoopFile = sjis::toLower(loopFile);
  });
}

int32_t SoundStreams::status(int32_t id) {
  std::lock_guard lock(listLock_);
  Stream* s = find(id);
  // A stopped stream counts as gone from this moment, though a pass has yet to free it.
  if (!s || !s->alive) return 0;
  return s->ended ? -1 : 1;
}

void SoundStreams::clearEnded(int32_t id) {
  change(id, [](Stream& s) { s.ended = false; });
}

void SoundStreams::stopAll() {
  {
    std::lock_guard lock(listLock_);
    for (auto& s : streams_) s->alive = false;
    nextFastVoice_ = false;
    nextPan_ = 0;
  }
  // Without a thread this call does the releasing itself. Otherwise it waits for the thread to
  // empty the list, so the thread must still be running and the caller must not hold the list
  // lock.
  if (!thread_) {
    servicePass();
    return;
  }
  for (;;) {
    {
      std::lock_guard lock(listLock_);
      if (streams_.empty()) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void SoundStreams::step() {
  if (setup_.stepped && device_) {
    uint32_t now = setup_.clock.nowMs();
    device_->advanceTo(now);
    if (now - lastPass_ >= kPassIntervalMs) {
      lastPass_ = now;
      servicePass();
    }
  }
  std::vector<std::string> boxes;
  {
    std::lock_guard lock(boxLock_);
    // Taken out under the lock and shown after it, so an open message does not hold up a pass that
    // wants to add another.
    boxes.swap(pendingBoxes_);
  }
  for (const std::string& box : boxes) setup_.showError(box);
}

void SoundStreams::finishPulling() {
  if (device_) device_->advanceTo(setup_.clock.nowMs());
}

void SoundStreams::shutdown() {
  if (!device_) return;
  // The order matters: stopAll needs the running thread, the thread must be joined before the
  // device goes, and the device may pull from mixer_ until it is reset.
  stopAll();
  if (thread_) {
    {
      std::lock_guard lock(thread_->sleepLock);
      thread_->stopping = true;
    }
    thread_->wake.notify_all();
    thread_->thread.join();
    thread_.reset();
  }
  mixer_.release(keepAlive_);
  keepAlive_.reset();
  device_.reset();
}

void SoundStreams::threadLoop() {
  while (thread_->sleep(kPassIntervalMs)) {
    uint32_t now = setup_.clock.nowMs();
    if (now - lastPass_ < kMinimumPassGapMs) continue;
    {
      std::lock_guard lock(listLock_);
      if (streams_.empty()) continue;
    }
    lastPass_ = now;
    servicePass();
  }
}

// One visit to every stream; between streams the thread lets go of both locks, so script
// calls never wait long.
void SoundStreams::servicePass() {
  // Ids rather than pointers, because the list may change whenever the locks are let go; each id
  // is looked up again and skipped if its stream has gone.
  std::vector<int32_t> ids;
  {
    std::lock_guard lock(listLock_);
    for (auto& s : streams_) ids.push_back(s->id);
  }
  for (int32_t id : ids) {
    if (thread_ && !thread_->sleep(kBetweenStreamsMs)) return;
    std::lock_guard list(listLock_);
    std::lock_guard device(deviceLock_);
    if (!device_) return;
    auto at = std::find_if(streams_.begin(), streams_.end(), [id](const auto& s) { return s->id == id; });
    if (at == streams_.end()) continue;
    Stream& s = **at;
    if (s.alive) service(s, setup_.clock.nowMs());
    // This erases the stream, so s must not be used afterwards.
    if (!s.alive) release(static_cast<size_t>(at - streams_.begin()));
  }
}

void SoundStreams::service(Stream& s, uint32_t now) {
  if (!s.buffer) {
    if (!open(s)) {
      s.alive = false;
      std::lock_guard lock(boxLock_);
      pendingBoxes_.push_back(message("ファイル[%s]が発見できませんでした。", s.file.c_str()));
      return;
    }
    s.buffer = mixer_.createBuffer(s.bufferFormat, kStreamBufferBytes);
    s.writePosition = 0;
    fill(s, 2, now);
    s.volumePending = true;
    s.buffer->play();
  }
  if (s.pauseState == 1) {
    s.buffer->stop();
    s.pauseState = -1;
  }
  if (s.resumePending) {
    s.buffer->play();
    s.pauseState = 0;
    s.resumePending = false;
  }
  if (std::exchange(s.volumePending, false)) applyVolume(s, s.volume);
  if (std::exchange(s.panPending, false)) s.buffer->setPan(s.pan);
  if (std::exchange(s.frequencyPending, false) && s.frequency > 0)
    s.buffer->setFrequency(static_cast<uint32_t>(s.frequency));

  uint32_t size = s.buffer->size();
  // Bytes already played and free to overwrite. In a ring of 1,000 with play at 700 and write at
  // 200 the result is 500; adding size first keeps the unsigned subtraction from wrapping.
  if ((s.buffer->playPosition() + size - s.writePosition) % size > kRefillThreshold) fill(s, 1, now);

  if (s.fade.active) {
    int32_t elapsed = std::min(std::abs(static_cast<int32_t>(now - s.fade.start)), s.fade.duration);
    // A fade from 1,000 to 400 over 200 ms has a delta of −600, so after 50 ms the volume is 850.
    // Elapsed is capped at the duration, so the last step lands exactly on the target.
    s.volume = static_cast<int32_t>(int64_t{s.fade.delta} * elapsed / s.fade.duration) + s.fade.startVolume;
    applyVolume(s, s.volume);
    if (elapsed >= s.fade.duration) {
      s.fade.active = false;
      if (s.fade.stopAfter) s.alive = false;
    }
  }
  if (!s.ended && s.endTime != kNoTime && s.endTime != kComputeAfterFill && timeHasCome(s.endTime, now))
    s.ended = true;
  if (s.stopTime != kNoTime && s.stopTime != kComputeAfterFill && timeHasCome(s.stopTime, now)) s.alive = false;
}

bool SoundStreams::open(Stream& s) {
  s.decoder = openSoundFile(setup_.files, s.file);
  if (!s.decoder) return false;
  s.bufferFormat = s.decoder->format();
  return true;
}

void SoundStreams::fill(Stream& s, int units, uint32_t now) {
  std::vector<uint8_t> data;
  uint32_t unit = s.decoder ? s.decoder->outputUnit() : 70'560;
  // The ring plays round and round, so something must be written: silence covers the old data once
  // a stop is scheduled or nothing could be read.
  if (s.stopTime != kNoTime || !readData(s, units, data))
    data.assign(static_cast<size_t>(units) * unit, s.bufferFormat.silenceByte());
  if (s.fastVoice && s.bufferFormat.channels == 1 && s.bufferFormat.bits == 16) {
    std::vector<int16_t> samples(data.size() / 2);
    std::memcpy(samples.data(), data.data(), samples.size() * 2);
    std::vector<int16_t> shortened = shortenForFastVoice(samples);
    data.resize(shortened.size() * 2);
    std::memcpy(data.data(), shortened.data(), data.size());
  }
  uint32_t size = s.buffer->size();
  s.buffer->write(s.writePosition, data);
  s.writePosition = static_cast<uint32_t>((s.writePosition + data.size()) % size);
  // The moment the last written byte will have played.
  auto whenPlayed = [&] {
    uint32_t ahead = (s.writePosition + size - s.buffer->playPosition()) % size;
    // With 70,560 bytes ahead at 176,400 bytes a second, the time lies 400 ms after now.
    return asTime(now + static_cast<uint32_t>(uint64_t{ahead} * 1000 / s.bufferFormat.bytesPerSecond()));
  };
  if (s.endTime == kComputeAfterFill) s.endTime = whenPlayed();
  if (s.stopTime == kComputeAfterFill) s.stopTime = whenPlayed();
}

bool SoundStreams::readData(Stream& s, int units, std::vector<uint8_t>& out) {
  if (!s.decoder) return false;
  if (!s.decoder->fill(units, out)) endOfData(s);
  return !out.empty();
}

// The same rule ends every file: counted loops count down, a queued replacement or the loop
// part takes over, or the stream is marked to end once its last data has played.
void SoundStreams::endOfData(Stream& s) {
  if (s.loop & kLoopCounted) {
    int32_t count = s.loop & (kLoopCounted - 1);
    // A count of 3 goes to 2, to 1, and at the third end to 0, which schedules the stop. With no
    // loop file or replacement, the file is heard three times.
    s.loop = count <= 1 ? 0 : kLoopCounted | (count - 1);
  }
  // If no other file takes over below, the next fill reads this one again from its start.
  s.decoder->rewind();
  std::string next;
  // A replacement lets an intro pass into its loop part first and comes in when that part ends.
  if (!s.queuedFile.empty() && (s.loopFile.empty() || s.inLoopPart)) {
    s.file = std::exchange(s.queuedFile, {});
    s.loopFile = std::exchange(s.queuedLoopFile, {});
    s.loop = s.queuedLoop;
    s.inLoopPart = false;
    if (s.endTime == kNoTime) s.endTime = kComputeAfterFill;
    next = s.file;
  } else if (!s.loopFile.empty() && !s.inLoopPart && s.loop != 0) {
    s.inLoopPart = true;
    next = s.loopFile;
  } else if (!s.ended) {
    if (s.endTime == kNoTime) s.endTime = kComputeAfterFill;
    // The fill that led here turns these marks into times once the last data is in the ring.
    if (s.loop == 0 && s.stopTime == kNoTime) s.stopTime = kComputeAfterFill;
  }
  if (next.empty()) return;
  // The buffer keeps its format: a next file that does not open in it ends the stream.
  std::unique_ptr<Decoder> decoder = openSoundFile(setup_.files, next);
  if (decoder && decoder->format() == s.bufferFormat) {
    s.decoder = std::move(decoder);
    return;
  }
  s.decoder.reset();
  if (s.endTime == kNoTime) s.endTime = kComputeAfterFill;
  if (s.stopTime == kNoTime) s.stopTime = kComputeAfterFill;
}

void SoundStreams::applyVolume(Stream& s, int32_t volume) { s.buffer->setAttenuation(attenuationOf(volume)); }

void SoundStreams::release(size_t index) {
  Stream& s = *streams_[index];
  if (s.buffer) {
    s.buffer->stop();
    mixer_.release(s.buffer);
  }
  streams_.erase(streams_.begin() + static_cast<ptrdiff_t>(index));
}

namespace {

// Index of the first sample of a downward zero crossing with the largest drop, among cut
// points 256…510 of `block`; 256 when there is none.
size_t cutPoint(std::span<const int16_t> block) {
  size_t best = 256;
  int bestDrop = -1;
  for (size_t i = 255; i + 1 <= 510 && i + 1 < block.size(); ++i) {
    if (block[i] >= 0 && block[i + 1] < 0 && block[i] - block[i + 1] > bestDrop) {
      bestDrop = block[i] - block[i + 1];
      best = i + 1;
    }
  }
  return best;
}

}  // namespace

// Alternately skips and keeps pieces, cut where the wave falls through zero. Without such a
// crossing, 1,024 samples give 512: 256 skipped and 256 kept, twice. A tail of fewer than 512
// samples is dropped.
std::vector<int16_t> shortenForFastVoice(std::span<const int16_t> samples) {
  std::vector<int16_t> kept;
  size_t at = 0;
  while (samples.size() - at >= 512) {
    at += cutPoint(samples.subspan(at));
    // The first cut fits because at least 512 samples remain, but the second may reach past the
    // end and is limited here.
    size_t keep = std::min(cutPoint(samples.subspan(at)), samples.size() - at);
    kept.insert(kept.end(), samples.begin() + static_cast<ptrdiff_t>(at),
                samples.begin() + static_cast<ptrdiff_t>(at + keep));
    at += keep;
  }
  return kept;
}

}  // namespace sorven::sound
