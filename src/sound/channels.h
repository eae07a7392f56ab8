#pragma once
// The scripts' sound channels: music, four effect channels, the voice, and twenty numbered
// effect and voice channels. Each holds at most one stream and remembers what it plays, so it
// can be asked, saved and restarted; the player's settings are applied here.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/script_errors.h"
#include "sound/streams.h"
#include "vm/builtin.h"

namespace sorven::storage {
class FileAccess;
}

namespace sorven::sound {

// The player's sound settings, read afresh for every decision.
struct SoundSettings {
  int32_t musicVolume = 650, soundVolume = 650, voiceVolume = 1000;
  bool playMusic = true, playSound = true, talkMale = true, talkFemale = true;
  bool fastVoice = false;
  bool reportMissing = false;  // ReprotNoVoice: missing files as script errors
  bool logMissing = true;      // LogNoVoice: missing files into the debug log

  int32_t effectiveMusicVolume() const { return playMusic ? musicVolume : 0; }
  bool effectsPlay() const { return soundVolume != 0 && playSound; }
};

// A voice control record of the message layout: "v", the loop digit, the file name.
struct VoiceRecord {
  std::string file;
  int32_t loopDigit = 0;
  bool live = false;  // voice_direct: the talk settings do not apply
  bool male = false;
  bool skip = false;
};

struct ChannelServices {
  SoundStreams& streams;
  const storage::FileAccess& files;
  ScriptErrors& errors;
  std::function<SoundSettings()> settings;
  std::function<bool()> skipMode;
  std::function<bool()> jumpSkip;  // streams are not started, names are still recorded
  std::function<int32_t()> scriptNow;  // the waits' clock
};

inline constexpr int kEffectChannels = 4;
inline constexpr int kNumberedChannels = 20;

class SoundChannels {
 public:
  explicit SoundChannels(ChannelServices services) : s_(std::move(services)) {}

  // The message console, where `voice` sends its record ("v%01d%s") so that it is logged for
  // the backlog, and where voice_male and voice_skip mark the next record; the console plays
  // it through playVoice. Without one, the record plays at once with the channel's own marks.
  struct VoiceConsole {
    std::function<void(const std::string& record)> execute;
    std::function<void()> markMale, markSkip;
  };
  void connectConsole(VoiceConsole console) { console_ = std::move(console); }
  void markNextVoiceMale();
  void markNextVoiceSkipped();
  // The message layout's entry: a voice record reached in the text.
  void playVoice(const VoiceRecord& record);

  // Stops every stream and forgets every channel; `keep` leaves everything playing.
  void reset(bool keep);
  // The player changed the settings: recorded music starts again, disallowed effects stop.
  void settingsChanged();
  // The player moves a music volume slider: the playing music at `volume` (0 to 1000) in place
  // of the setting, the script's own volume kept. endMusicPreview returns it to the setting.
  void previewMusicVolume(int32_t volume);
  void endMusicPreview();
  bool musicPreviewed() const { return previewing_; }

  struct Music {
    int32_t id = 0;
    std::string file, loopFile;
    int32_t loop = 0;
    int32_t pendingVolume = 1000, currentVolume = 1000;
    struct Pushed {
      std::string file, loopFile;
      int32_t loop = 0;
      bool operator==(const Pushed&) const = default;
    } pushed;
  };
  struct Effect {
    int32_t id = 0;
    std::string file, loopFile;
    int32_t loop = 0;
    int32_t pendingVolume = 1000, currentVolume = 1000;
    int32_t pendingPan = 0;
  };
  struct Voice {
    int32_t id = 0;
    std::string lastName;
    int32_t pendingVolume = 1000, currentVolume = 1000;
    int32_t pendingPan = 0;
    bool nextMale = false, nextSkip = false;
  };
  struct Numbered {
    int32_t id = 0;
    std::string name;  // as the script gave it
    int32_t pendingPan = 0;  // voice_ch only
  };
  struct NumberedGroup {
    std::array<Numbered, kNumberedChannels> channels;
    int32_t pendingVolume = 1000;
    int32_t pendingPan = 0;  // sound_ch only
  };

  Music music;
  std::array<Effect, kEffectChannels> effects;
  Voice voice;
  NumberedGroup soundCh, voiceCh;

  // The operations the built-ins share.
  ChannelServices& services() { return s_; }
  SoundSettings settings() const { return s_.settings(); }
  // base + ".wav", else base + ".ogg", lower-cased as streams keep names; reports "<who> : ファイル[name]が存在しません" when neither.
  std::optional<std::string> resolve(std::string_view name, std::string_view who, bool report = true);
  void startMusic(std::string_view file, std::string_view loopFile, int32_t loop, std::string_view who);
  void stopMusic();
  void startEffect(int index, std::string_view file, std::string_view loopFile, int32_t loop);
  void playVoiceRecordText(const std::string& record);
  // Waits while the stream plays: true when done (in skip mode at once, the stream stopped).
  bool waitWhilePlaying(int32_t& deadline, int32_t id);
  bool waitFor(int32_t& deadline, int32_t ms);
  int32_t fadeMs(int32_t ms) const { return s_.skipMode() ? 0 : ms; }
  // 0…19, else "<who> : chは0～19です".
  bool validChannel(int32_t ch, std::string_view who);

 private:
  ChannelServices s_;
  std::optional<VoiceConsole> console_;
  bool previewing_ = false;
};

void registerSoundBuiltins(vm::BuiltinRegistry& registry, SoundChannels& channels);
vm::BuiltinSection soundBuiltinSection();

}  // namespace sorven::sound
