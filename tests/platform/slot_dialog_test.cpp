// The slot dialog driven as a player would: widgets found by their object names.
#include "platform/slot_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "common/sjis.h"
#include "platform/application.h"

namespace sorven::platform {
namespace {

// Called by drive(), so the application exists before the dialog and its timers do.
void application() { static Application app(true); }

// Tab t lists two rows: slot 100 t + 1 with a time (choosable) and 100 t + 2 without; slot 101
// has a 3 x 2 thumbnail.
SlotDialogSetup twoTabs() {
  // The texts, column widths and row contents here are what the steps of the tests compare
  // against.
  SlotDialogSetup s;
  s.caption = sjis::fromUtf8("データのロード");
  s.prompt = "prompt";
  s.okText = "OK";
  s.tabs = {"Page 1", "Page 2"};
  s.columns = {"No", "a", "b", "c", "NEW"};
  s.columnWidths = {40, 160, 240, 120, 40};
  s.rows = [](int tab) {
    // The tab index counts from 0, so the first page starts at slot 101 and the second at 201.
    // Slot numbers therefore tell which page a row came from.
    int32_t base = 100 * tab + 101;
    return std::vector<SlotDialogRow>{{{"1", "chapter " + std::to_string(tab), "comment", "26/01/02 03:04:05", "NEW"}, base, true},
                                      {{"2", "", "", "", ""}, base + 1, false}};
  };
  s.thumbnail = [](int32_t slot) -> std::optional<SlotThumbnail> {
    if (slot != 101) return std::nullopt;
    // 3 x 2 pixels of 4 bytes each make the 24 bytes.
    return SlotThumbnail{3, 2, std::vector<uint8_t>(24, 0x80)};
  };
  return s;
}

// Runs the dialog and `steps` one after another, each 60 ms after the last (the dialog reads
// its selection every 20 ms).
SlotDialogAnswer drive(const SlotDialogSetup& setup, std::vector<std::function<void(QWidget&)>> steps) {
  application();
  auto dialog = makeQtSlotDialog();
  // Each step queues the next one only after it has run, so they never overlap. The lambdas refer
  // to locals of drive(), which stay alive because run() does not return until the dialog closes.
  // The index is copied, since the parameter is gone by the time the timer fires.
  std::function<void(size_t)> next = [&](size_t i) {
    QTimer::singleShot(i == 0 ? 0 : 60, [&, i] {
      QWidget* shown = QApplication::activeModalWidget();
      // A failed assertion returns from this lambda, so no further step is queued and the guard
      // below has to end the dialog.
      ASSERT_TRUE(shown && shown->objectName() == "LOADSAVE");
      steps[i](*shown);
      if (i + 1 < steps.size()) next(i + 1);
    });
  };
  // This only queues the first step; it runs once run() below processes events, when the dialog is
  // already up.
  next(0);
  // A step that failed leaves the dialog open: it is closed, so the test fails instead of hanging.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (QWidget* shown = QApplication::activeModalWidget()) shown->close();
  });
  // Far longer than any test needs: four steps take about 3 x 60 = 180 ms. The guard is a local,
  // so it goes away with this call and cannot close the dialog of a later test.
  guard.start(5000);
  return dialog->run(setup);
}

template <class Widget>
Widget& child(QWidget& dialog, const char* name) {
  Widget* found = dialog.findChild<Widget*>(name);
  EXPECT_TRUE(found) << name;
  return *found;
}

TEST(SlotDialogTest, SelectingARowShowsItsTextsAndThumbnailAndOkChoosesIt) {
  SlotDialogAnswer answer = drive(twoTabs(), {
      [](QWidget& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "データのロード");
        EXPECT_FALSE(child<QPushButton>(d, "ok").isEnabled());
        EXPECT_EQ(child<QTreeWidget>(d, "slots").topLevelItemCount(), 2);
        EXPECT_EQ(child<QTreeWidget>(d, "slots").topLevelItem(0)->text(4).toStdString(), "NEW");
        auto& list = child<QTreeWidget>(d, "slots");
        // The selection has no effect yet, as the dialog reads it on its own timer. That is why
        // the texts, the picture and the OK button are checked in the next step.
        list.setCurrentItem(list.topLevelItem(0));
      },
      [](QWidget& d) {
        EXPECT_EQ(child<QLabel>(d, "chapter").text().toStdString(), "chapter 0");
        EXPECT_EQ(child<QLabel>(d, "comment").text().toStdString(), "comment");
        EXPECT_EQ(child<QLabel>(d, "time").text().toStdString(), "26/01/02 03:04:05");
        QLabel& thumbnail = child<QLabel>(d, "thumbnail");
        EXPECT_EQ(thumbnail.geometry(), QRect(10, 202, 3, 2));  // unscaled at (10, 202)
        EXPECT_TRUE(child<QPushButton>(d, "ok").isEnabled());
        auto& list = child<QTreeWidget>(d, "slots");
        // The move goes from a choosable row to one that is not, so the next step also proves that
        // the old texts are cleared and OK is disabled again.
        list.setCurrentItem(list.topLevelItem(1));  // no time: not choosable
      },
      [](QWidget& d) {
        EXPECT_FALSE(child<QPushButton>(d, "ok").isEnabled());
        EXPECT_EQ(child<QLabel>(d, "chapter").text().toStdString(), "");
        auto& list = child<QTreeWidget>(d, "slots");
        // OK needs a choosable row again, and the dialog needs time to notice it, so the click
        // waits for a step of its own.
        list.setCurrentItem(list.topLevelItem(0));
      },
      [](QWidget& d) { child<QPushButton>(d, "ok").click(); },
  });
  EXPECT_EQ(answer.slot, 101);
  EXPECT_EQ(answer.tab, 0);
}

TEST(SlotDialogTest, ChangingTheTabRelistsAndTheRightButtonCancels) {
  SlotDialogSetup setup = twoTabs();
  setup.firstTab = 1;
  SlotDialogAnswer answer = drive(setup, {
      [](QWidget& d) {
        auto& list = child<QTreeWidget>(d, "slots");
        EXPECT_EQ(list.topLevelItem(0)->text(1).toStdString(), "chapter 1");
        child<QTabBar>(d, "tabs").setCurrentIndex(0);
        // Unlike a selection, a change of tab fills the list before setCurrentIndex returns, so it
        // can be checked in the same step.
        EXPECT_EQ(list.topLevelItem(0)->text(1).toStdString(), "chapter 0");
        list.setCurrentItem(list.topLevelItem(0));
      },
      [](QWidget& d) {
        // A mouse of the test's own: Qt's default one would outlive the application at exit.
        QPointingDevice mouse("test mouse", 1, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                              QInputDevice::Capability::Position, 1, 3);
        // Mouse events of a tree widget arrive at its viewport, so this shows that a right click
        // over the list cancels too, not only one on the dialog's bare surface.
        QWidget& viewport = *child<QTreeWidget>(d, "slots").viewport();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), viewport.mapToGlobal(QPointF(5, 5)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier, &mouse);
        QApplication::sendEvent(&viewport, &press);
      },
  });
  // Cancelling gives -1 even though slot 101 was selected. The tab is still reported, and it is 0,
  // not the 1 the dialog opened with.
  EXPECT_EQ(answer.slot, -1);
  EXPECT_EQ(answer.tab, 0);  // the page shown last
}

TEST(SlotDialogTest, ActivatingAChoosableRowActsAsOk) {
  SlotDialogAnswer answer = drive(twoTabs(), {
      [](QWidget& d) {
        auto& list = child<QTreeWidget>(d, "slots");
        list.setCurrentItem(list.topLevelItem(0));
      },
      [](QWidget& d) {
        auto& list = child<QTreeWidget>(d, "slots");
        // The signal is emitted directly because the gesture behind it, a single or a double
        // click, depends on the platform's style. No step presses OK, so the answer must come from
        // the activation.
        emit list.itemActivated(list.topLevelItem(0), 0);
      },
  });
  EXPECT_EQ(answer.slot, 101);
}

}  // namespace
}  // namespace sorven::platform
