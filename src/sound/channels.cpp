/*
 * Starts, stops and polls the streams behind the scripts' music, effects and voice, and records
 * what the channels play. A start resolves the name to an existing file, scales the player's
 * volume by the channel's pending one and creates the stream; the pending volume then becomes the
 * current one and falls back to 1000. Music names are recorded even while jumpSkip holds the
 * stream back, so settingsChanged can start it later. Waits are polled: the caller keeps the
 * deadline, passes 0 to begin and calls again until it gets true.
 */
#include "sound/channels.h"

#include <algorithm>

#include "common/format.h"
#include "common/sjis.h"
#include "storage/file_access.h"

namespace sorven::sound {
namespace {

constexpr std::string_view kNoVoice = "##nw##";

// The name without its folders and its extension, walking Shift-JIS characters so that a
// trail byte 0x5C is not taken for a folder separator.
std::string baseName(std::string_view name) {
  size_t start = 0, dot = std::string_view::npos;
  for (size_t at = 0; at < name.size(); at += sjis::charLength(name, at)) {
    if (name[at] == '\\' || name[at] == '/') {
      start = at + 1;
      // A dot in a folder name must not count as the start of the extension: "a.b/c" gives "c".
      dot = std::string_view::npos;
    } else if (name[at] == '.') {
      dot = at;
    }
  }
  size_t end = dot == std::string_view::npos ? name.size() : dot;
  return std::string(name.substr(start, end - start));
}

// The product is taken in 64 bits so that it cannot overflow; a setting of 650 at volume 500 gives
// 325.
int32_t scaled(int32_t setting, int32_t volume) { return static_cast<int32_t>(int64_t{setting} * volume / 1000); }

// A deadline that is never 0, which the waits read as "not waiting yet".
int32_t deadlineAfter(int32_t now, int32_t ms) {
  int32_t at = static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(ms));
  return at == 0 ? 1 : at;
}
// The signed difference keeps the comparison right when the clock wraps past INT32_MAX, for
// deadlines less than 2^31 ms away.
bool passed(int32_t deadline, int32_t now) { return static_cast<int32_t>(static_cast<uint32_t>(now) - deadline) >= 0; }

}  // namespace

std::optional<std::string> SoundChannels::resolve(std::string_view name, std::string_view who, bool report) {
  std::string base = baseName(name);
  // The extension the script gave plays no part: "bgm/A.mp3" is looked up as "A.wav", then as
  // "A.ogg".
  for (const char* extension : {".wav", ".ogg"})
    if (!base.empty() && s_.files.resourceExists(base + extension)) return sjis::toLower(base + extension);
  if (report) {
    SoundSettings settings = s_.settings();
    std::string text = message("%s : ファイル[%s]が存在しません", std::string(who).c_str(), std::string(name).c_str());
    if (settings.reportMissing) s_.errors.report(text);
    if (settings.logMissing) s_.errors.warn(text);
  }
  return std::nullopt;
}

void SoundChannels::startMusic(std::string_view file, std::string_view loopFile, int32_t loop, std::string_view who) {
  if (file.empty()) return stopMusic();
  // Both names are resolved before anything changes, so a missing file leaves the current music
  // playing.
  std::optional<std::string> first = resolve(file, who);
  if (!first) return;
  std::optional<std::string> second;
  if (!loopFile.empty() && !(second = resolve(loopFile, who))) return;
  std::string loopName = second.value_or("");
  // Music that is already going is not restarted, and a pending volume stays pending.
  if (s_.streams.status(music.id) != 0 && *first == music.file && loopName == music.loopFile) return;
  music.file = *first;
  music.loopFile = loopName;
  music.loop = loop;
  s_.streams.stop(music.id);
  music.id = 0;
  if (!s_.jumpSkip())
    music.id = s_.streams.create(music.file, music.loopFile,
                                 scaled(s_.settings().effectiveMusicVolume(), music.pendingVolume), loop);
  music.currentVolume = std::exchange(music.pendingVolume, 1000);
}

void SoundChannels::stopMusic() {
  s_.streams.stop(music.id);
  music.id = 0;
  music.file.clear();
  music.loopFile.clear();
  music.pendingVolume = 1000;
}

void SoundChannels::startEffect(int index, std::string_view file, std::string_view loopFile, int32_t loop) {
  Effect& e = effects[index];
  std::string who = index == 0 ? "sound" : "sound" + std::to_string(index + 1);
  // Unlike music, the old effect is stopped and its names are cleared before the lookup, so a
  // missing file leaves the channel silent.
  s_.streams.stop(e.id);
  e.id = 0;
  e.loop = loop;
  e.file.clear();
  e.loopFile.clear();
  std::optional<std::string> first = resolve(file, who);
  if (!first) return;
  std::optional<std::string> second;
  if (!loopFile.empty() && !(second = resolve(loopFile, who))) return;
  e.file = *first;
  e.loopFile = second.value_or("");
  SoundSettings settings = s_.settings();
  if (settings.effectsPlay() && !s_.jumpSkip()) {
    e.id = s_.streams.create(e.file, e.loopFile, scaled(settings.soundVolume, e.pendingVolume), loop);
    if (e.pendingPan != 0) s_.streams.setPan(e.id, e.pendingPan);
  }
  e.currentVolume = std::exchange(e.pendingVolume, 1000);
  e.pendingPan = 0;
}

void SoundChannels::markNextVoiceMale() {
  if (console_) return console_->markMale();
  voice.nextMale = true;
}

void SoundChannels::markNextVoiceSkipped() {
  if (console_) return console_->markSkip();
  voice.nextSkip = true;
}

void SoundChannels::playVoiceRecordText(const std::string& record) {
  if (console_) return console_->execute(record);
  // "v", one loop digit, the file name.
  VoiceRecord r;
  // A missing or non-digit second character counts as 0, and the name still begins at the third.
  r.loopDigit = record.size() > 1 && record[1] >= '0' && record[1] <= '9' ? record[1] - '0' : 0;
  r.file = record.size() > 2 ? record.substr(2) : "";
  // Taking the marks with exchange limits them to this one record.
  r.male = std::exchange(voice.nextMale, false);
  r.skip = std::exchange(voice.nextSkip, false);
  playVoice(r);
}

void SoundChannels::playVoice(const VoiceRecord& r) {
  SoundSettings settings = s_.settings();
  bool talks = r.male ? settings.talkMale : settings.talkFemale;
  bool mayPlay = r.live || (!r.skip && talks && settings.voiceVolume != 0);
  // Returning before the stop lets the voice already playing go on and keeps the pending volume
  // and pan for the next record.
  if (r.file == kNoVoice) return;
  s_.streams.stop(voice.id);
  voice.id = 0;
  std::optional<std::string> file = resolve(r.file, "voice");
  // A voice with a nonzero loop digit starts even in skip mode. The file is resolved before this
  // test, so a missing one is reported even when the voice may not play.
  if (file && mayPlay && (r.loopDigit != 0 || !s_.skipMode())) {
    if (settings.fastVoice) s_.streams.setNextFastVoice();
    if (voice.pendingPan != 0) s_.streams.setNextPan(voice.pendingPan);
    voice.id = s_.streams.create(*file, "", scaled(settings.voiceVolume, voice.pendingVolume), r.loopDigit);
  }
  voice.currentVolume = std::exchange(voice.pendingVolume, 1000);
  voice.pendingPan = 0;
}

bool SoundChannels::waitWhilePlaying(int32_t& deadline, int32_t id) {
  int32_t now = s_.scriptNow();
  // Between deadlines the stream is not asked, which limits the status checks to one per 10 ms of
  // script time; skip mode cuts through.
  if (deadline != 0 && !passed(deadline, now) && !s_.skipMode()) return false;
  if (s_.streams.status(id) != 1) return true;
  if (s_.skipMode()) {
    s_.streams.stop(id);
    return true;
  }
  deadline = deadlineAfter(now, 10);
  return false;
}

bool SoundChannels::waitFor(int32_t& deadline, int32_t ms) {
  int32_t now = s_.scriptNow();
  // The first call only sets the deadline and returns false, even in skip mode or with ms 0.
  if (deadline == 0) {
    deadline = deadlineAfter(now, ms);
    return false;
  }
  return s_.skipMode() || passed(deadline, now);
}

bool SoundChannels::validChannel(int32_t ch, std::string_view who) {
  if (ch >= 0 && ch < kNumberedChannels) return true;
  s_.errors.report(message("%s : chは0～%dです", std::string(who).c_str(), kNumberedChannels - 1));
  return false;
}

void SoundChannels::reset(bool keep) {
  if (keep) return;
  // The streams stop first, because the assignments below drop their ids.
  s_.streams.stopAll();
  music = {};
  effects = {};
  voice = {};
  soundCh = {};
  voiceCh = {};
}

void SoundChannels::settingsChanged() {
  SoundSettings settings = s_.settings();
  if (s_.streams.status(music.id) == 0 && !music.file.empty()) {
    // startMusic consumes the pending volume, so the current one is put back to survive the
    // restart. It also takes views and assigns to the music fields, hence the copies of both
    // names.
    music.pendingVolume = music.currentVolume;
    std::string file = music.file, loopFile = music.loopFile;
    startMusic(file, loopFile, music.loop, "music");
  }
  if (!settings.effectsPlay())
    for (Effect& e : effects) s_.streams.stop(std::exchange(e.id, 0));
}

void SoundChannels::previewMusicVolume(int32_t volume) {
  previewing_ = true;
  // A slider at 500 with the script's volume at 800 gives 400.
  s_.streams.setVolume(music.id, scaled(std::clamp(volume, 0, 1000), music.currentVolume));
}

// Only after a preview: a fade the script started is left alone otherwise.
void SoundChannels::endMusicPreview() {
  if (!std::exchange(previewing_, false)) return;
  s_.streams.setVolume(music.id, scaled(s_.settings().effectiveMusicVolume(), music.currentVolume));
}

}  // namespace sorven::sound
