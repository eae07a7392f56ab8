// The sound built-ins: one table over the channels. Every one first makes sure the audio device
// exists; without one they do nothing and return 0.

#include <string>

#include "sound/channels.h"

namespace sorven::sound {
namespace {

using vm::BuiltinCall;
using C = SoundChannels;

SoundStreams& streams(C& c) { return c.services().streams; }
// Script volumes are thousandths of the setting: a setting of 800 and a volume of 500 give 400.
// The product is taken in 64 bits so that a large script value cannot overflow it before the
// division.
int32_t scaled(int32_t setting, int32_t volume) { return static_cast<int32_t>(int64_t{setting} * volume / 1000); }

// The built-in is a template argument, so each instance is a plain function that fits the table.
// When the device is missing, F is not run at all.
template <void (*F)(C&, BuiltinCall&)>
void guarded(C& c, BuiltinCall& call) {
  if (streams(c).ensureDevice()) F(c, call);
}
// A finished wait leaves the frame's wait fields clear for the next waiting call.
template <bool (*F)(C&, BuiltinCall&)>
bool guardedWait(C& c, BuiltinCall& call) {
  // Without a device the wait counts as finished, since there is no sound whose end could release
  // the script.
  bool done = !streams(c).ensureDevice() || F(c, call);
  if (done) call.waitDeadline() = 0;
  return done;
}

// Music.
void music(C& c, BuiltinCall& call) { c.startMusic(call.stringArg(0), "", call.intArgOr(1, 1), "music"); }
// A stream goes on from its first file to its loop file only when its loop value is not 0, so the
// intro form fixes it at 1.
void musicIntro(C& c, BuiltinCall& call) { c.startMusic(call.stringArg(0), call.stringArg(1), 1, "music"); }
// Resolves both names before touching the channel, so a name that does not resolve leaves the
// music and its recorded state as they were. The stream keeps its id and changes over when the
// current file or loop part reaches its end.
void musicReplaceWith(C& c, std::string_view file, std::string_view loopFile, int32_t loop) {
  std::optional<std::string> first = c.resolve(file, "music_replace");
  if (!first) return;
  std::optional<std::string> second;
  if (!loopFile.empty() && !(second = c.resolve(loopFile, "music_replace"))) return;
  c.music.file = *first;
  c.music.loopFile = second.value_or("");
  c.music.loop = loop;
  streams(c).replace(c.music.id, c.music.file, c.music.loopFile, loop);
}
void musicReplace(C& c, BuiltinCall& call) { musicReplaceWith(c, call.stringArg(0), "", call.intArgOr(1, 1)); }
void musicReplaceIntro(C& c, BuiltinCall& call) { musicReplaceWith(c, call.stringArg(0), call.stringArg(1), 1); }
void musicStop(C& c, BuiltinCall&) { c.stopMusic(); }
void musicFade(C& c, BuiltinCall& call) {
  c.music.currentVolume = call.intArg(0);
  streams(c).fade(c.music.id, scaled(c.settings().effectiveMusicVolume(), c.music.currentVolume), call.intArg(1));
}
// Fades out and forgets: the stream ends by itself.
void musicFadeOutNow(C& c, int32_t ms) {
  streams(c).fadeOut(c.music.id, c.fadeMs(ms));
  // The id may be cleared only after the fade-out call, which still needs it. From here on the
  // status is 0, so musicVol stores a new volume as pending instead of disturbing the fade.
  c.music.id = 0;
  c.music.file.clear();
  c.music.loopFile.clear();
  c.music.currentVolume = 0;
  c.music.pendingVolume = 1000;
}
void musicFadeOut(C& c, BuiltinCall& call) { musicFadeOutNow(c, call.intArg(0)); }
bool musicFadeOutWait(C& c, BuiltinCall& call) {
  int32_t ms = call.intArg(0);
  // A deadline of 0 marks the first call of this wait. Once it is set, repeated calls skip this
  // block, so the fade is not started again on a channel whose id is already cleared.
  if (call.waitDeadline() == 0) {
    if (ms <= 0 || c.services().skipMode()) {
      // With skip mode on or no time to fade, the sound stops here; the call that follows is left
      // to reset the channel's state.
      streams(c).stop(c.music.id);
      musicFadeOutNow(c, 0);
      return true;
    }
    musicFadeOutNow(c, ms);
  }
  return c.waitFor(call.waitDeadline(), ms);
}
// An existing stream takes the volume now, even one whose status is −1. Without a stream the value
// is kept as pending and the current volume stays as it was.
void musicVol(C& c, BuiltinCall& call) {
  int32_t volume = call.intArg(0);
  if (streams(c).status(c.music.id) == 0) {
    c.music.pendingVolume = volume;
    return;
  }
  c.music.currentVolume = volume;
  streams(c).setVolume(c.music.id, scaled(c.settings().effectiveMusicVolume(), volume));
}
void musicFrequency(C& c, BuiltinCall& call) { streams(c).setFrequency(c.music.id, call.intArg(0)); }
bool musicWait(C& c, BuiltinCall& call) { return c.waitWhilePlaying(call.waitDeadline(), c.music.id); }
// The status is 1 before the end has been heard, −1 after it, and 0 when there is no stream.
void musicStat(C& c, BuiltinCall& call) { call.returnInt(streams(c).status(c.music.id)); }
void musicStatReset(C& c, BuiltinCall&) { streams(c).clearEnded(c.music.id); }
void musicPause(C& c, BuiltinCall&) { streams(c).pause(c.music.id); }
void musicResume(C& c, BuiltinCall&) { streams(c).resume(c.music.id); }
// One slot, not a stack: a second push overwrites the first. Names and loop value are saved, but
// not the play position.
void musicPush(C& c, BuiltinCall&) { c.music.pushed = {c.music.file, c.music.loopFile, c.music.loop}; }
void musicPop(C& c, BuiltinCall&) {
  C::Music::Pushed saved = c.music.pushed;
  // Popping what is already current leaves it alone instead of restarting it. After a fade-out the
  // recorded file name is empty, so a saved piece does start again. The slot stays filled and can
  // be popped more than once.
  if (saved == C::Music::Pushed{c.music.file, c.music.loopFile, c.music.loop}) return;
  c.startMusic(saved.file, saved.loopFile, saved.loop, "music");
}

// The four effect channels; `sound` itself (index 0) keeps fade and volume as the pending
// volume, so they also reach its next sound.
template <int N>
void sound(C& c, BuiltinCall& call) { c.startEffect(N, call.stringArg(0), "", call.intArgOr(1, 0)); }
template <int N>
void soundIntro(C& c, BuiltinCall& call) { c.startEffect(N, call.stringArg(0), call.stringArg(1), 1); }
// The id is left in place, because a stream marked for removal already reports status 0. The
// pending volume goes back to full.
template <int N>
void soundStop(C& c, BuiltinCall&) {
  streams(c).stop(c.effects[N].id);
  c.effects[N].pendingVolume = 1000;
}
// N decides at compile time which of the two stored volumes changes; the running stream is faded
// in either case.
template <int N>
void soundFade(C& c, BuiltinCall& call) {
  int32_t volume = call.intArg(0);
  (N == 0 ? c.effects[N].pendingVolume : c.effects[N].currentVolume) = volume;
  streams(c).fade(c.effects[N].id, scaled(c.settings().soundVolume, volume), call.intArg(1));
}
template <int N>
void soundFadeOut(C& c, BuiltinCall& call) {
  streams(c).fadeOut(c.effects[N].id, c.fadeMs(call.intArg(0)));
  c.effects[N].pendingVolume = 1000;
  if (N != 0) c.effects[N].currentVolume = 0;
}
// Channel 0 stores the value as pending and also applies it. The others apply it to an existing
// stream, or keep it as pending when there is none, and that case returns early as there is
// nothing to set.
template <int N>
void soundVol(C& c, BuiltinCall& call) {
  C::Effect& e = c.effects[N];
  int32_t volume = call.intArg(0);
  if (N == 0) {
    e.pendingVolume = volume;
  } else if (streams(c).status(e.id) != 0) {
    e.currentVolume = volume;
  } else {
    e.pendingVolume = volume;
    return;
  }
  streams(c).setVolume(e.id, scaled(c.settings().soundVolume, volume));
}
// The pan is stored as pending and applied to the present sound as well, unlike the voice's, which
// does one or the other.
template <int N>
void soundPan(C& c, BuiltinCall& call) {
  c.effects[N].pendingPan = call.intArg(0);
  streams(c).setPan(c.effects[N].id, call.intArg(0));
}
template <int N>
bool soundWait(C& c, BuiltinCall& call) { return c.waitWhilePlaying(call.waitDeadline(), c.effects[N].id); }
template <int N>
void soundStat(C& c, BuiltinCall& call) { call.returnInt(streams(c).status(c.effects[N].id)); }
// An ended stream has status −1 and gives an empty name here, while soundIsLoop still answers for
// it.
template <int N>
void soundFileName(C& c, BuiltinCall& call) {
  call.returnString(streams(c).status(c.effects[N].id) > 0 ? c.effects[N].file : "");
}
template <int N>
void soundIsLoop(C& c, BuiltinCall& call) {
  call.returnInt(streams(c).status(c.effects[N].id) != 0 ? c.effects[N].loop : 0);
}
void soundFileExist(C& c, BuiltinCall& call) { call.returnInt(c.resolve(call.stringArg(0), "", false) ? 1 : 0); }

// The voice.
void voice(C& c, BuiltinCall& call) {
  c.voice.lastName = call.stringArg(0);
  // Anything outside 0 to 9 becomes 0, so the prefix stays two characters long: digit 3 and name
  // abc give v3abc, digit 12 gives v0abc.
  int32_t digit = call.intArgOr(1, 0);
  c.playVoiceRecordText("v" + std::to_string(digit < 0 || digit > 9 ? 0 : digit) + c.voice.lastName);
}
void voiceDirect(C& c, BuiltinCall& call) {
  c.voice.lastName = call.stringArg(0);
  c.playVoice({c.voice.lastName, call.intArgOr(1, 0), true, false, false});
}
void voiceStop(C& c, BuiltinCall&) {
  streams(c).stop(c.voice.id);
  c.voice.pendingVolume = 1000;
}
void voiceFade(C& c, BuiltinCall& call) {
  streams(c).fade(c.voice.id, scaled(c.settings().voiceVolume, call.intArg(0)), call.intArg(1));
}
void voiceFadeOut(C& c, BuiltinCall& call) {
  streams(c).fadeOut(c.voice.id, c.fadeMs(call.intArg(0)));
  c.voice.currentVolume = 0;
  c.voice.pendingVolume = 1000;
}
void voiceVol(C& c, BuiltinCall& call) {
  int32_t volume = call.intArg(0);
  if (streams(c).status(c.voice.id) == 0) {
    c.voice.pendingVolume = volume;
    return;
  }
  c.voice.currentVolume = volume;
  streams(c).setVolume(c.voice.id, scaled(c.settings().voiceVolume, volume));
}
// A stream that still exists takes the pan directly and the pending one is left untouched, so the
// value does not carry over to a later voice.
void voicePan(C& c, BuiltinCall& call) {
  if (streams(c).status(c.voice.id) != 0)
    streams(c).setPan(c.voice.id, call.intArg(0));
  else
    c.voice.pendingPan = call.intArg(0);
}
bool voiceWait(C& c, BuiltinCall& call) { return c.waitWhilePlaying(call.waitDeadline(), c.voice.id); }
void voiceStat(C& c, BuiltinCall& call) { call.returnInt(streams(c).status(c.voice.id)); }
void voiceFileName(C& c, BuiltinCall& call) { call.returnString(c.voice.lastName); }
void voiceMale(C& c, BuiltinCall&) { c.markNextVoiceMale(); }
void voiceSkip(C& c, BuiltinCall&) { c.markNextVoiceSkipped(); }

// The numbered channels: sound_ch (Voice = false) and voice_ch (Voice = true).
template <bool Voice>
C::NumberedGroup& group(C& c) { return Voice ? c.voiceCh : c.soundCh; }
template <bool Voice>
int32_t groupSetting(C& c) { return Voice ? c.settings().voiceVolume : c.settings().soundVolume; }
// The channel the first argument names, or nullptr after its message.
template <bool Voice>
C::Numbered* channel(C& c, BuiltinCall& call) {
  // The check gets the built-in's own name for its message, less the $ of the string-returning
  // forms: sound_ch_get_fn$ becomes sound_ch_get_fn.
  std::string who = std::string(call.name());
  if (!who.empty() && who.back() == '$') who.pop_back();
  // The number indexes the array only after validChannel has accepted it, so callers must test for
  // nullptr before using the result.
  return c.validChannel(call.intArg(0), who) ? &group<Voice>(c).channels[call.intArg(0)] : nullptr;
}

template <bool Voice>
void numberedPlay(C& c, BuiltinCall& call) {
  C::Numbered* ch = channel<Voice>(c, call);
  if (!ch) return;
  C::NumberedGroup& g = group<Voice>(c);
  int32_t loop = call.intArgOr(2, 0);
  // The id is cleared before anything can refuse the new sound, so a channel that stays silent
  // does not keep pointing at the stopped stream.
  streams(c).stop(std::exchange(ch->id, 0));
  ch->name = call.stringArg(1);
  std::optional<std::string> file = c.resolve(ch->name, Voice ? "voice_ch" : "sound_ch");
  SoundSettings settings = c.settings();
  // Skip mode drops only voices that do not loop; with a loop value other than 0 they still start.
  // A voice setting of 0 creates no stream at all.
  bool allowed = Voice ? settings.voiceVolume != 0 && settings.talkFemale && (loop != 0 || !c.services().skipMode())
                       : settings.effectsPlay();
  if (file && allowed && !c.services().jumpSkip()) {
    // The order differs by kind: create takes up the next pan, so a voice's must be set before it,
    // while a sound's is sent to the new id afterwards.
    if (Voice && ch->pendingPan != 0) streams(c).setNextPan(ch->pendingPan);
    ch->id = streams(c).create(*file, "", scaled(groupSetting<Voice>(c), g.pendingVolume), loop);
    if (!Voice && g.pendingPan != 0) streams(c).setPan(ch->id, g.pendingPan);
  }
  // The pending values are used up even when nothing was started, so a suppressed sound does not
  // pass its volume or pan on to the next one.
  if (Voice) ch->pendingPan = 0;
  g.pendingVolume = 1000;
  g.pendingPan = 0;
}
template <bool Voice>
void numberedStop(C& c, BuiltinCall& call) {
  if (C::Numbered* ch = channel<Voice>(c, call)) {
    streams(c).stop(ch->id);
    group<Voice>(c).pendingVolume = 1000;
  }
}
template <bool Voice>
void numberedFade(C& c, BuiltinCall& call) {
  if (C::Numbered* ch = channel<Voice>(c, call))
    streams(c).fade(ch->id, scaled(groupSetting<Voice>(c), call.intArg(1)), call.intArg(2));
}
template <bool Voice>
void numberedFadeOut(C& c, BuiltinCall& call) {
  if (C::Numbered* ch = channel<Voice>(c, call)) {
    streams(c).fadeOut(ch->id, c.fadeMs(call.intArg(1)));
    group<Voice>(c).pendingVolume = 1000;
  }
}
// The volume is pending for the whole group, so a value set through channel 2 also reaches the
// next sound started on channel 5. This channel's own stream gets it at once.
template <bool Voice>
void numberedVol(C& c, BuiltinCall& call) {
  if (C::Numbered* ch = channel<Voice>(c, call)) {
    group<Voice>(c).pendingVolume = call.intArg(1);
    streams(c).setVolume(ch->id, scaled(groupSetting<Voice>(c), call.intArg(1)));
  }
}
void soundChPan(C& c, BuiltinCall& call) {
  if (C::Numbered* ch = channel<false>(c, call)) {
    c.soundCh.pendingPan = call.intArg(1);
    streams(c).setPan(ch->id, call.intArg(1));
  }
}
void voiceChPan(C& c, BuiltinCall& call) {
  if (C::Numbered* ch = channel<true>(c, call)) {
    if (streams(c).status(ch->id) != 0)
      streams(c).setPan(ch->id, call.intArg(1));
    else
      ch->pendingPan = call.intArg(1);
  }
}
// A refused channel number counts as finished, so a wrong argument does not hold up the script.
template <bool Voice>
bool numberedWait(C& c, BuiltinCall& call) {
  C::Numbered* ch = channel<Voice>(c, call);
  return !ch || c.waitWhilePlaying(call.waitDeadline(), ch->id);
}
template <bool Voice>
void numberedStat(C& c, BuiltinCall& call) {
  C::Numbered* ch = channel<Voice>(c, call);
  call.returnInt(ch ? streams(c).status(ch->id) : 0);
}
template <bool Voice>
void numberedFileName(C& c, BuiltinCall& call) {
  C::Numbered* ch = channel<Voice>(c, call);
  call.returnString(ch ? ch->name : "");
}

using Def = vm::BuiltinDef<C>;
// Entries for one effect channel. The prefix is a string literal that the compiler joins with the
// suffix: "sound2" and "_stop" give sound2_stop. n is the index into effects, so sound2 uses index
// 1.
#define SORVEN_EFFECT_BUILTINS(prefix, n)                                         \
  Def{prefix, "file$ [, loop]", guarded<sound<n>>},                               \
      Def{prefix "_intro", "file$, loop_file$", guarded<soundIntro<n>>},          \
      Def{prefix "_stop", "", guarded<soundStop<n>>},                             \
      Def{prefix "_fade", "volume, ms", guarded<soundFade<n>>},                   \
      Def{prefix "_fadeout", "ms", guarded<soundFadeOut<n>>},                     \
      Def{prefix "_vol", "volume", guarded<soundVol<n>>},                         \
      Def{prefix "_pan", "pan", guarded<soundPan<n>>},                            \
      Def{prefix "_wait", "", guardedWait<soundWait<n>>},                         \
      Def{prefix "_stat", "", guarded<soundStat<n>>},                             \
      Def{prefix "_get_fn$", "", guarded<soundFileName<n>>},                      \
      Def{prefix "_is_loop", "", guarded<soundIsLoop<n>>}
// Here voice is the bool that picks group and setting at compile time. Pan has separate table
// entries, as the two groups keep it pending in different places.
#define SORVEN_NUMBERED_BUILTINS(prefix, voice)                                            \
  Def{prefix, "ch, file$ [, loop]", guarded<numberedPlay<voice>>},                         \
      Def{prefix "_stop", "ch", guarded<numberedStop<voice>>},                             \
      Def{prefix "_fade", "ch, volume, ms", guarded<numberedFade<voice>>},                 \
      Def{prefix "_fadeout", "ch, ms", guarded<numberedFadeOut<voice>>},                   \
      Def{prefix "_vol", "ch, volume", guarded<numberedVol<voice>>},                       \
      Def{prefix "_wait", "ch", guardedWait<numberedWait<voice>>},                         \
      Def{prefix "_stat", "ch", guarded<numberedStat<voice>>},                             \
      Def{prefix "_get_fn$", "ch", guarded<numberedFileName<voice>>}

// Waiting forms go through guardedWait and the rest through guarded. The parameter text has to
// agree with the argument indexes that each function reads.
constexpr Def kSoundBuiltins[] = {
    {"music", "file$ [, loop]", guarded<music>},
    {"music_intro", "file$, loop_file$", guarded<musicIntro>},
    {"music_replace", "file$ [, loop]", guarded<musicReplace>},
    {"music_replace_intro", "file$, loop_file$", guarded<musicReplaceIntro>},
    {"music_stop", "", guarded<musicStop>},
    {"music_fade", "volume, ms", guarded<musicFade>},
    {"music_fadeout", "ms", guarded<musicFadeOut>},
    {"music_fadeout_wait", "ms", guardedWait<musicFadeOutWait>},
    {"music_vol", "volume", guarded<musicVol>},
    {"music_frequency", "hz", guarded<musicFrequency>},
    {"music_wait", "", guardedWait<musicWait>},
    {"music_stat", "", guarded<musicStat>},
    {"music_stat_reset", "", guarded<musicStatReset>},
    {"music_pause", "", guarded<musicPause>},
    {"music_resume", "", guarded<musicResume>},
    {"music_push", "", guarded<musicPush>},
    {"music_pop", "", guarded<musicPop>},
    SORVEN_EFFECT_BUILTINS("sound", 0),
    SORVEN_EFFECT_BUILTINS("sound2", 1),
    SORVEN_EFFECT_BUILTINS("sound3", 2),
    SORVEN_EFFECT_BUILTINS("sound4", 3),
    {"sound_file_exist", "file$", guarded<soundFileExist>},
    {"voice", "file$ [, loop_digit]", guarded<voice>},
    {"voice_direct", "file$ [, loop]", guarded<voiceDirect>},
    {"voice_stop", "", guarded<voiceStop>},
    {"voice_fade", "volume, ms", guarded<voiceFade>},
    {"voice_fadeout", "ms", guarded<voiceFadeOut>},
    {"voice_vol", "volume", guarded<voiceVol>},
    {"voice_pan", "pan", guarded<voicePan>},
    {"voice_wait", "", guardedWait<voiceWait>},
    {"voice_stat", "", guarded<voiceStat>},
    {"voice_get_fn$", "", guarded<voiceFileName>},
    {"voice_male", "", guarded<voiceMale>},
    {"voice_skip", "", guarded<voiceSkip>},
    SORVEN_NUMBERED_BUILTINS("sound_ch", false),
    {"sound_ch_pan", "ch, pan", guarded<soundChPan>},
    SORVEN_NUMBERED_BUILTINS("voice_ch", true),
    {"voice_ch_pan", "ch, pan", guarded<voiceChPan>},
};
#undef SORVEN_EFFECT_BUILTINS
#undef SORVEN_NUMBERED_BUILTINS

}  // namespace

void registerSoundBuiltins(vm::BuiltinRegistry& registry, SoundChannels& channels) {
  registry.addTable<C>(kSoundBuiltins, channels);
}

// Declarations come from the same table as the handlers, so a new entry reaches both.
vm::BuiltinSection soundBuiltinSection() { return {"sound", vm::declarationsOf<C>(kSoundBuiltins)}; }

}  // namespace sorven::sound
