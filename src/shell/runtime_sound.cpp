/*
 * Joins the stream layer to the channels above it and carries playing sound into and out of saves.
 * Script built-ins and the console's voice records reach the channels, which work on the streams;
 * the device maker handed to the streams decides what consumes the mix. The channels fetch the
 * player settings through a callback into this object, and the dumping device writes through it
 * too, so it must stay in place while either can run. At the end of a run the pulled mix is
 * finished first, then the streams stop, then the dump file is closed.
 */
#include "shell/runtime_sound.h"

#include "common/sjis.h"
#include "platform/clock.h"
#include "persist/save_file.h"
#include "platform/message_box.h"
#include "shell/config_keys.h"
#include "shell/script_clock.h"
#include "vm/desktop/error_report.h"

namespace sorven::shell {
namespace {

// The formats the card is asked for, best first.
constexpr platform::AudioFormat kCardFormats[] = {{44'100, 2}, {22'050, 2}, {22'050, 1}};

}  // namespace

// The console's voice records, played on the voice channel.
class RuntimeSound::Voices final : public text::VoiceOutput {
 public:
  explicit Voices(sound::SoundChannels& channels) : channels_(channels) {}
  void play(const text::VoiceRequest& v) override {
    // With no device the record is skipped here and the channels never see it.
    if (channels_.services().streams.ensureDevice()) channels_.playVoice({v.file, v.loop, v.live, v.male, v.skip});
  }

 private:
  sound::SoundChannels& channels_;
};

// Members initialise in declaration order: `services_` and `setup_` come before `streams_` because
// `pulled()` reads both while the stream services are being put together. `setup` has been moved
// from by then, so only `setup_` may be read.
RuntimeSound::RuntimeSound(const RuntimeServices& services, RuntimeInput& input, RuntimeText& text,
                           SoundRunSetup setup)
    : services_(services),
      settings_(services.env, services.registry),
      setup_(std::move(setup)),
      streams_({services.files, services.clock, deviceMaker(pulled()),
                [this](const std::string& text) { services_.boxes.error(services_.title, text); }, pulled()}),
      channels_({streams_, services.files, services.report, [this] { return readSettings(); },
                 [&input] { return input.skipping(); }, [&input] { return input.state().modes().jumpSkip; },
                 [&clock = services.scriptClock] { return clock.now(); }}) {
  // Text keeps a plain pointer to this adapter, so no voice record may be played through the
  // console once this object is gone.
  voices_ = std::make_unique<Voices>(channels_);
  text.connectVoices(*voices_);
  text::MessageConsole& console = text.console();
  channels_.connectConsole({[&console](const std::string& record) { console.execute(record, false); },
                            [&console] { console.voiceMale(); }, [&console] { console.voiceSkip(); }});
}

// Covers a run that ends without `shutdown()`; after a normal end the streams are shut down a
// second time here. `dump_` is declared before `streams_` and so is destroyed after them, which
// keeps it valid for a device that still writes.
RuntimeSound::~RuntimeSound() { streams_.shutdown(); }

// Only builds the closure, since it runs inside the constructor's initialiser list; the dump file
// is opened when the streams ask for the device.
sound::AudioDeviceMaker RuntimeSound::deviceMaker(bool pulled) {
  if (!pulled)
    return [](platform::AudioPull pull, std::string& error) {
      return platform::openSdlAudioDevice(kCardFormats, std::move(pull), error);
    };
  return [this](platform::AudioPull pull, std::string& error) -> std::unique_ptr<platform::AudioDevice> {
    platform::AudioFormat format = kCardFormats[0];
    if (!setup_.dumpAudio.empty()) {
      dump_ = std::make_unique<sound::WavWriter>(setup_.dumpAudio, format.rate, format.channels);
      // A file that cannot be opened still leaves the run with a pulled device, only without a
      // dump. `dumpFailed_` remembers the failure after `dump_` is reset, so `shutdown()` can
      // report it.
      if (!dump_->ok()) {
        error = "cannot write " + setup_.dumpAudio.string();
        dumpFailed_ = true;
        dump_.reset();
      }
    }
    // The mix is pulled first because the dump copies the filled buffer. `dump_` is tested on each
    // call, as it is empty when no dump was asked for or the file failed.
    auto tee = [pull = std::move(pull), this](int16_t* out, size_t frames) {
      pull(out, frames);
      if (dump_) dump_->append(out, frames);
    };
    return std::make_unique<platform::PulledAudioDevice>(format, std::move(tee));
  };
}

sound::SoundSettings RuntimeSound::readSettings() {
  sound::SoundSettings s;
  s.musicVolume = settings_.get(reg::MusicVolume);
  s.soundVolume = settings_.get(reg::SoundVolume);
  s.voiceVolume = settings_.get(reg::VoiceVolume);
  // The switches are stored as integers, and any value but 0 counts as on.
  s.playMusic = settings_.get(reg::PlayMusic) != 0;
  s.playSound = settings_.get(reg::PlaySound) != 0;
  s.talkMale = settings_.get(reg::TalkMale) != 0;
  s.talkFemale = settings_.get(reg::TalkFemale) != 0;
  s.fastVoice = settings_.get(reg::FastVoicePlay) != 0;
  s.reportMissing = settings_.get(reg::ReprotNoVoice) != 0;
  s.logMissing = settings_.get(reg::LogNoVoice) != 0;
  return s;
}

void RuntimeSound::registerBuiltins(vm::BuiltinRegistry& registry) { sound::registerSoundBuiltins(registry, channels_); }

// The result of `ensureDevice` is ignored at start-up, so a run without audio goes on; voices and
// loads ask for the device again.
void RuntimeSound::reset(const ResetRequest& request) {
  // The first reset starts the device, as the first sound operation would.
  if (request.kind == ResetKind::Startup) streams_.ensureDevice();
  channels_.reset(request.keepSound);
}

void RuntimeSound::save(SaveRecord& record) {
  const sound::SoundChannels::Music& music = channels_.music;
  record.musicName = music.file;
  record.musicSecond = music.loopFile;
  record.musicVolume = music.currentVolume;
  record.musicArgument = music.loop;
  record.voiceVolume = channels_.voice.currentVolume;
  for (int k = 0; k < sound::kEffectChannels; ++k) {
    const sound::SoundChannels::Effect& effect = channels_.effects[k];
    // A channel is kept only if it loops and its stream still reports a status. With a loop on
    // channel 0 and a one-shot on channel 1, `loops[0]` is filled and `loops[1]` becomes an empty
    // entry, which `load` skips by its empty name.
    bool looping = effect.loop != 0 && streams_.status(effect.id) != 0;
    record.loops[k] = looping ? persist::SavedSound{effect.file, effect.loopFile, effect.currentVolume}
                              : persist::SavedSound{};
  }
}

void RuntimeSound::load(const SaveRecord& record) {
  if (!streams_.ensureDevice()) return;
  if (!record.musicName.empty()) {
    // The volume is set before the start call, so it is already in place when the music begins;
    // the effects below follow the same order.
    channels_.music.pendingVolume = record.musicVolume;
    channels_.startMusic(record.musicName, record.musicSecond, record.musicArgument, "music");
  }
  for (int k = 0; k < sound::kEffectChannels; ++k) {
    const persist::SavedSound& saved = record.loops[k];
    if (saved.name.empty()) continue;
    channels_.effects[k].pendingVolume = saved.volume;
    // The record holds no loop value for effects, since only looping ones are saved, hence the
    // fixed 1.
    channels_.startEffect(k, saved.name, saved.second, 1);
  }
}

void RuntimeSound::shutdown(bool) {
  // The dump holds the run up to its last moment, with whatever still plays then.
  streams_.finishPulling();
  streams_.stopAll();
  if (dump_) {
    // Closing the file can fail even when opening it worked, and both cases end in the one message
    // below.
    if (!dump_->finish()) dumpFailed_ = true;
    dump_.reset();
  }
  streams_.shutdown();
  if (dumpFailed_) std::fprintf(stderr, "sorven: the audio dump %s could not be written\n", setup_.dumpAudio.c_str());
}

}  // namespace sorven::shell
