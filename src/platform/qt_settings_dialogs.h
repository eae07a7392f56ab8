#pragma once
// The settings dialogs as Qt dialogs, for the platform layer and its tests only. Every control
// keeps the engine's id as its object name; "1" is OK, "2" Cancel and "1000" the "初期化" button,
// which puts the controls back to the settings-file defaults without closing the dialog.

#include <QDialog>

#include "platform/settings_dialogs.h"

class QBoxLayout;

namespace sorven::platform {

class SettingsDialog : public QDialog {
 public:
  SettingsDialog(const char* resource, const std::string& caption, bool withReset);

 protected:
  // Puts the controls back to the defaults.
  virtual void resetControls() = 0;
  // A right-button click is Cancel.
  void mousePressEvent(QMouseEvent* event) override;
  // Adds the buttons below what the dialog has laid out.
  void finish();
  QBoxLayout* layout_;

 private:
  bool withReset_;
};

// SPEEDCONFIG, "スピード設定": sliders 1001 (effects), 1002 (text), 1003 (auto mode), 0 to 5000;
// check box 1004 only when the Ctrl key's skip is configurable.
class SpeedDialog final : public SettingsDialog {
 public:
  SpeedDialog(const std::string& caption, const SpeedValues& now, const SpeedDialogSetup& setup);
  SpeedValues values() const;

 private:
  void setControls(const SpeedValues& values);
  void resetControls() override { setControls(setup_.defaults); }
  SpeedDialogSetup setup_;
};

// VOLUMECONFIG, "サウンド設定": sliders 1002 (voice), 1001 (music), 1003 (effects), 0 to 1000;
// check boxes 1004 (male voices off), 1005 (female voices off), 1006 (music off), 1008 (effects
// off). The music slider plays at once; Cancel puts the music back to the stored volume.
class VolumeDialog final : public SettingsDialog {
 public:
  VolumeDialog(const std::string& caption, const VolumeValues& now, const VolumeDialogSetup& setup);
  VolumeValues values() const;
  void reject() override;

 private:
  void setControls(const VolumeValues& values);
  void resetControls() override { setControls(setup_.defaults); }
  VolumeValues stored_;
  VolumeDialogSetup setup_;
};

// VOICE_SETUP, "音声個別設定": a check box per named character (1004, 1005, 1006, 1008, 1013 to
// 1038; checked: that voice is off), the 15 label texts, 1039 "音声は全てOFF".
class VoiceDialog final : public SettingsDialog {
 public:
  VoiceDialog(const std::string& caption, const VoiceValues& now, const VoiceDialogSetup& setup);
  VoiceValues values() const;
  static std::string boxId(int character);

 private:
  void setControls(const VoiceValues& values);
  void resetControls() override { setControls(VoiceValues{}); }
};

// EXTRASETUP, "拡張設定": the window colour (1054, 1055, 1075 to 1079, 1089), the wait after "」"
// (1081, 1082), the cut voices of H scenes (1004, 1005), the voice on a click (1090, 1091) and
// the hidden groups of the H scenes (1083 to 1085, 1086 to 1088).
class ExtraDialog final : public SettingsDialog {
 public:
  ExtraDialog(const std::string& caption, const ExtraValues& now);
  ExtraValues values() const;

 private:
  void resetControls() override {}  // the dialog has no "初期化"
};

// SELFONT, "フォント選択": combo box 1009 with the families, a sample of the one selected.
class FontDialog final : public SettingsDialog {
 public:
  FontDialog(const std::string& caption, const std::vector<std::string>& families, const std::string& current,
             bool fixedPitch);
  std::string face() const;
  QString sampleText() const;

 private:
  void resetControls() override {}  // the dialog has no "初期化"
  void showSample();
  bool fixedPitch_;
};

// CONFIG_ALL, "コンフィグレーション": the tab control 1048 with the pages "システム"
// SCREENOPTION, "スクリーン詳細設定": combo box 1009 (the resolutions), boxes 1005 (topmost) and
// 1006 (fit, absent when FITTOSCREEN is 0).
class ScreenDialog final : public SettingsDialog {
 public:
  ScreenDialog(const std::string& caption, const ScreenValues& now, const ScreenDialogSetup& setup);
  ScreenValues values() const;

 private:
  void resetControls() override;
  ScreenValues stored_;
  ScreenDialogSetup setup_;
};

// (SUB_SPEEDCONFIG: sliders 1001 to 1003 at value x 1000 / default, boxes 1004, 1005, 1006,
// 1008), "サウンド" (SUB_VOLUMECONFIG: sliders 1002, 1001, 1003, 1062; boxes 1004, 1005, 1006,
// 1008, 1015, 1016), "スクリーン" (SUB_SCREENOPTION: radio buttons 1054, 1055; boxes 1005, 1006,
// 1008; combo box 1009) and "フォント" (SUB_SELFONT: combo box 1009). "初期化" resets the page shown.
class ConfigDialog final : public SettingsDialog {
 public:
  ConfigDialog(const std::string& caption, const ConfigValues& now, const ConfigDialogSetup& setup);
  ConfigValues values() const;
  int page() const;
  // Slider position and value of the system page: 1000 is the default.
  static int positionOf(int value, int defaultValue);
  static int valueOf(int position, int defaultValue);

 private:
  void setSystem(const ConfigValues& values);
  void setSound(const ConfigValues& values);
  void resetControls() override;
  void followMusic();
  QWidget* system_;
  QWidget* sound_;
  QWidget* screen_;
  QWidget* font_;
  ConfigValues stored_;
  ConfigDialogSetup setup_;
};

}  // namespace sorven::platform
