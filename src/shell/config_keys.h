/*
 * Declares the setting keys as constant objects that pair a stored name with its default. The env
 * keys come from two macro lists, each expanded once into key objects and once into kKnownKeys, so
 * a key added to a list appears in both. Settings uses the address of a key object as its cache
 * key and to recognise the derived defaults. The objects are inline for that reason: one address
 * holds across all source files, and a copy of a key would count as a different key.
 */
#pragma once
// The settings every part reads, with their defaults: env keys from the settings file and
// registry values from the player's settings. Names are the ones the files hold.

#include <climits>

namespace sorven::shell {

// The default applies when the settings file has no such key; Settings does not clamp env values.
struct EnvIntKey {
  const char* name;
  int defaultValue;
};

struct EnvTextKey {
  const char* name;
  const char* utf8Default;  // converted to Shift-JIS when read
};

// The player's stored value comes first, then the default, which is either defaultValue or the
// current value of envDefault. Whichever is taken is clamped to min and max. Entries are filled by
// position, so a key with a range but no env default has to spell out nullptr.
struct RegIntKey {
  const char* name;
  int defaultValue;
  // When set, defaultValue is not used by Settings.
  const EnvIntKey* envDefault = nullptr;  // the default comes from this env key instead
  // Settings::set() applies the same range before it stores a value.
  int min = INT_MIN, max = INT_MAX;       // read values are clamped
};

struct RegTextKey {
  const char* name;
  const char* utf8Default;
};

namespace env {
// Notes inside the lists must be block comments: the backslashes join the list into one line, and
// a "//" would swallow all entries after it.
#define SORVEN_ENV_INT_KEYS(X) \
  X(CLIENT_WIDTH, 640) \
  X(CLIENT_HEIGHT, 480) \
  X(FREEFIXCLIENTAREA, 0) \
  X(DEFAULTISWIDE, -1) /* derived from the screen size, see Settings */ \
  X(DETECTWIDEMONITOR, 1) \
  X(FITTOSCREEN, 0) \
  X(IGNORESCREENMODE, 0) \
  X(USEDIRECT3D, 0) \
  X(MAX_FPS, 1000) \
  X(DISABLEFSMENUMOUSE, 0) \
  X(FORCEDISTRIBUTE, 0) \
  X(OLUMENU, 0) \
  X(TAVIMENU, 0) \
  X(QRNMENU, 0) \
  X(ZEPHMENU, 0) \
  X(MORELMENU, 0) \
  X(NOCONFIG, 0) \
  X(USEEXTRASETUP, 0) \
  X(CAPTUREDISABLE, 0) \
  X(FNDISABLE, 0) \
  X(FONTSEL, 0) \
  X(NOSAVEAS, 0) \
  X(RETLASTSEL_ENABLE, 0) \
  X(VOICESEL, 0) \
  X(WIDEMODEMENU, 0) \
  X(JOYUSE, 0) \
  X(GUIEXITDLG, 0) \
  X(LOADSAVEDISABLE, 0) \
  X(QUICKSAVE_FAILSAFE, 0) \
  X(QUICKLOAD_FAILSAFE, 2) \
  X(SAVETOMYDOC, 0) \
  X(DELETEREGISTORYATEXIST, 0) \
  X(MOJISPEED, 1000) \
  X(EFFECTSPEED, 1000) \
  X(AUTOSPEED, 1000) \
  X(MUSICVOL, 650) \
  X(SOUNDVOL, 650) \
  X(VOICEVOL, 1000) \
  X(ISPLAYMUSIC, 1) \
  X(ISPLAYSOUND, 1) \
  X(ISTALKMALE, 1) \
  X(ISTALKFEMALE, 1) \
  X(ISVOICECONTINUE, 0) \
  X(ISVOICEPANNING, 0) \
  X(GENDERFREE, 0) \
  X(CTRLKEYDEF, 0) \
  X(CAPSMODE, 0) \
  X(ERASEONSPACE, 0) \
  X(AGGSKIP, 0) \
  X(NOUPDATEONWAIT0, 0) \
  X(MOVIEMETHOD, 1) \
  X(KINSOKU_TYPE, 0) \
  X(SPACEINDENT, 1) \
  X(INDENTOFFSET, 0) \
  X(HAMIDEOUT, 1) \
  X(NAMEPOPUP, 1) \
  X(VOICESKIPDEF, 0) \
  X(TATEGAKI, 0) \
  X(FONTCACHESMART, 0) \
  X(FC_WIDTH, 0) \
  X(FC_HEIGHT, 0) \
  X(FC_PROPORTIONAL, 0) \
  X(FC_WIDTH2, 0) \
  X(FC_HEIGHT2, 0) \
  X(FC_PROPORTIONAL2, 0)
// The identifier doubles as the stored name, so renaming a key here also changes which entry of
// the settings file it reads.
#define SORVEN_DEFINE_KEY(NAME, DEFAULT) inline constexpr EnvIntKey NAME{#NAME, DEFAULT};
// X(MUSICVOL, 650) becomes inline constexpr EnvIntKey MUSICVOL{"MUSICVOL", 650}.
SORVEN_ENV_INT_KEYS(SORVEN_DEFINE_KEY)
#undef SORVEN_DEFINE_KEY

#define SORVEN_ENV_TEXT_KEYS(X) \
  X(TITLEBAR, "ＳＯＲＶＥＮ　スクリプトエンジン") \
  X(APPNAME, "ＳＯＲＶＥＮ　スクリプトエンジン") \
  X(VERSION, "Build Sat Jul 23 18:40:25 2016") \
  X(COPYRIGHT, "Copyright (C) Sorven for Linux") \
  X(URL, "") \
  X(SUPPORTURL, "") \
  X(SUPPORTSTR, "") \
  X(HELP_FILE, "none") \
  X(STARTUP, "start") \
  X(REG_GLOBAL, "SORVEN_SYSTEM") \
  X(REG_LOCAL, "SORVEN_RUNTIME") \
  X(CACHEFOLDER, "") \
  X(INSTFOL, "SorvenGames") \
  X(INSTTO, "SorvenGames") \
  X(CAPTURE_NAME, "Capture_") \
  X(FC_NAME, "") \
  X(FC_NAME2, "") \
  X(GYOUTOUKINSOKU, "") /* empty: the line breaker's own list */ \
  X(GYOUMATUKINSOKU, "") \
  X(ALTGENDER, "-")
#define SORVEN_DEFINE_KEY(NAME, DEFAULT) inline constexpr EnvTextKey NAME{#NAME, DEFAULT};
SORVEN_ENV_TEXT_KEYS(SORVEN_DEFINE_KEY)
#undef SORVEN_DEFINE_KEY

// Every key a settings file can set that the runtime reads.
#define SORVEN_KEY_NAME(NAME, DEFAULT) #NAME,
inline constexpr const char* kKnownKeys[] = {SORVEN_ENV_INT_KEYS(SORVEN_KEY_NAME) SORVEN_ENV_TEXT_KEYS(SORVEN_KEY_NAME)};
#undef SORVEN_KEY_NAME
}  // namespace env

namespace reg {
// 1 while a run is under way: beginRun() raises it, endRun() or the exit handler clears it. A
// value other than 0 at the start means that a run has not cleared it.
inline constexpr RegIntKey AbnormalTerminateFlg{"AbnormalTerminateFlg", 0};
inline constexpr RegIntKey AbnormalMovieTerminateFlg{"AbnormalMovieTerminateFlg", 0};
// Written by resolveWindowTitle() for titles with the multiple-instance prefix; mayStartBeside()
// and beginRun() then test it for exactly 1.
inline constexpr RegIntKey MULTIPLE_EXEC{"MULTIPLE_EXEC", 0};
// takeWindowState() reads it and puts it back to 0; endRun() stores the real state again at a
// normal end.
inline constexpr RegIntKey WinStat{"WinStat", 0};
// The same number that WindowRecord starts with, so a record whose position was never filled in
// stores the default again.
inline constexpr RegIntKey WinPosX{"WinPosX", -9999};
inline constexpr RegIntKey WinPosY{"WinPosY", -9999};
inline constexpr RegIntKey TOPMOST{"TOPMOST", 0};
inline constexpr RegIntKey FullScFreq{"FullScFreq", 0};
inline constexpr RegIntKey FullScBits{"FullScBits", 0};
// Settings does not hand out this -1 as the default: it gives 1 when FITTOSCREEN is 2 and 0
// otherwise. Code that passes defaultValue to the Registry directly would get the -1.
inline constexpr RegIntKey FullScreenFit{"FullScreenFit", -1};  // derived from FITTOSCREEN, see Settings
inline constexpr RegIntKey FullScWide5{"FullScWide5", 0};
inline constexpr RegIntKey RegWidth3{"RegWidth3", 0};
inline constexpr RegIntKey RegHeight3{"RegHeight3", 0};
inline constexpr RegIntKey RegSyukusyou{"RegSyukusyou", 0};
inline constexpr RegIntKey WideMode{"WideMode", 0};
inline constexpr RegIntKey DisableMenuPopup{"DisableMenuPopup", 0};
// Range 0 to 4: a stored 9 reads as 4, and a missing value as 1.
inline constexpr RegIntKey NANIDO{"NANIDO", 1, nullptr, 0, 4};
// Range 0 to 3: a stored -2 reads as 0.
inline constexpr RegIntKey GameSpeed{"GameSpeed", 1, nullptr, 0, 3};
// In the keys with an env default the 0 is a filler. With nothing stored, MojiSpeed takes
// MOJISPEED from the settings file, and 1000 when that is missing as well.
inline constexpr RegIntKey MojiSpeed{"MojiSpeed", 0, &env::MOJISPEED};
inline constexpr RegIntKey EffectSpeed{"EffectSpeed", 0, &env::EFFECTSPEED};
inline constexpr RegIntKey AutoSpeed{"AutoSpeed", 0, &env::AUTOSPEED};
// With no stored volume and no MUSICVOL in the settings file, this gives 650.
inline constexpr RegIntKey MusicVolume{"MusicVolume", 0, &env::MUSICVOL};
inline constexpr RegIntKey SoundVolume{"SoundVolume", 0, &env::SOUNDVOL};
inline constexpr RegIntKey VoiceVolume{"VoiceVolume", 0, &env::VOICEVOL};
// The env name differs from the registry name here, so the link is the pointer and not the
// spelling.
inline constexpr RegIntKey PlayMusic{"PlayMusic", 0, &env::ISPLAYMUSIC};
inline constexpr RegIntKey PlaySound{"PlaySound", 0, &env::ISPLAYSOUND};
inline constexpr RegIntKey TalkMale{"TalkMale", 0, &env::ISTALKMALE};
inline constexpr RegIntKey TalkFemale{"TalkFemale", 0, &env::ISTALKFEMALE};
inline constexpr RegIntKey VoiceContinue{"VoiceContinue", 0, &env::ISVOICECONTINUE};
inline constexpr RegIntKey VoicePanning{"VoicePanning", 0, &env::ISVOICEPANNING};
inline constexpr RegIntKey VoiceMusicdown{"VoiceMusicdown", 0};
inline constexpr RegIntKey VoiceMusicdownVol{"VoiceMusicdownVol", 500};
inline constexpr RegIntKey HOnseiMale{"HOnseiMale", 0};
inline constexpr RegIntKey HOnseiFemale{"HOnseiFemale", 0};
inline constexpr RegIntKey HSceneNormal{"HSceneNormal", 0};
inline constexpr RegIntKey HSceneYuri{"HSceneYuri", 0};
inline constexpr RegIntKey SpkCont{"SpkCont", 0};
inline constexpr RegIntKey KokkaWait{"KokkaWait", 0};
inline constexpr RegIntKey WindowColor{"WindowColor", 0};
inline constexpr RegIntKey FontAnti{"FontAnti", 1};
inline constexpr RegIntKey FontShadow{"FontShadow", 1};
inline constexpr RegIntKey Fuchidori{"Fuchidori", 1};
inline constexpr RegIntKey FontBold{"FontBold", 0};
inline constexpr RegIntKey FastVoicePlay{"FastVoicePlay", 0};
inline constexpr RegIntKey LogNoPic{"LogNoPic", 1};
inline constexpr RegIntKey LogNoVoice{"LogNoVoice", 1};
// The string is the name the value is stored under; with another spelling, values already saved
// would no longer be found.
inline constexpr RegIntKey ReprotNoPic{"ReprotNoPic", 0};
inline constexpr RegIntKey ReprotNoVoice{"ReprotNoVoice", 0};
inline constexpr RegIntKey SaveScreenpos{"SaveScreenpos", 1};
inline constexpr RegIntKey CONFIG_LASTPAGE{"CONFIG_LASTPAGE", 0};
inline constexpr RegIntKey QuickNum{"QuickNum", 0};
inline constexpr RegIntKey QuicksaveFailsafe{"QuicksaveFailsafe", 0, &env::QUICKSAVE_FAILSAFE};
// Falls back to 2 through its env key, whereas QuicksaveFailsafe falls back to 0.
inline constexpr RegIntKey QuickloadFailsafe{"QuickloadFailsafe", 0, &env::QUICKLOAD_FAILSAFE};
inline constexpr RegIntKey LOADSAVEDLG_NumBase{"LOADSAVEDLG_NumBase", 101};
// Has no env default: the 2 applies whatever MOVIEMETHOD says.
inline constexpr RegIntKey MoviePlayMethod{"MoviePlayMethod", 2};
inline constexpr RegIntKey JoyUse{"JoyUse", 0};
inline constexpr RegIntKey IsUsePasteCtrlV{"IsUsePasteCtrlV", 0};
inline constexpr RegIntKey AutoOpenErrorLine{"AutoOpenErrorLine", 1};

// Text defaults are UTF-8 here; Settings returns them as Shift-JIS, like the stored text.
inline constexpr RegTextKey Editor{"Editor", "none"};
inline constexpr RegTextKey WatchList{"WatchList", ""};
inline constexpr RegTextKey mpg{"mpg", ""};
inline constexpr RegTextKey mpeg{"mpeg", ""};

// VoiceSetupLvl0 ... VoiceSetupLvl29, 1000 each.
inline constexpr int kVoiceSetupLevels = 30;
// These levels have no key objects: Settings builds their names from the index, keeps them by
// index and does not clamp them.
inline constexpr int kVoiceSetupDefault = 1000;
}  // namespace reg

}  // namespace sorven::shell
