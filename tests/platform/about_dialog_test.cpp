// The debug about dialog on Qt's offscreen platform: the switches shown, changed and returned on
// OK; Cancel and a right-button click leave them; the address opens on a click.

#include "platform/qt_about_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>

#include "common/sjis.h"
#include "platform/application.h"

namespace sorven::platform {
namespace {

// Each test calls this before it makes a widget. The static is built on the first call and reused
// by later ones, so the tests can run in any order or alone.
void application() { static Application app(true); }

// Sends a press and no release, so a widget passes this way when it reacts to the press itself.
// The event goes straight to the widget at its local point (2, 2), and sendEvent returns after it
// has been handled, so callers can check the effect at once.
void click(QWidget* widget, Qt::MouseButton button) {
  // A device of the test's own, never destroyed: Qt's default one does not survive the end of
  // the process cleanly.
  static auto* mouse = new QPointingDevice("test mouse", 2, QInputDevice::DeviceType::Mouse,
                                           QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position,
                                           1, 3);
  QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, Qt::NoModifier, mouse);
  QApplication::sendEvent(widget, &press);
}

// Within each report and log pair the two values differ, so a dialog that mixed up their boxes
// would not return an equal set.
DebugSwitches someSwitches() {
  DebugSwitches s;
  s.reportNoVoice = true;
  s.logNoVoice = false;
  s.reportNoPic = false;
  s.logNoPic = true;
  s.fastVoicePlay = true;
  s.autoOpenErrorLine = false;
  s.watchList = "@a #b";
  s.editor = sjis::fromUtf8("ed +%line% %fn%");
  return s;
}

const AboutText kText{sjis::fromUtf8("ゲーム"), "1.0", "(C) someone", "example.org"};

TEST(AboutDialogTest, ShowsTheSwitchesAndReturnsWhatOkLeaves) {
  application();
  std::vector<std::string> opened;
  // The callback appends to a local vector by reference, so the vector is declared first and
  // outlives the dialog.
  DebugAboutDialog dialog("TITLE", kText, someSwitches(), [&](const std::string& url) { opened.push_back(url); });
  EXPECT_EQ(dialog.objectName(), "ABOUTDIALOG_DEBUG");
  // The address is missing from this text because it has a label of its own, 1012, which is
  // clicked below.
  EXPECT_EQ(dialog.findChild<QLabel*>("1007")->text(), QString::fromUtf8("\nゲーム\n1.0\n\n(C) someone"));
  EXPECT_EQ(dialog.switches(), someSwitches());
  // Toggling turns every switch into its opposite, so each expectation after OK is the reverse of
  // someSwitches(): reportNoVoice goes from true to false, logNoVoice from false to true.
  for (const char* id : {"1004", "1013", "1005", "1014", "1008", "1006"}) dialog.findChild<QCheckBox*>(id)->toggle();
  dialog.findChild<QLineEdit*>("1011")->setText("@score");
  dialog.findChild<QLineEdit*>("1010")->setText(QString::fromUtf8("gedit +%line% \"%fn%\""));
  dialog.show();
  click(dialog.findChild<QLabel*>("1012"), Qt::LeftButton);
  EXPECT_EQ(opened, (std::vector<std::string>{"example.org"}));
  // Button 1 is OK. The dialog object outlives its closing, so its switches can still be read
  // afterwards.
  dialog.findChild<QPushButton*>("1")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  DebugSwitches changed = dialog.switches();
  EXPECT_FALSE(changed.reportNoVoice);
  EXPECT_TRUE(changed.logNoVoice);
  EXPECT_TRUE(changed.reportNoPic);
  EXPECT_FALSE(changed.logNoPic);
  EXPECT_FALSE(changed.fastVoicePlay);
  EXPECT_TRUE(changed.autoOpenErrorLine);
  EXPECT_EQ(changed.watchList, "@score");
  EXPECT_EQ(changed.editor, "gedit +%line% \"%fn%\"");
}

TEST(AboutDialogTest, CancelAndARightClickReject) {
  application();
  DebugAboutDialog cancelled("TITLE", kText, someSwitches(), nullptr);
  cancelled.show();
  cancelled.findChild<QPushButton*>("2")->click();
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);

  DebugAboutDialog rightClicked("TITLE", kText, someSwitches(), nullptr);
  rightClicked.show();
  // A new QDialog already has the result Rejected. Setting Accepted first makes the check below
  // depend on the click.
  rightClicked.setResult(QDialog::Accepted);
  click(&rightClicked, Qt::RightButton);
  EXPECT_EQ(rightClicked.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace sorven::platform
