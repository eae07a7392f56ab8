#pragma once
// The player's settings dialogs: speeds, volumes, the per-character voices and the extra
// setup. Each is shown over the current values and the settings-file defaults ("初期化" puts the
// controls back to those); OK gives the changed values, Cancel and a right-button click nothing.
// Texts are Shift-JIS.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorven::platform {

struct SpeedValues {
  int effect = 0, text = 0, autoPlay = 0;  // 0 to 5000
  bool ctrlSkipsReadOnly = false;          // the skip kind (FastModeFlg_AR)
  bool operator==(const SpeedValues&) const = default;
};
struct SpeedDialogSetup {
  SpeedValues defaults;
  bool ctrlBox = false;  // CTRLKEYDEF is not 0
};

struct VolumeValues {
  int voice = 0, music = 0, sound = 0;  // 0 to 1000
  bool maleOff = false, femaleOff = false, musicOff = false, soundOff = false;
  bool operator==(const VolumeValues&) const = default;
};
struct VolumeDialogSetup {
  VolumeValues defaults;
  // ALTGENDER's label for the first voice box (it then reads that, the second "音声をＯＦＦ");
  // without one, GENDERFREE removes the first box.
  std::string alternativeLabel;
  bool genderFree = false;
  std::function<void(int volume)> musicPreview;  // the playing music follows the music slider
};

inline constexpr int kVoiceCharacters = 30;
inline constexpr int kVoiceLabels = 15;
struct VoiceValues {
  std::array<bool, kVoiceCharacters> off{};  // a checked box: that character's voice is off
  bool allOff = false;                       // every voice off
  bool operator==(const VoiceValues&) const = default;
};
struct VoiceDialogSetup {
  std::array<std::string, kVoiceCharacters> names;  // empty: no such character, no box
  std::array<std::string, kVoiceLabels> labels;
};

struct ExtraValues {
  int windowColor = 0;     // WindowColor, 0 to 7
  int kokkaWait = 0;       // KokkaWait, 0 or 1
  bool hVoiceMaleCut = false, hVoiceFemaleCut = false;  // HOnseiMale, HOnseiFemale
  int speechContinues = 0;                              // SpkCont, 0 or 1
  int hSceneNormal = 0, hSceneYuri = 0;                 // HSceneNormal, HSceneYuri, 0 to 2
  bool operator==(const ExtraValues&) const = default;
};

// The screen options: the full-screen resolution, topmost and the fit; the configuration
// dialog's page also the mode and whether the window's place is kept.
struct ScreenValues {
  int resolution = 0;           // the entry of the resolution list
  bool topmost = false;
  bool fit = false;             // FullScreenFit is not 0
  bool fullScreen = false;      // the page's mode buttons
  bool saveWindowPlace = true;  // SaveScreenpos, the page only
  bool operator==(const ScreenValues&) const = default;
};
struct ScreenDialogSetup {
  std::vector<std::string> resolutions;  // the entries' labels (Shift-JIS)
  ScreenValues defaults;                 // what "初期化" puts back
  bool fitBox = true;                    // FITTOSCREEN is not 0
  bool accelerated = false;              // USEDIRECT3D: the fit box reads shorter, checked and disabled
  bool windowModeAllowed = true, fullScreenAllowed = true;  // the monitor is wide enough
};

// The tabbed configuration dialog's pages "システム", "サウンド", "スクリーン" and "フォント".
struct ConfigValues {
  SpeedValues speed;                  // the stored values; the sliders show them relative to the defaults
  bool keepFastSkip = false;          // KEEPFASTSKIP
  bool quickloadConfirm = false, quicksaveConfirm = false;  // QuickloadFailsafe, QuicksaveFailsafe
  VolumeValues volume;
  int musicDownVolume = 500;          // VoiceMusicdownVol, 0 to 1000
  bool voiceContinues = true;         // VoiceContinue (its box reads the other way round)
  bool musicDown = false;             // VoiceMusicdown
  ScreenValues screen;
  std::string fontFace;               // the face of the font page (Shift-JIS)
  int page = 0;                       // the tab shown (CONFIG_LASTPAGE)
  bool operator==(const ConfigValues&) const = default;
};
struct ConfigDialogSetup {
  SpeedDialogSetup speed;     // the defaults the sliders are relative to, and the Ctrl box
  bool failsafeBoxes = true;  // QUICKLOAD_FAILSAFE is not 2
  bool keepFastSkipDefault = false, quickloadDefault = false, quicksaveDefault = false;
  VolumeDialogSetup volume;   // the music follows its slider every 100 ms
  ScreenDialogSetup screen;
  std::vector<std::string> fontFamilies;  // the font page's list, as the font dialog's
};
// The dialog's answer: the values for OK, or only the page last shown for Cancel.
struct ConfigAnswer {
  std::optional<ConfigValues> values;
  int page = 0;
};

class SettingsDialogs {
 public:
  virtual ~SettingsDialogs() = default;
  virtual std::optional<SpeedValues> speed(const std::string& caption, const SpeedValues& now,
                                           const SpeedDialogSetup& setup) = 0;
  virtual std::optional<VolumeValues> volume(const std::string& caption, const VolumeValues& now,
                                             const VolumeDialogSetup& setup) = 0;
  virtual std::optional<VoiceValues> voices(const std::string& caption, const VoiceValues& now,
                                            const VoiceDialogSetup& setup) = 0;
  virtual std::optional<ExtraValues> extra(const std::string& caption, const ExtraValues& now) = 0;
  // SELFONT: one of `families` (Shift-JIS), `current` preselected; the choice for OK.
  virtual std::optional<std::string> font(const std::string& caption, const std::vector<std::string>& families,
                                          const std::string& current, bool fixedPitch) = 0;
  virtual std::optional<ScreenValues> screen(const std::string& caption, const ScreenValues& now,
                                             const ScreenDialogSetup& setup) = 0;
  virtual ConfigAnswer config(const std::string& caption, const ConfigValues& now, const ConfigDialogSetup& setup) = 0;
};

// Qt dialogs, centred on the active window; need a QApplication.
std::unique_ptr<SettingsDialogs> makeQtSettingsDialogs();
// Headless runs: each dialog is named on standard error and cancelled.
std::unique_ptr<SettingsDialogs> makeHeadlessSettingsDialogs();

}  // namespace sorven::platform
