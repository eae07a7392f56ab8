/*
 * Builds the settings dialogs out of Qt widgets and hands back what the user chose. Controls carry
 * a number as their object name, and the code that fills and reads them finds them again by it. A
 * dialog's constructor adds its controls, calls finish() for the buttons below them, and has the
 * current values put in. QtSettingsDialogs runs such a dialog and reads it only after OK, so a
 * cancelled one changes nothing for the caller. HeadlessSettingsDialogs answers each request as
 * cancelled without a window.
 */
#include "platform/qt_settings_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "common/sjis.h"

namespace sorven::platform {
namespace {

// The caller's texts are Shift-JIS and go through qt(); this file's own literals are UTF-8 and go
// through utf8(). Mixing them up garbles Japanese text.
QString qt(const std::string& sjis) { return QString::fromStdString(sjis::toUtf8(sjis)); }
QString utf8(const char* text) { return QString::fromUtf8(text); }

// Searches all levels below `dialog`, so controls inside group boxes are found too. The result is
// null when no control has that name and type, which is how callers notice an optional box that
// was not made.
template <class T>
T* control(const QWidget* dialog, const std::string& id) {
  return dialog->findChild<T*>(QString::fromStdString(id));
}

// A labelled slider over `minimum` to `maximum`, with labels at its ends when given.
QSlider* slider(QWidget* parent, QBoxLayout* layout, const char* id, const char* label, int maximum,
                const char* left = nullptr, const char* right = nullptr) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(utf8(label), parent));
  if (left) row->addWidget(new QLabel(utf8(left), parent));
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(id);
  // A slider holds what it is given within this range: 6000 set on a slider up to 5000 shows, and
  // later reads, as 5000.
  s->setRange(0, maximum);
  // The stretch factor gives the slider all the width the labels leave.
  row->addWidget(s, 1);
  if (right) row->addWidget(new QLabel(utf8(right), parent));
  layout->addLayout(row);
  return s;
}

QCheckBox* checkBox(QWidget* parent, QBoxLayout* layout, const char* id, const QString& text) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(id);
  layout->addWidget(box);
  return box;
}

// A titled group of radio buttons; the checked one's position is the group's value.
QButtonGroup* radioGroup(QWidget* parent, QBoxLayout* layout, const char* title,
                         std::initializer_list<std::pair<const char*, const char*>> buttons, int value,
                         bool hidden = false) {
  auto* box = new QGroupBox(utf8(title), parent);
  auto* inner = new QHBoxLayout(box);
  auto* group = new QButtonGroup(box);
  int position = 0;
  for (auto [id, text] : buttons) {
    auto* button = new QRadioButton(utf8(text), box);
    button->setObjectName(id);
    // The button's place in the list, from 0, becomes its number in the group and so the stored
    // value. Reordering a list would change what saved settings mean.
    group->addButton(button, position++);
    inner->addWidget(button);
  }
  // A value with no button, such as 9 in a group of eight, leaves all of them unchecked;
  // groupValue then reads 0.
  if (QAbstractButton* checked = group->button(value)) checked->setChecked(true);
  // A hidden group is still built and set, so its value comes out of the dialog as it went in.
  box->setVisible(!hidden);
  layout->addWidget(box);
  return group;
}

// The group has no name of its own and is reached through its first button. checkedId() is -1 when
// nothing is checked, and that becomes 0.
int groupValue(const QWidget* dialog, const char* firstId) {
  auto* first = control<QRadioButton>(dialog, firstId);
  QButtonGroup* group = first ? first->group() : nullptr;
  return group && group->checkedId() >= 0 ? group->checkedId() : 0;
}

}  // namespace

// Sets up only the empty dialog; the derived constructor adds its controls to layout_ and then
// calls finish(). `resource` becomes the dialog's object name.
SettingsDialog::SettingsDialog(const char* resource, const std::string& caption, bool withReset)
    : layout_(new QVBoxLayout(this)), withReset_(withReset) {
  setObjectName(resource);
  setWindowTitle(qt(caption));
  setModal(true);
}

// To be called after the controls were added, since the buttons go in at the end of the layout.
void SettingsDialog::finish() {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
  if (withReset_) {
    QPushButton* reset = buttons->addButton(utf8("初期化"), QDialogButtonBox::ResetRole);
    reset->setObjectName("1000");
    // Resetting only moves the controls and leaves the dialog open; the caller sees the new values
    // after OK alone.
    connect(reset, &QPushButton::clicked, this, [this] { resetControls(); });
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout_->addWidget(buttons);
}

void SettingsDialog::mousePressEvent(QMouseEvent* event) {
  // A right click on the dialog cancels it. reject() is virtual, so VolumeDialog also puts the
  // music back this way.
  if (event->button() == Qt::RightButton) return reject();
  QDialog::mousePressEvent(event);
}

SpeedDialog::SpeedDialog(const std::string& caption, const SpeedValues& now, const SpeedDialogSetup& setup)
    : SettingsDialog("SPEEDCONFIG", caption, true), setup_(setup) {
  slider(this, layout_, "1001", "画面効果", 5000, "高速", "低速");
  slider(this, layout_, "1002", "文字表示", 5000, "高速", "低速");
  slider(this, layout_, "1003", "オートモード", 5000, "高速", "低速");
  // The box is optional, so the code that sets and reads it has to test for null.
  if (setup_.ctrlBox) checkBox(this, layout_, "1004", utf8("CTRLキーのスキップ動作は既読のみ"));
  finish();
  // Only now do all the controls exist; setControls uses the sliders without a test.
  setControls(now);
}

void SpeedDialog::setControls(const SpeedValues& v) {
  control<QSlider>(this, "1001")->setValue(v.effect);
  control<QSlider>(this, "1002")->setValue(v.text);
  control<QSlider>(this, "1003")->setValue(v.autoPlay);
  if (auto* box = control<QCheckBox>(this, "1004")) box->setChecked(v.ctrlSkipsReadOnly);
}

SpeedValues SpeedDialog::values() const {
  SpeedValues v;
  v.effect = control<QSlider>(this, "1001")->value();
  v.text = control<QSlider>(this, "1002")->value();
  v.autoPlay = control<QSlider>(this, "1003")->value();
  auto* box = control<QCheckBox>(this, "1004");
  v.ctrlSkipsReadOnly = box ? box->isChecked() : setup_.defaults.ctrlSkipsReadOnly;
  return v;
}

// stored_ keeps the values the dialog was opened with, for the male voice flag when it has no box
// and for the music volume after a cancel.
VolumeDialog::VolumeDialog(const std::string& caption, const VolumeValues& now, const VolumeDialogSetup& setup)
    : SettingsDialog("VOLUMECONFIG", caption, true), stored_(now), setup_(setup) {
  slider(this, layout_, "1002", "音声", 1000);
  QSlider* music = slider(this, layout_, "1001", "音楽", 1000);
  slider(this, layout_, "1003", "効果音", 1000);
  // An empty label or "-" means none. With a label, box 1004 carries it and 1005 switches the
  // voices as a whole. With no label and genderFree set, 1004 is left out. With neither, the two
  // boxes stand for male and female voices.
  bool alternative = !setup_.alternativeLabel.empty() && setup_.alternativeLabel != "-";
  if (alternative || !setup_.genderFree)
    checkBox(this, layout_, "1004", alternative ? qt(setup_.alternativeLabel) : utf8("男性の音声をＯＦＦ"));
  checkBox(this, layout_, "1005", utf8(alternative || setup_.genderFree ? "音声をＯＦＦ" : "女性の音声をＯＦＦ"));
  checkBox(this, layout_, "1006", utf8("音楽をＯＦＦ"));
  checkBox(this, layout_, "1008", utf8("効果音をOFF"));
  finish();
  setControls(now);
  // Connected after setControls(now), so that opening the dialog does not set off a preview; later
  // changes of the slider do.
  connect(music, &QSlider::valueChanged, this, [this](int volume) {
    if (setup_.musicPreview) setup_.musicPreview(volume);
  });
}

void VolumeDialog::setControls(const VolumeValues& v) {
  control<QSlider>(this, "1002")->setValue(v.voice);
  control<QSlider>(this, "1001")->setValue(v.music);
  control<QSlider>(this, "1003")->setValue(v.sound);
  if (auto* male = control<QCheckBox>(this, "1004")) male->setChecked(v.maleOff);
  control<QCheckBox>(this, "1005")->setChecked(v.femaleOff);
  control<QCheckBox>(this, "1006")->setChecked(v.musicOff);
  control<QCheckBox>(this, "1008")->setChecked(v.soundOff);
}

VolumeValues VolumeDialog::values() const {
  VolumeValues v;
  v.voice = control<QSlider>(this, "1002")->value();
  v.music = control<QSlider>(this, "1001")->value();
  v.sound = control<QSlider>(this, "1003")->value();
  auto* male = control<QCheckBox>(this, "1004");
  // Without the box the flag goes back as it came.
  v.maleOff = male ? male->isChecked() : stored_.maleOff;
  v.femaleOff = control<QCheckBox>(this, "1005")->isChecked();
  v.musicOff = control<QCheckBox>(this, "1006")->isChecked();
  v.soundOff = control<QCheckBox>(this, "1008")->isChecked();
  return v;
}

// The music the slider moved goes back to the stored volume.
void VolumeDialog::reject() {
  // The preview changed what is heard, not what is stored, so a cancel must undo it. If the slider
  // stands where it started there is nothing to undo.
  if (setup_.musicPreview && control<QSlider>(this, "1001")->value() != stored_.music)
    setup_.musicPreview(stored_.music);
  SettingsDialog::reject();
}

// The first four characters have their numbers in the table, the others count on from 1013:
// character 2 gives 1006, character 4 gives 1013, character 5 gives 1014.
std::string VoiceDialog::boxId(int character) {
  static constexpr int kFirst[] = {1004, 1005, 1006, 1008};
  return std::to_string(character < 4 ? kFirst[character] : 1013 + character - 4);
}

VoiceDialog::VoiceDialog(const std::string& caption, const VoiceValues& now, const VoiceDialogSetup& setup)
    : SettingsDialog("VOICE_SETUP", caption, true) {
  // A character without a name gets no box, which is why setControls and values() test each one.
  for (int i = 0; i < kVoiceCharacters; ++i)
    if (!setup.names[i].empty()) checkBox(this, layout_, boxId(i).c_str(), qt(setup.names[i]));
  for (const std::string& label : setup.labels)
    if (!label.empty()) layout_->addWidget(new QLabel(qt(label), this));
  checkBox(this, layout_, "1039", utf8("音声は全てOFF"));
  finish();
  setControls(now);
}

void VoiceDialog::setControls(const VoiceValues& v) {
  for (int i = 0; i < kVoiceCharacters; ++i)
    if (auto* box = control<QCheckBox>(this, boxId(i))) box->setChecked(v.off[i]);
  control<QCheckBox>(this, "1039")->setChecked(v.allOff);
}

VoiceValues VoiceDialog::values() const {
  VoiceValues v;
  for (int i = 0; i < kVoiceCharacters; ++i)
    if (auto* box = control<QCheckBox>(this, boxId(i))) v.off[i] = box->isChecked();
  v.allOff = control<QCheckBox>(this, "1039")->isChecked();
  return v;
}

// There is no reset button here, and each control gets its value as it is made, so no separate
// step to fill them follows.
ExtraDialog::ExtraDialog(const std::string& caption, const ExtraValues& now)
    : SettingsDialog("EXTRASETUP", caption, false) {
  // The colour is stored as the place in this list, not as the button's number: a stored 2 checks
  // the third button, 1075.
  radioGroup(this, layout_, "ウインドウ色",
             {{"1054", "緑"}, {"1055", "青"}, {"1075", "深青"}, {"1076", "パープル"}, {"1077", "プラム"},
              {"1078", "茶"}, {"1079", "深緑"}, {"1089", "灰"}},
             now.windowColor);
  radioGroup(this, layout_, "'」'(閉じ括弧) 直後に文章が続く場合のキー待ち",
             {{"1081", "クリックを待つ"}, {"1082", "クリックを待たない"}}, now.kokkaWait);
  auto* cut = new QGroupBox(utf8("Ｈシーンの音声カット"), this);
  auto* cutLayout = new QHBoxLayout(cut);
  // The box lies inside the group box, not directly in the dialog; the search by name still finds
  // it.
  checkBox(cut, cutLayout, "1004", utf8("♂ボイスをカット"))->setChecked(now.hVoiceMaleCut);
  checkBox(cut, cutLayout, "1005", utf8("♀ボイスをカット"))->setChecked(now.hVoiceFemaleCut);
  layout_->addWidget(cut);
  radioGroup(this, layout_, "クリックでの音声", {{"1090", "音声を消去"}, {"1091", "音声継続"}}, now.speechContinues);
  // This group and the next are hidden. They only carry their values through: a stored 2 checks
  // the third button, and values() reads 2 again.
  radioGroup(this, layout_, "Ｈシーン（♂×♀）の動作",
             {{"1083", "通常プレイ"}, {"1084", "ダイジェスト・モード"}, {"1085", "完全カット"}}, now.hSceneNormal,
             true);
  radioGroup(this, layout_, "Ｈシーン（♀×♀）の動作",
             {{"1086", "通常プレイ"}, {"1087", "ダイジェスト・モード"}, {"1088", "完全カット"}}, now.hSceneYuri,
             true);
  finish();
}

ExtraValues ExtraDialog::values() const {
  ExtraValues v;
  // Each group is named by its first button, so a new first button in a list above needs the same
  // change here.
  v.windowColor = groupValue(this, "1054");
  v.kokkaWait = groupValue(this, "1081");
  v.hVoiceMaleCut = control<QCheckBox>(this, "1004")->isChecked();
  v.hVoiceFemaleCut = control<QCheckBox>(this, "1005")->isChecked();
  v.speechContinues = groupValue(this, "1090");
  v.hSceneNormal = groupValue(this, "1083");
  v.hSceneYuri = groupValue(this, "1086");
  return v;
}

FontDialog::FontDialog(const std::string& caption, const std::vector<std::string>& families,
                       const std::string& current, bool fixedPitch)
    : SettingsDialog("SELFONT", caption, false), fixedPitch_(fixedPitch) {
  layout_->addWidget(new QLabel(utf8("フォント名"), this));
  auto* list = new QComboBox(this);
  list->setObjectName("1009");
  for (const std::string& family : families) list->addItem(qt(family), QString::fromStdString(family));
  // findData gives -1 for a face that is not in the list; then nothing is selected, face() is
  // empty and the sample says so.
  list->setCurrentIndex(list->findData(QString::fromStdString(current)));
  layout_->addWidget(list);
  auto* sample = new QLabel(this);
  sample->setObjectName("sample");
  sample->setMinimumHeight(40);
  layout_->addWidget(sample);
  // Connected after the first selection, so the constructor calls showSample() itself once the
  // dialog is complete.
  connect(list, &QComboBox::currentIndexChanged, this, [this] { showSample(); });
  finish();
  showSample();
}

void FontDialog::showSample() {
  auto* sample = findChild<QLabel*>("sample");
  if (face().empty()) {
    // Back to the default font, or the note would appear in the font selected before.
    sample->setFont(QFont());
    sample->setText("- No Sample -");
    return;
  }
  QFont font(QString::fromStdString(sjis::toUtf8(face())));
  // A size in pixels keeps the sample equally high whatever the screen's resolution in dots per
  // inch.
  font.setPixelSize(24);
  if (fixedPitch_) font.setFixedPitch(true);
  sample->setFont(font);
  sample->setText(utf8("文字サンプルです。１２３４"));
}

std::string FontDialog::face() const {
  auto* list = findChild<QComboBox*>("1009");
  // No selection gives an empty name, which showSample takes as having nothing to show.
  return list->currentIndex() < 0 ? std::string() : list->currentData().toString().toStdString();
}

QString FontDialog::sampleText() const { return findChild<QLabel*>("sample")->text(); }

namespace {

// The screen options' controls; the configuration page adds the mode buttons and the window's
// place, and has its fit box at 1008 where the dialog has it at 1006.
struct ScreenControls {
  bool page = false;
  // On the page 1006 is the box for saving the window's place, so asking with the wrong kind would
  // set or read the wrong box.
  const char* fitId() const { return page ? "1008" : "1006"; }
};

void addScreenControls(QWidget* parent, QBoxLayout* layout, const ScreenDialogSetup& setup, ScreenControls kind) {
  if (kind.page) {
    // The 0 is only a start; setScreenControls checks the real mode afterwards.
    radioGroup(parent, layout, "", {{"1054", "ウインドウモード"}, {"1055", "フルスクリーンモード"}}, 0);
    // A mode that is not allowed is greyed out, but setScreenControls can still check it, so the
    // present mode is shown either way.
    control<QRadioButton>(parent, "1054")->setEnabled(setup.windowModeAllowed);
    control<QRadioButton>(parent, "1055")->setEnabled(setup.fullScreenAllowed);
  }
  if (!kind.page) layout->addWidget(new QLabel(utf8("全画面モード"), parent));
  // Made here for both kinds but placed differently: the dialog has it above the boxes, the page
  // below them.
  auto* list = new QComboBox(parent);
  list->setObjectName("1009");
  for (const std::string& label : setup.resolutions) list->addItem(qt(label));
  if (!kind.page) layout->addWidget(list);
  checkBox(parent, layout, "1005", utf8("常に手前に表示"));
  if (kind.page) checkBox(parent, layout, "1006", utf8("終了時にウィンドウの位置を保存"));
  if (setup.fitBox || setup.accelerated) {
    QCheckBox* fit = checkBox(parent, layout, kind.fitId(),
                              utf8(setup.accelerated ? "全画面時に拡大する" : "全画面時に拡大する（中～低速にパフォーマンスは低下）"));
    // With acceleration the box is there but cannot be changed, and setScreenControls shows it
    // checked whatever the stored value is.
    fit->setEnabled(!setup.accelerated);
  }
  if (kind.page) layout->addWidget(list);
}

void setScreenControls(QWidget* parent, const ScreenValues& v, const ScreenDialogSetup& setup, ScreenControls kind) {
  auto* list = control<QComboBox>(parent, "1009");
  // With three entries a stored 7 becomes 2. The inner max keeps the upper bound at 0 for an empty
  // list, as std::clamp must not get a bound below the lower one.
  list->setCurrentIndex(std::clamp(v.resolution, 0, std::max(list->count() - 1, 0)));
  control<QCheckBox>(parent, "1005")->setChecked(v.topmost);
  if (auto* fit = control<QCheckBox>(parent, kind.fitId())) fit->setChecked(setup.accelerated || v.fit);
  if (!kind.page) return;
  // Checking one button of the group unchecks the other.
  control<QRadioButton>(parent, v.fullScreen ? "1055" : "1054")->setChecked(true);
  control<QCheckBox>(parent, "1006")->setChecked(v.saveWindowPlace);
}

// `v` comes in with the stored values, and only fields that have a control are replaced. The
// dialog therefore returns fullScreen and saveWindowPlace unchanged.
ScreenValues screenControls(const QWidget* parent, ScreenValues v, ScreenControls kind) {
  // An empty list has the index -1, which becomes 0.
  v.resolution = std::max(control<QComboBox>(parent, "1009")->currentIndex(), 0);
  v.topmost = control<QCheckBox>(parent, "1005")->isChecked();
  if (auto* fit = control<QCheckBox>(parent, kind.fitId())) v.fit = fit->isChecked();
  if (!kind.page) return v;
  v.fullScreen = control<QRadioButton>(parent, "1055")->isChecked();
  v.saveWindowPlace = control<QCheckBox>(parent, "1006")->isChecked();
  return v;
}

}  // namespace

ScreenDialog::ScreenDialog(const std::string& caption, const ScreenValues& now, const ScreenDialogSetup& setup)
    : SettingsDialog("SCREENOPTION", caption, true), stored_(now), setup_(setup) {
  addScreenControls(this, layout_, setup_, {});
  finish();
  setScreenControls(this, now, setup_, {});
}

void ScreenDialog::resetControls() { setScreenControls(this, setup_.defaults, setup_, {}); }

ScreenValues ScreenDialog::values() const { return screenControls(this, stored_, {}); }

// The slider shows a value relative to its default, with 1000 standing for the default itself.
// With a default of 20, a value of 30 gives 1500, and 150 gives 7500, which is held at 5000.
int ConfigDialog::positionOf(int value, int defaultValue) {
  if (defaultValue <= 0) return std::clamp(value, 0, 5000);  // no default to be relative to
  // Multiplied in 64 bits, because value * 1000 can go beyond the range of int.
  return std::clamp(static_cast<int>(int64_t{value} * 1000 / defaultValue), 0, 5000);
}

// The way back from the slider: position 1500 with a default of 20 gives 30. Without a usable
// default the position is the value itself, as in positionOf.
int ConfigDialog::valueOf(int position, int defaultValue) {
  if (defaultValue <= 0) return position;
  return static_cast<int>(int64_t{position} * defaultValue / 1000);
}

// The pages use the same numbers for different controls: 1001 is the screen effect's speed on the
// system page and the music volume on the sound page. Lookups therefore start from the page's
// widget, not from the dialog.
ConfigDialog::ConfigDialog(const std::string& caption, const ConfigValues& now, const ConfigDialogSetup& setup)
    : SettingsDialog("CONFIG_ALL", caption, true), stored_(now), setup_(setup) {
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName("1048");
  system_ = new QWidget(tabs);
  system_->setObjectName("SUB_SPEEDCONFIG");
  auto* systemLayout = new QVBoxLayout(system_);
  slider(system_, systemLayout, "1001", "画面効果", 5000, "高速", "低速");
  slider(system_, systemLayout, "1002", "文字表示", 5000, "高速", "低速");
  slider(system_, systemLayout, "1003", "オートモード", 5000, "高速", "低速");
  if (setup_.speed.ctrlBox) checkBox(system_, systemLayout, "1004", utf8("CTRLキーのスキップ動作は既読のみ"));
  checkBox(system_, systemLayout, "1005", utf8("選択肢後もスキップを継続"));
  // Both boxes are made or left out together; without them values() keeps the stored flags.
  if (setup_.failsafeBoxes) {
    checkBox(system_, systemLayout, "1006", utf8("クイックロード時に確認ダイアログを表示する"));
    checkBox(system_, systemLayout, "1008", utf8("クイックセーブ時に確認ダイアログを表示する"));
  }
  tabs->addTab(system_, utf8("システム"));

  sound_ = new QWidget(tabs);
  sound_->setObjectName("SUB_VOLUMECONFIG");
  auto* soundLayout = new QVBoxLayout(sound_);
  slider(sound_, soundLayout, "1002", "音声", 1000);
  slider(sound_, soundLayout, "1001", "音楽", 1000);
  slider(sound_, soundLayout, "1003", "効果音", 1000);
  slider(sound_, soundLayout, "1062", "音声再生中のBGM音量", 1000);
  const VolumeDialogSetup& v = setup_.volume;
  // The same choice of voice boxes as in VolumeDialog, so a change to one belongs in the other
  // too.
  bool alternative = !v.alternativeLabel.empty() && v.alternativeLabel != "-";
  if (alternative || !v.genderFree)
    checkBox(sound_, soundLayout, "1004", alternative ? qt(v.alternativeLabel) : utf8("男性の音声をＯＦＦ"));
  checkBox(sound_, soundLayout, "1005", utf8(alternative || v.genderFree ? "音声をＯＦＦ" : "女性の音声をＯＦＦ"));
  checkBox(sound_, soundLayout, "1006", utf8("音楽をＯＦＦ"));
  checkBox(sound_, soundLayout, "1008", utf8("効果音をOFF"));
  checkBox(sound_, soundLayout, "1015", utf8("次テキスト表示時に音声を停止する"));
  checkBox(sound_, soundLayout, "1016", utf8("音声再生中にBGM音量を下げる"));
  tabs->addTab(sound_, utf8("サウンド"));
  screen_ = new QWidget(tabs);
  screen_->setObjectName("SUB_SCREENOPTION");
  auto* screenLayout = new QVBoxLayout(screen_);
  addScreenControls(screen_, screenLayout, setup_.screen, {true});
  screenLayout->addStretch();
  tabs->addTab(screen_, utf8("スクリーン"));
  font_ = new QWidget(tabs);
  font_->setObjectName("SUB_SELFONT");
  auto* fontLayout = new QVBoxLayout(font_);
  fontLayout->addWidget(new QLabel(utf8("フォント名"), font_));
  auto* faces = new QComboBox(font_);
  faces->setObjectName("1009");
  for (const std::string& family : setup_.fontFamilies) faces->addItem(qt(family), QString::fromStdString(family));
  // A stored face that is not in the list leaves nothing selected; values() then keeps the stored
  // name.
  faces->setCurrentIndex(faces->findData(QString::fromStdString(now.fontFace)));
  fontLayout->addWidget(faces);
  fontLayout->addStretch();
  tabs->addTab(font_, utf8("フォント"));
  layout_->addWidget(tabs);
  finish();
  // All pages are filled only after they are complete, since the setters use most controls without
  // a test.
  setSystem(now);
  setSound(now);
  setScreenControls(screen_, now.screen, setup_.screen, {true});
  // A stored page beyond the last tab opens the last one: with these four tabs, 9 becomes 3.
  tabs->setCurrentIndex(std::clamp(now.page, 0, tabs->count() - 1));
  // Polling ten times a second covers both the music slider and its off box without a connection
  // to either. The timer belongs to the dialog and ends with it.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] { followMusic(); });
  timer->start(100);
}

void ConfigDialog::setSystem(const ConfigValues& v) {
  const SpeedValues& defaults = setup_.speed.defaults;
  // The three speeds go through positionOf here and through valueOf in values(); the two have to
  // change together.
  control<QSlider>(system_, "1001")->setValue(positionOf(v.speed.effect, defaults.effect));
  control<QSlider>(system_, "1002")->setValue(positionOf(v.speed.text, defaults.text));
  control<QSlider>(system_, "1003")->setValue(positionOf(v.speed.autoPlay, defaults.autoPlay));
  if (auto* box = control<QCheckBox>(system_, "1004")) box->setChecked(v.speed.ctrlSkipsReadOnly);
  control<QCheckBox>(system_, "1005")->setChecked(v.keepFastSkip);
  if (auto* box = control<QCheckBox>(system_, "1006")) box->setChecked(v.quickloadConfirm);
  if (auto* box = control<QCheckBox>(system_, "1008")) box->setChecked(v.quicksaveConfirm);
}

void ConfigDialog::setSound(const ConfigValues& v) {
  control<QSlider>(sound_, "1002")->setValue(v.volume.voice);
  control<QSlider>(sound_, "1001")->setValue(v.volume.music);
  control<QSlider>(sound_, "1003")->setValue(v.volume.sound);
  control<QSlider>(sound_, "1062")->setValue(v.musicDownVolume);
  if (auto* male = control<QCheckBox>(sound_, "1004")) male->setChecked(v.volume.maleOff);
  control<QCheckBox>(sound_, "1005")->setChecked(v.volume.femaleOff);
  control<QCheckBox>(sound_, "1006")->setChecked(v.volume.musicOff);
  control<QCheckBox>(sound_, "1008")->setChecked(v.volume.soundOff);
  // The box asks for the voice to stop at the next text, the opposite of the stored flag; values()
  // turns it round again.
  control<QCheckBox>(sound_, "1015")->setChecked(!v.voiceContinues);
  control<QCheckBox>(sound_, "1016")->setChecked(v.musicDown);
}

// "初期化" reaches only the page shown.
void ConfigDialog::resetControls() {
  // Starts from what the controls show now; each branch replaces its own page's fields and sets
  // only that page. The font page has no branch, so the button does nothing there.
  ConfigValues defaults = values();
  if (page() == 0) {
    defaults.speed = setup_.speed.defaults;
    defaults.keepFastSkip = setup_.keepFastSkipDefault;
    defaults.quickloadConfirm = setup_.quickloadDefault;
    defaults.quicksaveConfirm = setup_.quicksaveDefault;
    setSystem(defaults);
  } else if (page() == 1) {
    defaults.volume = setup_.volume.defaults;
    // The setup has no defaults for these three, so they are fixed here; 500 is the middle of the
    // slider's range of 1000.
    defaults.voiceContinues = true;
    defaults.musicDown = false;
    defaults.musicDownVolume = 500;
    setSound(defaults);
  } else if (page() == 2) {
    setScreenControls(screen_, setup_.screen.defaults, setup_.screen, {true});
  }
}

void ConfigDialog::followMusic() {
  if (!setup_.volume.musicPreview) return;
  bool off = control<QCheckBox>(sound_, "1006")->isChecked();
  // The off box counts as volume 0, so checking it is heard as soon as the timer next fires.
  setup_.volume.musicPreview(off ? 0 : control<QSlider>(sound_, "1001")->value());
}

int ConfigDialog::page() const { return findChild<QTabWidget*>("1048")->currentIndex(); }

ConfigValues ConfigDialog::values() const {
  // Starting from the stored values keeps each field whose control was not made, or which has
  // none.
  ConfigValues v = stored_;
  const SpeedValues& defaults = setup_.speed.defaults;
  v.speed.effect = valueOf(control<QSlider>(system_, "1001")->value(), defaults.effect);
  v.speed.text = valueOf(control<QSlider>(system_, "1002")->value(), defaults.text);
  v.speed.autoPlay = valueOf(control<QSlider>(system_, "1003")->value(), defaults.autoPlay);
  if (auto* box = control<QCheckBox>(system_, "1004")) v.speed.ctrlSkipsReadOnly = box->isChecked();
  v.keepFastSkip = control<QCheckBox>(system_, "1005")->isChecked();
  if (auto* box = control<QCheckBox>(system_, "1006")) v.quickloadConfirm = box->isChecked();
  if (auto* box = control<QCheckBox>(system_, "1008")) v.quicksaveConfirm = box->isChecked();
  v.volume.voice = control<QSlider>(sound_, "1002")->value();
  v.volume.music = control<QSlider>(sound_, "1001")->value();
  v.volume.sound = control<QSlider>(sound_, "1003")->value();
  v.musicDownVolume = control<QSlider>(sound_, "1062")->value();
  if (auto* male = control<QCheckBox>(sound_, "1004")) v.volume.maleOff = male->isChecked();
  v.volume.femaleOff = control<QCheckBox>(sound_, "1005")->isChecked();
  v.volume.musicOff = control<QCheckBox>(sound_, "1006")->isChecked();
  v.volume.soundOff = control<QCheckBox>(sound_, "1008")->isChecked();
  v.voiceContinues = !control<QCheckBox>(sound_, "1015")->isChecked();
  v.musicDown = control<QCheckBox>(sound_, "1016")->isChecked();
  // The screen part also starts from its stored values, for the case that the page has no fit box.
  v.screen = screenControls(screen_, stored_.screen, {true});
  auto* faces = control<QComboBox>(font_, "1009");
  if (faces->currentIndex() >= 0) v.fontFace = faces->currentData().toString().toStdString();
  v.page = page();
  return v;
}

namespace {

// Shows `dialog` centred on the active window; its values for OK.
template <class Dialog>
auto shown(Dialog& dialog) -> std::optional<decltype(dialog.values())> {
  // Without an active window the dialog is not moved and Qt chooses its place.
  if (QWidget* owner = QApplication::activeWindow()) dialog.move(owner->geometry().center() - dialog.rect().center());
  // Cancel, a right click and closing the dialog all end here with no value.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Still readable after exec(), which only hides the dialog; the caller's variable owns it.
  return dialog.values();
}

class QtSettingsDialogs final : public SettingsDialogs {
 public:
  std::optional<SpeedValues> speed(const std::string& caption, const SpeedValues& now,
                                   const SpeedDialogSetup& setup) override {
    SpeedDialog dialog(caption, now, setup);
    return shown(dialog);
  }
  std::optional<VolumeValues> volume(const std::string& caption, const VolumeValues& now,
                                     const VolumeDialogSetup& setup) override {
    VolumeDialog dialog(caption, now, setup);
    return shown(dialog);
  }
  std::optional<VoiceValues> voices(const std::string& caption, const VoiceValues& now,
                                    const VoiceDialogSetup& setup) override {
    VoiceDialog dialog(caption, now, setup);
    return shown(dialog);
  }
  std::optional<ExtraValues> extra(const std::string& caption, const ExtraValues& now) override {
    ExtraDialog dialog(caption, now);
    return shown(dialog);
  }
  std::optional<std::string> font(const std::string& caption, const std::vector<std::string>& families,
                                  const std::string& current, bool fixedPitch) override {
    FontDialog dialog(caption, families, current, fixedPitch);
    // FontDialog offers face() rather than values(), so the steps of shown() are repeated here.
    if (QWidget* owner = QApplication::activeWindow()) dialog.move(owner->geometry().center() - dialog.rect().center());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.face();
  }
  std::optional<ScreenValues> screen(const std::string& caption, const ScreenValues& now,
                                     const ScreenDialogSetup& setup) override {
    ScreenDialog dialog(caption, now, setup);
    return shown(dialog);
  }
  ConfigAnswer config(const std::string& caption, const ConfigValues& now, const ConfigDialogSetup& setup) override {
    ConfigDialog dialog(caption, now, setup);
    std::optional<ConfigValues> values = shown(dialog);
    // The page is returned after a cancel too, so the caller learns which tab was open last.
    return {values, dialog.page()};
  }
};

// Nothing here waits for a user, so a run without a display goes on at once; callers see the same
// result as after a cancel.
class HeadlessSettingsDialogs final : public SettingsDialogs {
 public:
  std::optional<SpeedValues> speed(const std::string&, const SpeedValues&, const SpeedDialogSetup&) override {
    return cancelled<SpeedValues>("SPEEDCONFIG");
  }
  std::optional<VolumeValues> volume(const std::string&, const VolumeValues&, const VolumeDialogSetup&) override {
    return cancelled<VolumeValues>("VOLUMECONFIG");
  }
  std::optional<VoiceValues> voices(const std::string&, const VoiceValues&, const VoiceDialogSetup&) override {
    return cancelled<VoiceValues>("VOICE_SETUP");
  }
  std::optional<ExtraValues> extra(const std::string&, const ExtraValues&) override {
    return cancelled<ExtraValues>("EXTRASETUP");
  }
  std::optional<std::string> font(const std::string&, const std::vector<std::string>&, const std::string&,
                                  bool) override {
    return cancelled<std::string>("SELFONT");
  }
  std::optional<ScreenValues> screen(const std::string&, const ScreenValues&, const ScreenDialogSetup&) override {
    return cancelled<ScreenValues>("SCREENOPTION");
  }
  ConfigAnswer config(const std::string&, const ConfigValues& now, const ConfigDialogSetup&) override {
    // No tab was ever open, so the page goes back as it was given.
    return {cancelled<ConfigValues>("CONFIG_ALL"), now.page};
  }

 private:
  template <class Values>
  static std::optional<Values> cancelled(const char* resource) {
    // The name is the one the matching Qt dialog has as its object name, so the log tells which
    // dialog was asked for.
    std::fprintf(stderr, "[dialog] %s cancelled\n", resource);
    return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<SettingsDialogs> makeQtSettingsDialogs() { return std::make_unique<QtSettingsDialogs>(); }
std::unique_ptr<SettingsDialogs> makeHeadlessSettingsDialogs() { return std::make_unique<HeadlessSettingsDialogs>(); }

}  // namespace sorven::platform
