// The settings dialogs on Qt's offscreen platform: values shown from the settings, changed and
// read back on OK, "初期化" back to the settings-file defaults, the controls that depend on the
// settings file, the music preview and its undoing on Cancel.

#include "platform/qt_settings_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QThread>

#include <filesystem>

#include "common/sjis.h"
#include "platform/application.h"

namespace sorven::platform {
namespace {

// Called first in the tests that make widgets; the one that checks only static arithmetic does
// without it.
void application() { static Application app(true); }

// Gives null when there is no child of that type and name, which the tests use to show that a box
// was left out. The search covers all descendants of the widget passed in. In the tabbed dialog a
// page is passed for its controls, because ids repeat between pages: 1006 is a different box on
// the system, sound and screen pages.
template <class T>
T* find(QWidget& dialog, const std::string& id) {
  return dialog.findChild<T*>(QString::fromStdString(id));
}
// Needs the button to exist, as the result is used without a check. In these dialogs 1 is OK, 2 is
// Cancel and 1000 puts the defaults back.
void press(QWidget& dialog, const char* id) { find<QPushButton>(dialog, id)->click(); }

TEST(SettingsDialogsTest, SpeedDialogShowsChangesAndResetsItsSliders) {
  application();
  // The inner braces hold the values that button 1000 restores; the last flag decides whether the
  // Ctrl box 1004 is there at all.
  SpeedDialogSetup setup{{1000, 1000, 1000, true}, true};
  SpeedDialog dialog("TITLE", {100, 2000, 3000, false}, setup);
  EXPECT_EQ(dialog.objectName(), "SPEEDCONFIG");
  EXPECT_EQ(dialog.values(), (SpeedValues{100, 2000, 3000, false}));
  EXPECT_EQ(find<QSlider>(dialog, "1002")->maximum(), 5000);
  find<QSlider>(dialog, "1001")->setValue(4500);
  find<QCheckBox>(dialog, "1004")->setChecked(true);
  EXPECT_EQ(dialog.values(), (SpeedValues{4500, 2000, 3000, true}));
  press(dialog, "1000");
  EXPECT_EQ(dialog.values(), setup.defaults);
  EXPECT_TRUE(dialog.isHidden()) << "初期化 does not close the dialog, nor open it";
  press(dialog, "1");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  SpeedDialog withoutCtrl("TITLE", {100, 2000, 3000, true}, {{1000, 1000, 1000, false}, false});
  EXPECT_EQ(find<QCheckBox>(withoutCtrl, "1004"), nullptr) << "CTRLKEYDEF 0";
  // Without its box the value reads as false although true was passed in. The volume dialog
  // differs here: its removed box keeps the stored value.
  EXPECT_TRUE(withoutCtrl.values().ctrlSkipsReadOnly == false);
}

TEST(SettingsDialogsTest, VolumeDialogLabelsPreviewsAndPutsTheMusicBackOnCancel) {
  application();
  std::vector<int> played;
  VolumeDialogSetup setup;
  setup.defaults = {1000, 650, 650, false, false, false, false};
  // Records each volume the dialog asks to hear, in order, so the checks below also catch a call
  // too many.
  setup.musicPreview = [&](int volume) { played.push_back(volume); };
  VolumeValues stored{800, 500, 300, true, false, true, false};
  VolumeDialog dialog("TITLE", stored, setup);
  EXPECT_EQ(dialog.values(), stored);
  EXPECT_EQ(find<QCheckBox>(dialog, "1004")->text(), QString::fromUtf8("男性の音声をＯＦＦ"));
  EXPECT_EQ(find<QCheckBox>(dialog, "1005")->text(), QString::fromUtf8("女性の音声をＯＦＦ"));
  find<QSlider>(dialog, "1001")->setValue(900);
  EXPECT_EQ(played, (std::vector<int>{900})) << "the music follows the slider at once";
  // Slider 1001 controls the second value, stored as 500, so Cancel must play 500 and not the 900
  // just tried or the default 650.
  press(dialog, "2");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(played, (std::vector<int>{900, 500})) << "Cancel puts the stored volume back";

  // An alternative label names box 1004 and also changes 1005 from the women's voices to plain
  // voices, because the pair no longer splits by gender.
  setup.alternativeLabel = sjis::fromUtf8("ボイスをＯＦＦ");
  VolumeDialog alternative("TITLE", stored, setup);
  EXPECT_EQ(find<QCheckBox>(alternative, "1004")->text(), QString::fromUtf8("ボイスをＯＦＦ"));
  EXPECT_EQ(find<QCheckBox>(alternative, "1005")->text(), QString::fromUtf8("音声をＯＦＦ"));

  setup.alternativeLabel = "-";
  // With this flag and the label "-", box 1004 goes away and 1005 remains as the single voice box.
  setup.genderFree = true;
  VolumeDialog genderFree("TITLE", stored, setup);
  EXPECT_EQ(find<QCheckBox>(genderFree, "1004"), nullptr);
  EXPECT_EQ(find<QCheckBox>(genderFree, "1005")->text(), QString::fromUtf8("音声をＯＦＦ"));
  EXPECT_TRUE(genderFree.values().maleOff) << "the removed box keeps the stored value";
}

TEST(SettingsDialogsTest, VoiceDialogHasABoxPerNamedCharacter) {
  application();
  VoiceDialogSetup setup;
  setup.names[0] = sjis::fromUtf8("あかり");
  setup.names[4] = "B";
  setup.names[29] = "C";
  setup.labels[0] = "label";
  VoiceValues now;
  now.off[4] = true;
  VoiceDialog dialog("TITLE", now, setup);
  // The ids are not one unbroken run. Index 0 has 1004 and index 3 has 1008, but index 4 jumps to
  // 1013. From there to index 29 both index and id rise by 25, ending at 1038.
  EXPECT_EQ(VoiceDialog::boxId(3), "1008");
  EXPECT_EQ(VoiceDialog::boxId(4), "1013");
  EXPECT_EQ(VoiceDialog::boxId(29), "1038");
  EXPECT_EQ(find<QCheckBox>(dialog, "1004")->text(), QString::fromUtf8("あかり"));
  EXPECT_EQ(find<QCheckBox>(dialog, "1005"), nullptr) << "no name, no box";
  // A checked box means that the character's voice is off, so off[4] shows as a tick.
  EXPECT_TRUE(find<QCheckBox>(dialog, "1013")->isChecked());
  find<QCheckBox>(dialog, "1038")->setChecked(true);
  // Box 1039 follows the last character's box and sets allOff alone: the entries of the other
  // characters stay as they were, as off[0] shows below.
  find<QCheckBox>(dialog, "1039")->setChecked(true);
  VoiceValues chosen = dialog.values();
  EXPECT_TRUE(chosen.off[4] && chosen.off[29] && chosen.allOff);
  EXPECT_FALSE(chosen.off[0]);
  press(dialog, "1000");
  EXPECT_EQ(dialog.values(), VoiceValues{}) << "初期化 unchecks everything";
}

TEST(SettingsDialogsTest, ExtraDialogStoresEachGroupsPosition) {
  application();
  ExtraValues now{3, 1, true, false, 1, 2, 1};
  ExtraDialog dialog("TITLE", now);
  EXPECT_EQ(dialog.values(), now);
  EXPECT_TRUE(find<QRadioButton>(dialog, "1076")->isChecked());
  // This dialog takes no defaults, so it has no button to restore them.
  EXPECT_EQ(find<QPushButton>(dialog, "1000"), nullptr);
  find<QRadioButton>(dialog, "1089")->setChecked(true);
  find<QRadioButton>(dialog, "1081")->setChecked(true);
  find<QCheckBox>(dialog, "1005")->setChecked(true);
  // Choosing a radio button releases the former one in its group, so the first two values go from
  // 3 and 1 to 7 and 0. Box 1005 turns the fourth value on, and the groups not touched keep 1, 2
  // and 1.
  EXPECT_EQ(dialog.values(), (ExtraValues{7, 0, true, true, 1, 2, 1}));
}

TEST(SettingsDialogsTest, ARightClickCancels) {
  application();
  static auto* mouse = new QPointingDevice("test mouse", 3, QInputDevice::DeviceType::Mouse,
                                           QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position,
                                           1, 3);
  ExtraDialog dialog("TITLE", {});
  // Rejected is also the result of a dialog nobody has answered, so it is set to Accepted first to
  // let the click show its effect.
  dialog.setResult(QDialog::Accepted);
  QPointF at(2, 2);
  QMouseEvent click(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier, mouse);
  QApplication::sendEvent(&dialog, &click);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The slider shows the value in thousandths of its default: 2000 against 500 gives 2000 * 1000 /
// 500 = 4000, and back again 4000 * 500 / 1000 = 2000. Positions stop at 5000, so 9000 against
// 1000 cannot be read back. A default of 0 cannot be divided by and leaves the value as it is.
TEST(SettingsDialogsTest, TheSystemPageShowsSpeedsRelativeToTheirDefaults) {
  EXPECT_EQ(ConfigDialog::positionOf(2000, 1000), 2000);
  EXPECT_EQ(ConfigDialog::positionOf(2000, 500), 4000);
  EXPECT_EQ(ConfigDialog::valueOf(4000, 500), 2000);
  EXPECT_EQ(ConfigDialog::positionOf(9000, 1000), 5000) << "the slider's end";
  EXPECT_EQ(ConfigDialog::positionOf(300, 0), 300) << "a default of 0 shows the value itself";
}

TEST(SettingsDialogsTest, TheTabbedDialogResetsOnlyThePageShownAndFollowsTheMusic) {
  application();
  ConfigValues now;
  now.speed = {1000, 2000, 1000, false};
  now.volume = {800, 400, 300, false, false, false, false};
  now.musicDown = true;
  now.page = 1;
  std::vector<int> played;
  ConfigDialogSetup setup;
  // The second default is 500 while the others are 1000, so that slider alone has a position that
  // differs from its value.
  setup.speed = {{1000, 500, 1000, false}, false};
  setup.failsafeBoxes = false;
  setup.volume.defaults = {1000, 650, 650, false, false, false, false};
  setup.volume.musicPreview = [&](int volume) { played.push_back(volume); };
  setup.fontFamilies = {"A Face", "B Face"};
  now.fontFace = "B Face";
  ConfigDialog dialog("TITLE", now, setup);
  QWidget* system = dialog.findChild<QWidget*>("SUB_SPEEDCONFIG");
  QWidget* sound = dialog.findChild<QWidget*>("SUB_VOLUMECONFIG");
  ASSERT_TRUE(system && sound);
  EXPECT_EQ(dialog.page(), 1) << "the page of CONFIG_LASTPAGE first";
  EXPECT_EQ(find<QSlider>(*system, "1002")->value(), 4000) << "2000 against MOJISPEED 500";
  EXPECT_EQ(find<QCheckBox>(*system, "1004"), nullptr);
  EXPECT_EQ(find<QCheckBox>(*system, "1006"), nullptr) << "QUICKLOAD_FAILSAFE 2";
  // Reading back undoes the scaling: position 4000 against 500 is 2000 again. The boxes that were
  // left out do not disturb the comparison either.
  EXPECT_EQ(dialog.values(), now);
  QWidget* font = dialog.findChild<QWidget*>("SUB_SELFONT");
  ASSERT_TRUE(font);
  find<QComboBox>(*font, "1009")->setCurrentIndex(0);
  EXPECT_EQ(dialog.values().fontFace, "A Face");

  // Moves a slider on the page that is not shown. The reset that follows acts on the sound page
  // and must leave this 3000 alone.
  find<QSlider>(*system, "1001")->setValue(3000);
  press(dialog, "1000");  // the sound page is shown
  ConfigValues reset = dialog.values();
  EXPECT_EQ(reset.volume, setup.volume.defaults);
  // The reset also covers the sound page's values outside VolumeValues: musicDown, musicDownVolume
  // and voiceContinues. This setup does not mention them.
  EXPECT_FALSE(reset.musicDown);
  EXPECT_EQ(reset.musicDownVolume, 500);
  EXPECT_TRUE(reset.voiceContinues);
  EXPECT_EQ(reset.speed.effect, 3000) << "the system page keeps what was moved";

  find<QCheckBox>(*sound, "1006")->setChecked(true);
  dialog.show();
  // The dialog as it looks, kept beside the build for a person to look at.
  std::filesystem::create_directories(SORVEN_BINARY_DIR "/artefacts");
  // Saving does not create folders, so the one above has to be there first.
  EXPECT_TRUE(dialog.grab().save(SORVEN_BINARY_DIR "/artefacts/config_dialog.png"));
  // Waits up to 30 x 10 ms, three periods of the 100 ms timer, and stops at the first preview.
  // Sleeping alone would not do, because the timer fires only while events are processed.
  for (int i = 0; i < 30 && played.empty(); ++i) {
    QThread::msleep(10);
    QApplication::processEvents();
  }
  ASSERT_FALSE(played.empty()) << "the music follows every 100 ms";
  EXPECT_EQ(played.back(), 0) << "music off";
}

TEST(SettingsDialogsTest, TheScreenOptionsShowTheResolutionsAndResetToTheDefaults) {
  application();
  ScreenDialogSetup setup;
  setup.resolutions = {sjis::fromUtf8("標準"), "1920x1080 32Bit"};
  setup.defaults = {0, false, false, false, true};
  ScreenValues now{1, true, true, false, true};
  ScreenDialog dialog("TITLE", now, setup);
  EXPECT_EQ(dialog.objectName(), "SCREENOPTION");
  auto* list = find<QComboBox>(dialog, "1009");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), QString::fromUtf8("標準"));
  EXPECT_EQ(dialog.values(), now);
  list->setCurrentIndex(0);
  find<QCheckBox>(dialog, "1006")->setChecked(false);
  // Only the two controls that were used have changed: the list index from 1 to 0, and the third
  // value, the fit box, from true to false.
  EXPECT_EQ(dialog.values(), (ScreenValues{0, true, false, false, true}));
  press(dialog, "1000");
  EXPECT_EQ(dialog.values(), setup.defaults);

  setup.fitBox = false;
  ScreenDialog withoutFit("TITLE", now, setup);
  EXPECT_EQ(find<QCheckBox>(withoutFit, "1006"), nullptr) << "FITTOSCREEN 0";
  // fitBox is still false from the case before, so it is acceleration that brings the box back.
  setup.accelerated = true;
  ScreenDialog accelerated("TITLE", {0, false, false, false, true}, setup);
  QCheckBox* fit = find<QCheckBox>(accelerated, "1006");
  ASSERT_TRUE(fit) << "USEDIRECT3D";
  EXPECT_EQ(fit->text(), QString::fromUtf8("全画面時に拡大する"));
  // The values passed in have fit turned off, yet the box is ticked and greyed: with acceleration
  // the choice is fixed to on.
  EXPECT_TRUE(fit->isChecked());
  EXPECT_FALSE(fit->isEnabled());
}

TEST(SettingsDialogsTest, TheScreenPageHasTheModeButtonsAndResetsWhenShown) {
  application();
  ConfigValues now;
  now.screen = {1, true, true, true, false};
  // Pages count from 0, so this opens the screen page, and button 1000 then resets that page.
  now.page = 2;
  ConfigDialogSetup setup;
  setup.screen.resolutions = {"A", "B"};
  setup.screen.defaults = {0, false, false, true, true};
  setup.screen.windowModeAllowed = false;
  ConfigDialog dialog("TITLE", now, setup);
  QWidget* screen = dialog.findChild<QWidget*>("SUB_SCREENOPTION");
  ASSERT_TRUE(screen);
  EXPECT_TRUE(find<QRadioButton>(*screen, "1055")->isChecked());
  EXPECT_FALSE(find<QRadioButton>(*screen, "1054")->isEnabled()) << "a monitor narrower than 1280";
  EXPECT_TRUE(find<QCheckBox>(*screen, "1008")->isChecked()) << "the page's fit box";
  EXPECT_EQ(dialog.values().screen, now.screen);
  // A disabled button ignores the user but can still be checked from code, which lets the test
  // read the window mode back.
  find<QRadioButton>(*screen, "1054")->setChecked(true);
  // On this page 1006 is the box for keeping the window's place and 1008 is the fit box; in the
  // separate screen dialog 1006 is the fit box.
  find<QCheckBox>(*screen, "1006")->setChecked(true);
  EXPECT_FALSE(dialog.values().screen.fullScreen);
  EXPECT_TRUE(dialog.values().screen.saveWindowPlace);
  press(dialog, "1000");
  EXPECT_EQ(dialog.values().screen, setup.screen.defaults);
}

TEST(SettingsDialogsTest, TheFontDialogPreselectsTheFaceAndShowsItsSample) {
  application();
  FontDialog dialog("TITLE", {"A Face", "B Face"}, "B Face", false);
  EXPECT_EQ(dialog.objectName(), "SELFONT");
  EXPECT_EQ(find<QComboBox>(dialog, "1009")->count(), 2);
  EXPECT_EQ(dialog.face(), "B Face");
  EXPECT_EQ(dialog.sampleText(), QString::fromUtf8("文字サンプルです。１２３４"));
  // A face that is not in the list selects nothing rather than the first entry, so face() is empty
  // until an entry is picked.
  FontDialog none("TITLE", {"A Face"}, "missing", true);
  EXPECT_EQ(none.face(), "");
  EXPECT_EQ(none.sampleText(), "- No Sample -");
  find<QComboBox>(none, "1009")->setCurrentIndex(0);
  EXPECT_EQ(none.face(), "A Face");
}

}  // namespace
}  // namespace sorven::platform
