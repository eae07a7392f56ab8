#pragma once
// Sound: the streams with their device and thread, and the channels with their built-ins.
// Headless and virtual-clock runs, and runs that dump their audio, pull a device on the run's clock and
// service the streams in the frame loop, so what they play is the same every time; otherwise SDL's
// device plays and the sound thread services the streams.

#include <filesystem>
#include <memory>

#include "shell/config_settings.h"
#include "shell/runtime_input.h"
#include "shell/runtime_services.h"
#include "shell/runtime_text.h"
#include "shell/subsystem.h"
#include "sound/channels.h"
#include "sound/streams.h"
#include "sound/wav_writer.h"

namespace sorven::shell {

struct SoundRunSetup {
  std::filesystem::path dumpAudio;  // --dump-audio: 44,100 Hz stereo 16-bit from clock 0
  // --virtual-clock: the streams follow the run's clock, which only the frame loop may read.
  bool onRunClock = false;
};

class RuntimeSound final : public Subsystem {
 public:
  // Skip mode is what `input` found in this pass; while its jump skip is on, streams are not
  // started (names are still recorded).
  // The console of `text` plays its voice records here, and the voice built-in's go through it.
  RuntimeSound(const RuntimeServices& services, RuntimeInput& input, RuntimeText& text, SoundRunSetup setup);
  ~RuntimeSound() override;

  sound::SoundChannels& channels() { return channels_; }
  sound::SoundStreams& streams() { return streams_; }
  // For movies: the sound reset before one plays, and its audio track pushed into the mix
  // (nullptr when audio is unavailable; released before this subsystem shuts down).
  void soundReset() { channels_.reset(false); }
  std::unique_ptr<sound::PushedSound> openPushedSound(const sound::PcmFormat& format) {
    return streams_.openPushed(format);
  }
  // The player changed the settings.
  void settingsChanged() { channels_.settingsChanged(); }
  // A settings dialog's music slider moves; the dialog closed.
  void previewMusicVolume(int volume) { channels_.previewMusicVolume(volume); }
  void endMusicPreview() { channels_.endMusicPreview(); }
  // The player settings the sound reads: the settings dialogs write through them.
  Settings& settings() { return settings_; }
  bool audioDumpFailed() const { return dumpFailed_; }

  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  // The sound reset, unless the script asked to keep the sound.
  void reset(const ResetRequest& request) override;
  // The sound thread's boxes, and in pulled runs the device and the stream service.
  void serviceMedia() override { streams_.step(); }
  // The music and the looping sounds of the four effect channels, with their volumes.
  void save(SaveRecord& record) override;
  // After a load: the saved music and looping sounds start again at their saved volumes.
  void load(const SaveRecord& record) override;
  // Every stream stops, the device closes and a dump is written.
  void shutdown(bool normal) override;

 private:
  sound::SoundSettings readSettings();
  sound::AudioDeviceMaker deviceMaker(bool pulled);
  // Headless, dumped and virtual-clock runs pull the device in the frame loop.
  bool pulled() const { return services_.headless || setup_.onRunClock || !setup_.dumpAudio.empty(); }

  RuntimeServices services_;
  Settings settings_;
  SoundRunSetup setup_;
  std::unique_ptr<sound::WavWriter> dump_;
  bool dumpFailed_ = false;
  sound::SoundStreams streams_;
  sound::SoundChannels channels_;
  class Voices;
  std::unique_ptr<Voices> voices_;
};

}  // namespace sorven::shell
