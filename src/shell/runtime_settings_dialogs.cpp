/*
 * Runs the settings dialogs, each in the same three steps: collect the current values and the
 * defaults, show the dialog, and on OK store the answer and apply it to the running game. Cancel
 * returns before any of the answer is stored, though the configuration dialog still remembers its
 * last page. The screen dialog and the configuration dialog's screen page share screenChoices(),
 * screenNow(), screenSetup() and applyScreen(), which must all work on one ScreenChoices because
 * the dialog answers with an index into its list. The font name and the excluded fonts live in
 * builtins_, where the script built-ins use them too.
 */
#include "shell/runtime_settings_dialogs.h"

#include <algorithm>

#include "common/format.h"
#include "platform/settings_dialogs.h"
#include "shell/config_keys.h"
#include "shell/settings_builtins.h"
#include "text/font_families.h"

namespace sorven::shell {
RuntimeSettingsDialogs::RuntimeSettingsDialogs(const RuntimeServices& services, SettingsDialogLinks links)
    : services_(services), links_(std::move(links)) {}

RuntimeSettingsDialogs::~RuntimeSettingsDialogs() = default;

void RuntimeSettingsDialogs::registerBuiltins(vm::BuiltinRegistry& registry) {
  registerSettingBuiltins(registry, builtins_);
}

// Replaces the dialogs used from now on, and any reference taken from dialogs() earlier is then
// dead. Passing null makes the next dialogs() call build the usual ones again.
void RuntimeSettingsDialogs::useDialogs(std::unique_ptr<platform::SettingsDialogs> dialogs) {
  dialogs_ = std::move(dialogs);
}

// Made on first use, so a run that opens no settings dialog never creates any. Headless runs get
// their own kind.
platform::SettingsDialogs& RuntimeSettingsDialogs::dialogs() {
  if (!dialogs_)
    dialogs_ = services_.headless ? platform::makeHeadlessSettingsDialogs() : platform::makeQtSettingsDialogs();
  return *dialogs_;
}

bool RuntimeSettingsDialogs::speedDialog() {
  Settings& s = links_.settings;
  // CTRLKEYDEF carries two facts: 0 leaves the Ctrl box out, 1 shows it with its default on, and
  // any other value shows it with its default off.
  int ctrlKey = s.get(env::CTRLKEYDEF);
  platform::SpeedValues now{s.get(reg::EffectSpeed), s.get(reg::MojiSpeed), s.get(reg::AutoSpeed),
                            links_.input.modes().fastModeFlagAR != 0};
  platform::SpeedDialogSetup setup{{s.get(env::EFFECTSPEED), s.get(env::MOJISPEED), s.get(env::AUTOSPEED), ctrlKey == 1},
                                   ctrlKey != 0};
  std::optional<platform::SpeedValues> chosen = dialogs().speed(message("スピード設定"), now, setup);
  if (!chosen) return false;
  s.set(reg::EffectSpeed, chosen->effect);
  s.set(reg::MojiSpeed, chosen->text);
  s.set(reg::AutoSpeed, chosen->autoPlay);
  // Without the box the answer says nothing about Ctrl, so the flag stays as it was. With it, the
  // live flag changes the running game and the registry entry keeps the choice.
  if (setup.ctrlBox) {
    links_.input.modes().fastModeFlagAR = chosen->ctrlSkipsReadOnly ? 1 : 0;
    services_.registry.setInt("FastModeFlg_AR", chosen->ctrlSkipsReadOnly ? 1 : 0);
  }
  return true;
}

bool RuntimeSettingsDialogs::volumeDialog() {
  Settings& s = links_.settings;
  // The settings store "on" while the dialog shows "off", so every switch is inverted on the way
  // in and again on the way out: a stored TalkMale of 0 becomes maleOff = true, and OK writes 0
  // back.
  auto off = [&s](const RegIntKey& key) { return s.get(key) == 0; };
  // The values go in by position, voice before music, so the order of this list matters.
  platform::VolumeValues now{s.get(reg::VoiceVolume), s.get(reg::MusicVolume), s.get(reg::SoundVolume),
                             off(reg::TalkMale),      off(reg::TalkFemale),   off(reg::PlayMusic),
                             off(reg::PlaySound)};
  platform::VolumeDialogSetup setup;
  setup.defaults = {s.get(env::VOICEVOL),        s.get(env::MUSICVOL),         s.get(env::SOUNDVOL),
                    s.get(env::ISTALKMALE) == 0, s.get(env::ISTALKFEMALE) == 0, s.get(env::ISPLAYMUSIC) == 0,
                    s.get(env::ISPLAYSOUND) == 0};
  setup.alternativeLabel = s.get(env::ALTGENDER);
  setup.genderFree = s.get(env::GENDERFREE) != 0;
  setup.musicPreview = links_.musicPreview;
  std::optional<platform::VolumeValues> chosen = dialogs().volume(message("サウンド設定"), now, setup);
  if (!chosen) {
    // The player may have started a preview in the dialog, so both ways out end it.
    endMusicPreview();
    return false;
  }
  s.set(reg::MusicVolume, chosen->music);
  s.set(reg::VoiceVolume, chosen->voice);
  s.set(reg::SoundVolume, chosen->sound);
  s.set(reg::TalkMale, chosen->maleOff ? 0 : 1);
  s.set(reg::TalkFemale, chosen->femaleOff ? 0 : 1);
  s.set(reg::PlayMusic, chosen->musicOff ? 0 : 1);
  s.set(reg::PlaySound, chosen->soundOff ? 0 : 1);
  // applySound() is given no values and works from what is stored, so it has to follow the writes
  // above.
  applySound();
  endMusicPreview();
  return true;
}

bool RuntimeSettingsDialogs::voiceDialog() {
  Settings& s = links_.settings;
  platform::VoiceValues now;
  // A level of 0 means the character is off and any other level means on. OK writes only 0 or
  // 1000, so a level of 500 reads as on and is stored as 1000.
  for (int i = 0; i < platform::kVoiceCharacters; ++i) now.off[i] = s.voiceSetupLevel(i) == 0;
  now.allOff = s.get(reg::TalkFemale) == 0;
  platform::VoiceDialogSetup setup{voiceNames_, voiceLabels_};
  std::optional<platform::VoiceValues> chosen = dialogs().voices(message("音声個別設定"), now, setup);
  if (!chosen) return false;
  for (int i = 0; i < platform::kVoiceCharacters; ++i) s.setVoiceSetupLevel(i, chosen->off[i] ? 0 : 1000);
  // "All off" is the same TalkFemale switch that the volume dialog shows as its female box, so a
  // change in one dialog appears in the other.
  services_.registry.setInt("IsTalkFemale", chosen->allOff ? 0 : 1);
  s.set(reg::TalkFemale, chosen->allOff ? 0 : 1);
  applySound();
  return true;
}

bool RuntimeSettingsDialogs::extraDialog() {
  Settings& s = links_.settings;
  platform::ExtraValues now{s.get(reg::WindowColor), s.get(reg::KokkaWait),    s.get(reg::HOnseiMale) != 0,
                            s.get(reg::HOnseiFemale) != 0, s.get(reg::SpkCont), s.get(reg::HSceneNormal),
                            s.get(reg::HSceneYuri)};
  std::optional<platform::ExtraValues> chosen = dialogs().extra(message("拡張設定"), now);
  if (!chosen) return false;
  s.set(reg::WindowColor, chosen->windowColor);
  s.set(reg::KokkaWait, chosen->kokkaWait);
  // These two keys are stored as "cut", so 1 silences the voice. That is the opposite sense to
  // TalkMale and TalkFemale, where 0 does.
  s.set(reg::HOnseiMale, chosen->hVoiceMaleCut ? 1 : 0);
  s.set(reg::HOnseiFemale, chosen->hVoiceFemaleCut ? 1 : 0);
  s.set(reg::SpkCont, chosen->speechContinues);
  s.set(reg::HSceneNormal, chosen->hSceneNormal);
  s.set(reg::HSceneYuri, chosen->hSceneYuri);
  return true;
}

// Takes the monitor, the list and the stored choice together, once per dialog. Building the list
// again after the dialog could shift its entries, and the chosen index would then point at another
// resolution.
RuntimeSettingsDialogs::ScreenChoices RuntimeSettingsDialogs::screenChoices() {
  Settings& s = links_.settings;
  platform::Monitors monitors = links_.screen.monitors();
  ResolutionSetup setup;
  setup.useDirect3D = s.get(env::USEDIRECT3D) != 0;
  setup.detectWide = s.get(env::DETECTWIDEMONITOR) != 0;
  setup.screenWidth = s.get(env::CLIENT_WIDTH);
  setup.screenHeight = s.get(env::CLIENT_HEIGHT);
  setup.monitorWidth = monitors.primary.width;
  setup.monitorHeight = monitors.primary.height;
  setup.reduced = s.get(reg::RegSyukusyou);
  for (platform::ClientSize mode : monitors.modes) setup.modes.push_back({mode.width, mode.height});
  ScreenChoices c;
  c.list = resolutionList(setup);
  // The label stays empty because the stored choice consists only of its numbers; sameChoice() is
  // what finds its entry in the list.
  c.stored = {"", s.get(reg::FullScFreq), s.get(reg::FullScBits), s.get(reg::FullScWide5), s.get(reg::RegWidth3),
              s.get(reg::RegHeight3)};
  c.aspectClass = modeAspect(monitors.primary.width, monitors.primary.height);
  return c;
}

platform::ScreenValues RuntimeSettingsDialogs::screenNow(const ScreenChoices& c) {
  platform::ScreenValues now;
  auto stored = std::find_if(c.list.begin(), c.list.end(), [&](const Resolution& r) { return r.sameChoice(c.stored); });
  // A stored choice that the list no longer offers shows as the first entry. Pressing OK then
  // stores that entry, because applyScreen() sees it differ from the stored one.
  now.resolution = stored == c.list.end() ? 0 : static_cast<int>(stored - c.list.begin());
  now.topmost = links_.screen.topmost();
  now.fit = links_.settings.get(reg::FullScreenFit) != 0;
  now.fullScreen = links_.screen.fullScreen();
  now.saveWindowPlace = links_.settings.get(reg::SaveScreenpos) != 0;
  return now;
}

platform::ScreenDialogSetup RuntimeSettingsDialogs::screenSetup(const ScreenChoices& c) {
  Settings& s = links_.settings;
  platform::ScreenDialogSetup setup;
  for (const Resolution& r : c.list) setup.resolutions.push_back(r.label);
  setup.accelerated = s.get(env::USEDIRECT3D) != 0;
  setup.fitBox = s.get(env::FITTOSCREEN) != 0;
  int monitorWidth = links_.screen.monitors().primary.width;
  // A width of 0 or less counts as unknown and forbids nothing. Otherwise window mode needs 1280
  // and full screen 1024: a monitor 1152 wide allows full screen only, one 1920 wide allows both.
  setup.windowModeAllowed = monitorWidth <= 0 || monitorWidth >= 1280;
  setup.fullScreenAllowed = monitorWidth <= 0 || monitorWidth >= 1024;
  // "初期化": the standard entry of the stored aspect class, the mode kept.
  auto standard = std::find_if(c.list.begin(), c.list.end(),
                               [&](const Resolution& r) { return r.width == 0 && r.aspect == c.stored.aspect; });
  // Falls back to the first entry when the list has no standard entry for that aspect.
  setup.defaults.resolution = standard == c.list.end() ? 0 : static_cast<int>(standard - c.list.begin());
  setup.defaults.fullScreen = links_.screen.fullScreen();
  setup.defaults.fit = setup.accelerated;
  return setup;
}

// `page` is true for the configuration dialog's screen page, and only then are the window place
// and the window or full screen choice taken from the answer. The separate screen dialog passes
// false, and those two values are ignored.
void RuntimeSettingsDialogs::applyScreen(const platform::ScreenValues& v, const ScreenChoices& c, bool page) {
  Settings& s = links_.settings;
  links_.screen.setTopmost(v.topmost);
  if (page) s.set(reg::SaveScreenpos, v.saveWindowPlace ? 1 : 0);
  int oldFit = s.get(reg::FullScreenFit), fit = oldFit;
  // The box counts only when FITTOSCREEN is set and Direct3D is off; otherwise the old value
  // stays. Unticked gives 0. Ticked keeps a non-zero value, so 3 stays 3, and turns 0 into 1.
  if (s.get(env::FITTOSCREEN) != 0 && s.get(env::USEDIRECT3D) == 0) fit = !v.fit ? 0 : oldFit != 0 ? oldFit : 1;
  // An index outside the list is moved to its nearest end. The list must have at least one entry.
  const Resolution& chosen = c.list.at(std::clamp(v.resolution, 0, static_cast<int>(c.list.size()) - 1));
  // These two aspects override the box: 3 derives the fit from the monitor's own class, so class 0
  // gives 1, and 4 always gives 4.
  if (chosen.aspect == 3) fit = c.aspectClass + 1;
  if (chosen.aspect == 4) fit = 4;
  bool newResolution = !chosen.sameChoice(c.stored);
  // Full screen is left before the new choice is stored and handed over, so the mode is not
  // changed underneath it. On the configuration page the last step enters it again if the player
  // wants it; after the separate dialog the game stays in its window.
  if ((fit != oldFit || newResolution) && links_.screen.fullScreen()) links_.screen.setFullScreen(false);
  s.set(reg::FullScreenFit, fit);
  if (newResolution) {
    s.set(reg::FullScFreq, chosen.frequency);
    s.set(reg::FullScBits, chosen.depth);
    s.set(reg::FullScWide5, chosen.aspect);
    s.set(reg::RegWidth3, chosen.width);
    s.set(reg::RegHeight3, chosen.height);
  }
  // Reads the size and the aspect back from the settings, so the values just stored are used after
  // a new choice and the old ones when only the fit changed.
  if (fit != oldFit || newResolution)
    links_.screen.setFullScreenChoice(fit, {s.get(reg::RegWidth3), s.get(reg::RegHeight3)}, s.get(reg::FullScWide5));
  if (page && v.fullScreen != links_.screen.fullScreen()) links_.screen.setFullScreen(v.fullScreen);
}

bool RuntimeSettingsDialogs::screenDialog() {
  // Kept until after the dialog, so the answer's index is looked up in the same list the player
  // saw.
  ScreenChoices choices = screenChoices();
  std::optional<platform::ScreenValues> chosen =
      dialogs().screen(message("スクリーン詳細設定"), screenNow(choices), screenSetup(choices));
  if (!chosen) return false;
  applyScreen(*chosen, choices, false);
  return true;
}

bool RuntimeSettingsDialogs::configDialog() {
  Settings& s = links_.settings;
  Registry& registry = services_.registry;
  auto off = [&s](const RegIntKey& key) { return s.get(key) == 0; };
  int ctrlKey = s.get(env::CTRLKEYDEF);
  platform::ConfigValues now;
  now.speed = {s.get(reg::EffectSpeed), s.get(reg::MojiSpeed), s.get(reg::AutoSpeed),
               links_.input.modes().fastModeFlagAR != 0};
  // Read and written directly in the registry under its literal name; an absent entry counts as
  // off.
  now.keepFastSkip = registry.getInt("KEEPFASTSKIP", 0) != 0;
  now.quickloadConfirm = s.get(reg::QuickloadFailsafe) != 0;
  now.quicksaveConfirm = s.get(reg::QuicksaveFailsafe) != 0;
  now.volume = {s.get(reg::VoiceVolume), s.get(reg::MusicVolume), s.get(reg::SoundVolume), off(reg::TalkMale),
                off(reg::TalkFemale),    off(reg::PlayMusic),     off(reg::PlaySound)};
  now.musicDownVolume = s.get(reg::VoiceMusicdownVol);
  now.voiceContinues = s.get(reg::VoiceContinue) != 0;
  now.musicDown = s.get(reg::VoiceMusicdown) != 0;
  ScreenChoices screen = screenChoices();
  now.screen = screenNow(screen);
  now.fontFace = builtins_.fontName;
  now.page = s.get(reg::CONFIG_LASTPAGE);
  platform::ConfigDialogSetup setup;
  setup.speed = {{s.get(env::EFFECTSPEED), s.get(env::MOJISPEED), s.get(env::AUTOSPEED), ctrlKey == 1}, ctrlKey != 0};
  // QUICKLOAD_FAILSAFE decides for both confirmation boxes: 2 hides the quick save box as well. As
  // a default for quick load, 0 is off and any other value is on.
  setup.failsafeBoxes = s.get(env::QUICKLOAD_FAILSAFE) != 2;
  setup.quickloadDefault = s.get(env::QUICKLOAD_FAILSAFE) != 0;
  setup.quicksaveDefault = s.get(env::QUICKSAVE_FAILSAFE) != 0;
  setup.volume.defaults = {s.get(env::VOICEVOL),        s.get(env::MUSICVOL),          s.get(env::SOUNDVOL),
                           s.get(env::ISTALKMALE) == 0, s.get(env::ISTALKFEMALE) == 0, s.get(env::ISPLAYMUSIC) == 0,
                           s.get(env::ISPLAYSOUND) == 0};
  setup.volume.alternativeLabel = s.get(env::ALTGENDER);
  setup.volume.genderFree = s.get(env::GENDERFREE) != 0;
  setup.volume.musicPreview = links_.musicPreview;
  setup.screen = screenSetup(screen);
  // The first argument is false here, so the list is not narrowed to the fonts that fontDialog()
  // asks for when `proportional` is false.
  setup.fontFamilies = text::japaneseFamilies(false, builtins_.excludedFonts);
  platform::ConfigAnswer answer = dialogs().config(message("コンフィグレーション"), now, setup);
  s.set(reg::CONFIG_LASTPAGE, answer.page);  // on OK and on Cancel
  // No values means Cancel. Only the page number, stored just above, survives it.
  if (!answer.values) {
    endMusicPreview();
    return false;
  }
  const platform::ConfigValues& v = *answer.values;
  s.set(reg::MusicVolume, v.volume.music);
  s.set(reg::VoiceVolume, v.volume.voice);
  s.set(reg::SoundVolume, v.volume.sound);
  s.set(reg::TalkMale, v.volume.maleOff ? 0 : 1);
  s.set(reg::TalkFemale, v.volume.femaleOff ? 0 : 1);
  s.set(reg::PlayMusic, v.volume.musicOff ? 0 : 1);
  s.set(reg::PlaySound, v.volume.soundOff ? 0 : 1);
  s.set(reg::VoiceContinue, v.voiceContinues ? 1 : 0);
  // Panning is not taken from the answer; its current value is stored again unchanged.
  s.set(reg::VoicePanning, s.get(reg::VoicePanning));
  s.set(reg::VoiceMusicdown, v.musicDown ? 1 : 0);
  s.set(reg::VoiceMusicdownVol, v.musicDownVolume);
  s.set(reg::EffectSpeed, v.speed.effect);
  s.set(reg::MojiSpeed, v.speed.text);
  s.set(reg::AutoSpeed, v.speed.autoPlay);
  registry.setInt("KEEPFASTSKIP", v.keepFastSkip ? 1 : 0);
  // Only a face chosen on the page: the one the scripts gave the console stays otherwise.
  if (!v.fontFace.empty() && v.fontFace != now.fontFace) chooseFace(v.fontFace);
  // With the boxes hidden the player could not answer, so the stored confirmations are left alone.
  if (setup.failsafeBoxes) {
    s.set(reg::QuickloadFailsafe, v.quickloadConfirm ? 1 : 0);
    s.set(reg::QuicksaveFailsafe, v.quicksaveConfirm ? 1 : 0);
  }
  if (setup.speed.ctrlBox) {
    links_.input.modes().fastModeFlagAR = v.speed.ctrlSkipsReadOnly ? 1 : 0;
    registry.setInt("FastModeFlg_AR", v.speed.ctrlSkipsReadOnly ? 1 : 0);
  }
  applySound();
  endMusicPreview();
  // Uses the choices taken before the dialog opened. Passing true lets the page's window place and
  // screen mode take effect as well.
  applyScreen(v.screen, screen, true);
  return true;
}

// Returns the face to use in every case: the chosen one, or on Cancel the one passed in, with
// nothing changed. The caller therefore cannot tell Cancel from choosing the same face again.
std::string RuntimeSettingsDialogs::fontDialog(const std::string& sjisFace, bool proportional) {
  std::vector<std::string> families = text::japaneseFamilies(!proportional, builtins_.excludedFonts);
  std::optional<std::string> chosen = dialogs().font(message("フォント選択"), families, sjisFace, !proportional);
  if (!chosen) return sjisFace;
  chooseFace(*chosen);
  return *chosen;
}

// The face chosen is the one get_font_name$ gives and the message console's text face.
void RuntimeSettingsDialogs::chooseFace(const std::string& sjisFace) {
  builtins_.fontName = sjisFace;
  // The link may be empty, and then only the name given to scripts changes.
  if (links_.setTextFace) links_.setTextFace(sjisFace);
}

// Names and labels are kept until voiceDialog() next opens. An index outside the table is ignored
// without an error, so a script's number needs no check by the caller.
void RuntimeSettingsDialogs::setVoiceName(int character, std::string sjisName) {
  if (character >= 0 && character < platform::kVoiceCharacters) voiceNames_[character] = std::move(sjisName);
}

void RuntimeSettingsDialogs::setVoiceLabel(int label, std::string sjisText) {
  if (label >= 0 && label < platform::kVoiceLabels) voiceLabels_[label] = std::move(sjisText);
}

}  // namespace sorven::shell
