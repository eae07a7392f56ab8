#pragma once
// The settings every part reads, with their defaults: env keys from the settings file and
// registry values from the player's settings. Names are the ones the files hold.

#include <climits>

namespace sorven::shell {

struct EnvIntKey {
  const char* name;
  int defaultValue;
};

struct EnvTextKey {
  const char* name;
  const char* utf8Default;  // converted to Shift-JIS when read
};

struct RegIntKey {
  const char* name;
  int defaultValue;
  const EnvIntKey* envDefault = nullptr;  // the default comes from this env key instead
  int min = INT_MIN, max = INT_MAX;       // read values are clamped
};

struct RegTextKey {
  const char* name;
  const char* utf8Default;
};

namespace env {
#define SORVEN_ENV_INT(NAME, DEFAULT) inline constexpr EnvIntKey NAME{#NAME, DEFAULT};
SORVEN_ENV_INT(CLIENT_WIDTH, 640)
SORVEN_ENV_INT(CLIENT_HEIGHT, 480)
SORVEN_ENV_INT(FREEFIXCLIENTAREA, 0)
SORVEN_ENV_INT(DEFAULTISWIDE, -1)  // derived from the screen size, see Settings
SORVEN_ENV_INT(DETECTWIDEMONITOR, 1)
SORVEN_ENV_INT(FITTOSCREEN, 0)
SORVEN_ENV_INT(IGNORESCREENMODE, 0)
SORVEN_ENV_INT(USEDIRECT3D, 0)
SORVEN_ENV_INT(MAX_FPS, 1000)
SORVEN_ENV_INT(DISABLEFSMENUMOUSE, 0)
SORVEN_ENV_INT(FORCEDISTRIBUTE, 0)
SORVEN_ENV_INT(OLUMENU, 0)
SORVEN_ENV_INT(TAVIMENU, 0)
SORVEN_ENV_INT(QRNMENU, 0)
SORVEN_ENV_INT(ZEPHMENU, 0)
SORVEN_ENV_INT(MORELMENU, 0)
SORVEN_ENV_INT(NOCONFIG, 0)
SORVEN_ENV_INT(USEEXTRASETUP, 0)
SORVEN_ENV_INT(CAPTUREDISABLE, 0)
SORVEN_ENV_INT(FNDISABLE, 0)
SORVEN_ENV_INT(FONTSEL, 0)
SORVEN_ENV_INT(NOSAVEAS, 0)
SORVEN_ENV_INT(RETLASTSEL_ENABLE, 0)
SORVEN_ENV_INT(VOICESEL, 0)
SORVEN_ENV_INT(WIDEMODEMENU, 0)
SORVEN_ENV_INT(JOYUSE, 0)
SORVEN_ENV_INT(GUIEXITDLG, 0)
SORVEN_ENV_INT(LOADSAVEDISABLE, 0)
SORVEN_ENV_INT(QUICKSAVE_FAILSAFE, 0)
SORVEN_ENV_INT(QUICKLOAD_FAILSAFE, 2)
SORVEN_ENV_INT(SAVETOMYDOC, 0)
SORVEN_ENV_INT(DELETEREGISTORYATEXIST, 0)
SORVEN_ENV_INT(MOJISPEED, 1000)
SORVEN_ENV_INT(EFFECTSPEED, 1000)
SORVEN_ENV_INT(AUTOSPEED, 1000)
SORVEN_ENV_INT(MUSICVOL, 650)
SORVEN_ENV_INT(SOUNDVOL, 650)
SORVEN_ENV_INT(VOICEVOL, 1000)
SORVEN_ENV_INT(ISPLAYMUSIC, 1)
SORVEN_ENV_INT(ISPLAYSOUND, 1)
SORVEN_ENV_INT(ISTALKMALE, 1)
SORVEN_ENV_INT(ISTALKFEMALE, 1)
SORVEN_ENV_INT(ISVOICECONTINUE, 0)
SORVEN_ENV_INT(ISVOICEPANNING, 0)
SORVEN_ENV_INT(GENDERFREE, 0)
SORVEN_ENV_INT(CTRLKEYDEF, 0)
SORVEN_ENV_INT(CAPSMODE, 0)
SORVEN_ENV_INT(ERASEONSPACE, 0)
SORVEN_ENV_INT(AGGSKIP, 0)
SORVEN_ENV_INT(NOUPDATEONWAIT0, 0)
SORVEN_ENV_INT(MOVIEMETHOD, 1)
SORVEN_ENV_INT(KINSOKU_TYPE, 0)
SORVEN_ENV_INT(SPACEINDENT, 1)
SORVEN_ENV_INT(INDENTOFFSET, 0)
SORVEN_ENV_INT(HAMIDEOUT, 1)
SORVEN_ENV_INT(NAMEPOPUP, 1)
SORVEN_ENV_INT(VOICESKIPDEF, 0)
SORVEN_ENV_INT(TATEGAKI, 0)
SORVEN_ENV_INT(FONTCACHESMART, 0)
SORVEN_ENV_INT(FC_WIDTH, 0)
SORVEN_ENV_INT(FC_HEIGHT, 0)
SORVEN_ENV_INT(FC_PROPORTIONAL, 0)
SORVEN_ENV_INT(FC_WIDTH2, 0)
SORVEN_ENV_INT(FC_HEIGHT2, 0)
SORVEN_ENV_INT(FC_PROPORTIONAL2, 0)
#undef SORVEN_ENV_INT

#define SORVEN_ENV_TEXT(NAME, DEFAULT) inline constexpr EnvTextKey NAME{#NAME, DEFAULT};
SORVEN_ENV_TEXT(TITLEBAR, "ＳＯＲＶＥＮ　スクリプトエンジン")
SORVEN_ENV_TEXT(APPNAME, "ＳＯＲＶＥＮ　スクリプトエンジン")
SORVEN_ENV_TEXT(VERSION, "Build Sat Jul 23 18:40:25 2016")
SORVEN_ENV_TEXT(COPYRIGHT, "Copyright (C) Sorven for Linux")
SORVEN_ENV_TEXT(URL, "")
SORVEN_ENV_TEXT(SUPPORTURL, "")
SORVEN_ENV_TEXT(SUPPORTSTR, "")
SORVEN_ENV_TEXT(HELP_FILE, "none")
SORVEN_ENV_TEXT(STARTUP, "start")
SORVEN_ENV_TEXT(REG_GLOBAL, "SORVEN_SYSTEM")
SORVEN_ENV_TEXT(REG_LOCAL, "SORVEN_RUNTIME")
SORVEN_ENV_TEXT(CACHEFOLDER, "")
SORVEN_ENV_TEXT(INSTFOL, "SorvenGames")
SORVEN_ENV_TEXT(INSTTO, "SorvenGames")
SORVEN_ENV_TEXT(CAPTURE_NAME, "Capture_")
SORVEN_ENV_TEXT(FC_NAME, "")
SORVEN_ENV_TEXT(FC_NAME2, "")
SORVEN_ENV_TEXT(ALTGENDER, "-")
#undef SORVEN_ENV_TEXT
}  // namespace env

namespace reg {
inline constexpr RegIntKey AbnormalTerminateFlg{"AbnormalTerminateFlg", 0};
inline constexpr RegIntKey AbnormalMovieTerminateFlg{"AbnormalMovieTerminateFlg", 0};
inline constexpr RegIntKey MULTIPLE_EXEC{"MULTIPLE_EXEC", 0};
inline constexpr RegIntKey WinStat{"WinStat", 0};
inline constexpr RegIntKey WinPosX{"WinPosX", -9999};
inline constexpr RegIntKey WinPosY{"WinPosY", -9999};
inline constexpr RegIntKey TOPMOST{"TOPMOST", 0};
inline constexpr RegIntKey FullScFreq{"FullScFreq", 0};
inline constexpr RegIntKey FullScBits{"FullScBits", 0};
inline constexpr RegIntKey FullScreenFit{"FullScreenFit", -1};  // derived from FITTOSCREEN, see Settings
inline constexpr RegIntKey FullScWide5{"FullScWide5", 0};
inline constexpr RegIntKey RegWidth3{"RegWidth3", 0};
inline constexpr RegIntKey RegHeight3{"RegHeight3", 0};
inline constexpr RegIntKey RegSyukusyou{"RegSyukusyou", 0};
inline constexpr RegIntKey WideMode{"WideMode", 0};
inline constexpr RegIntKey DisableMenuPopup{"DisableMenuPopup", 0};
inline constexpr RegIntKey NANIDO{"NANIDO", 1, nullptr, 0, 4};
inline constexpr RegIntKey GameSpeed{"GameSpeed", 1, nullptr, 0, 3};
inline constexpr RegIntKey MojiSpeed{"MojiSpeed", 0, &env::MOJISPEED};
inline constexpr RegIntKey EffectSpeed{"EffectSpeed", 0, &env::EFFECTSPEED};
inline constexpr RegIntKey AutoSpeed{"AutoSpeed", 0, &env::AUTOSPEED};
inline constexpr RegIntKey MusicVolume{"MusicVolume", 0, &env::MUSICVOL};
inline constexpr RegIntKey SoundVolume{"SoundVolume", 0, &env::SOUNDVOL};
inline constexpr RegIntKey VoiceVolume{"VoiceVolume", 0, &env::VOICEVOL};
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
inline constexpr RegIntKey ReprotNoPic{"ReprotNoPic", 0};
inline constexpr RegIntKey ReprotNoVoice{"ReprotNoVoice", 0};
inline constexpr RegIntKey SaveScreenpos{"SaveScreenpos", 1};
inline constexpr RegIntKey CONFIG_LASTPAGE{"CONFIG_LASTPAGE", 0};
inline constexpr RegIntKey QuickNum{"QuickNum", 0};
inline constexpr RegIntKey QuicksaveFailsafe{"QuicksaveFailsafe", 0, &env::QUICKSAVE_FAILSAFE};
inline constexpr RegIntKey QuickloadFailsafe{"QuickloadFailsafe", 0, &env::QUICKLOAD_FAILSAFE};
inline constexpr RegIntKey LOADSAVEDLG_NumBase{"LOADSAVEDLG_NumBase", 101};
inline constexpr RegIntKey MoviePlayMethod{"MoviePlayMethod", 2};
inline constexpr RegIntKey JoyUse{"JoyUse", 0};
inline constexpr RegIntKey IsUsePasteCtrlV{"IsUsePasteCtrlV", 0};
inline constexpr RegIntKey AutoOpenErrorLine{"AutoOpenErrorLine", 1};

inline constexpr RegTextKey Editor{"Editor", "none"};
inline constexpr RegTextKey WatchList{"WatchList", ""};
inline constexpr RegTextKey mpg{"mpg", ""};
inline constexpr RegTextKey mpeg{"mpeg", ""};

// VoiceSetupLvl0 ... VoiceSetupLvl29, 1000 each.
inline constexpr int kVoiceSetupLevels = 30;
inline constexpr int kVoiceSetupDefault = 1000;
}  // namespace reg

}  // namespace sorven::shell
