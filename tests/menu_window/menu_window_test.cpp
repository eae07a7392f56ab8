// The menu bar of a real window: Alt and a popup's mnemonic open it, and it shows the engine's
// texts with their keys, check marks and greyed items, in two menu variants.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/screen_window.h"
#include "shell/menus/menu_variants.h"

namespace sorven::shell::menus {
namespace {

// One popup entry in the form the tests compare. The text keeps the mnemonic mark and, after a
// tab, the shortcut, so a change to either fails the comparison.
struct Shown {
  std::string text;
  bool checked, enabled;
  bool operator==(const Shown&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shown;
// a failed comparison then prints readable entries, such as "-" or a text followed by " (greyed)".
void PrintTo(const Shown& s, std::ostream* out) { *out << s.text << (s.checked ? " [x]" : "") << (s.enabled ? "" : " (greyed)"); }

class MenuWindow : public ::testing::Test {
 protected:
  // The function-local static builds the application once, before the first window, and keeps it
  // until the process ends, since Qt allows no widget without one.
  static void SetUpTestSuite() { static platform::Application app(false); }

  // A window with the menu of `settings`, shown and active.
  void open(const MenuSettings& settings) {
    window = platform::makeScreenWindow([] { return std::nullopt; });
    window->setTitle("menu test");
    window->resize(640, 480);
    window->setMenu(buildMenu(settings), [this](int command) { chosen.push_back(command); });
    window->show();
    // value(0) gives null when there are no top-level widgets, so the assertion below reports it.
    // The loop then prefers the visible widget with the title set above, as other top-level
    // widgets may come first in the list.
    top = QApplication::topLevelWidgets().value(0);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == "menu test") top = w;
    ASSERT_TRUE(top);
    top->activateWindow();
    // Qt matches mnemonics against the active window, so a key sent before activation could open
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  }
  // Alt with the mnemonic letter opens a popup of the bar; returns its items.
  std::vector<Shown> popupBy(char letter, const std::string& screenshot) {
    // The letter must be a capital: 'F' - 'A' is 5, and Key_A + 5 is Key_F. The key goes to the
    // native window's handle, not to a widget, so it takes the path of a real key press through
    // Qt's shortcut handling.
    QTest::keyClick(top->windowHandle(), Qt::Key_A + (letter - 'A'), Qt::AltModifier);
    QMenu* popup = nullptr;
    // Waits up to 50 times 20 ms, about a second, and stops once a popup is there. qWait runs the
    // event loop, without which the popup could not appear.
    for (int i = 0; i < 50 && !popup; ++i) {
      QTest::qWait(20);
      popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    std::vector<Shown> items;
    // With no popup the list is empty and `title` keeps its earlier value, so a test's comparisons
    // fail instead of a null popup being read.
    if (!popup) return items;
    QTest::qWait(100);  // painted, for the screenshot
    QDir().mkpath(SORVEN_ARTEFACTS_DIR);
    // Window 0 stands for the whole screen; the popup is a window of its own and would be absent
    // from a grab of `top` alone.
    QApplication::primaryScreen()->grabWindow(0).save(QString(SORVEN_ARTEFACTS_DIR "/") + screenshot.c_str());
    title = popup->title().toStdString();
    for (QAction* a : popup->actions())
      items.push_back({a->isSeparator() ? "-" : a->text().toStdString(), a->isChecked(), a->isEnabled()});
    popup->close();
    return items;
  }

  std::unique_ptr<platform::ScreenWindow> window;
  // Not owned: the widget belongs to `window` and is valid only as long as that is.
  QWidget* top = nullptr;
  std::string title;
  std::vector<int> chosen;
};

TEST_F(MenuWindow, StandardMenuFilePopupByItsMnemonic) {
  MenuSettings settings;
  settings.joystick = true;
  settings.loadSaveDisabled = true;
  settings.captureDisabled = true;
  open(settings);
  // The arguments after the command are checked, then enabled. The call comes after open(), which
  // creates the window and gives it its menu.
  window->setMenuItemState(cmd::Joystick, true, true);
  std::vector<Shown> file = popupBy('F', "menu_standard_file.png");
  EXPECT_EQ(title, "ファイル/設定(&F)");
  // Of the four save and load items only the first is greyed under loadSaveDisabled. Separators
  // appear as "-", unchecked and enabled.
  EXPECT_EQ(file, (std::vector<Shown>{{"セーブ(&S)\tF2", false, false},
                                      {"名前を付けてセーブ(&A)\tAlt+F2", false, true},
                                      {"ロード(&O)\tF3", false, true},
                                      {"名前で指定してロード(&L)\tAlt+F3", false, true},
                                      {"-", false, true},
                                      {"画面の保存(&T)...\tF5", false, false},
                                      {"ジョイスティック使用(&J)", true, true},
                                      {"-", false, true},
                                      {"スピード設定(&P)...", false, true},
                                      {"サウンド設定(&V)...", false, true},
                                      {"-", false, true},
                                      {"タイトルへ戻る(&B)", false, true},
                                      {"終了(&X)\tAlt+F4", false, true}}));
}

TEST_F(MenuWindow, OluMenuScreenPopupWithItsChecks) {
  MenuSettings settings;
  settings.olu = true;
  settings.wideModeMenu = true;
  open(settings);
  window->setMenuItemState(cmd::Window, true, true);
  window->setMenuItemState(cmd::WideMode, true, true);
  // False, false leaves the item unchecked and greyed, which is the last row expected below; the
  // two calls above give the checked rows.
  window->setMenuItemState(cmd::ScreenOptions, false, false);
  std::vector<Shown> screen = popupBy('S', "menu_olu_screen.png");
  EXPECT_EQ(title, "スクリーン(&S)");
  EXPECT_EQ(screen, (std::vector<Shown>{{"フルスクリーン(&F)\tF2", false, true},
                                        {"ウインドウ(&W)\tAlt+Enter", true, true},
                                        {"ワイドモード(&M)", true, true},
                                        {"ムービー設定(&S)", false, true},
                                        {"スクリーン詳細設定(&O)...", false, false}}));
}

}  // namespace
}  // namespace sorven::shell::menus
