// The menu bar, function keys, menu requests and the exit question, driven by --input keys,
// menu commands and closes; the game's handlers of the runtime's events log what arrives.

#include <algorithm>
#include <cstdlib>

#include "input_run.h"

namespace {

using namespace sorven::e2e;

constexpr uint32_t kLoadEvent = 0xAAF02220, kSaveEvent = 0x7CE76169, kBusyEvent = 0x42629F01, kHelpEvent = 0xCA908215,
                   kConfigEvent = 0x24B05F59, kPreviousChoiceEvent = 0x2BF167D7, kNextChoiceEvent = 0x5CF65741,
                   kCloseEvent = 0x4A6BF175;

class MenuRun : public InputRun {
 protected:
  void settings(const std::string& lines) {
    std::ofstream(dir / "game" / "update" / "sorven.env") << "TITLEBAR\tE2E TEST\nSTARTUP\tstart\n" << lines << "[EOF]\n";
  }
  // Hooks the events to logging functions of the same names, then waits pass by pass.
  int playHooked(const std::string& body, const std::string& events, const std::string& extra = "") {
    std::string hooks = hookEvent(kLoadEvent, "load") + hookEvent(kSaveEvent, "save") + hookEvent(kBusyEvent, "busy") + hookEvent(kHelpEvent, "help") +
                        hookEvent(kConfigEvent, "config") + hookEvent(kPreviousChoiceEvent, "previous") +
                        hookEvent(kNextChoiceEvent, "next") + hookEvent(kCloseEvent, "close");
    std::string functions;
    for (const char* name : {"save", "busy", "help", "config", "previous", "next", "close"})
      functions += loggingFunction(name, 0);
    functions += loadScreen;
    return play(hooks + body + "idle:\n" + waitMs(10) + "    jmp idle\n", events, extra, functions);
  }
  long count(const std::string& text) const {
    long n = 0;
    for (size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + 1)) ++n;
    return n;
  }
  std::string loadScreen = loggingFunction("load", 0);
};

// F3 twice in one pass is one load request; the menu's load right after one was carried out
// is ignored; F3 later asks again.
TEST_F(MenuRun, F3TwiceGivesOneLoadRequest) {
  ASSERT_EQ(playHooked("", "100 key-down 114\n100 key-up 114\n100 key-down 114\n100 key-up 114\n"
                           "300 menu 40010\n500 key-down 114\n510 key-up 114\n700 close\n"),
            0)
      << errors;
  EXPECT_EQ(logged(), (Values{"load", "load"})) << errors;
  EXPECT_EQ(count("終了してよろしいですか？"), 1) << errors;
}

// F2 and the menu's save ask for the save screen only once the game has a save point and
// allows saving.
TEST_F(MenuRun, SavingNeedsASavePoint) {
  ASSERT_EQ(playHooked(waitMs(200) + call("save_point") + waitMs(200) + call("save_forbid") + waitMs(200),
                       "100 key-down 113\n110 key-up 113\n150 menu 40009\n300 key-down 113\n310 key-up 113\n"
                       "350 menu 40009\n500 key-down 113\n510 key-up 113\n700 close\n"),
            0)
      << errors;
  EXPECT_EQ(logged(), (Values{"save", "save"})) << errors;
  EXPECT_EQ(count("menu command 40009 is greyed"), 1) << errors;
}

// F8 starts forced skip (a wait ends at once) and F9 asks for the configuration screen
// (NOCONFIG); with FNDISABLE neither does anything and their menu items are gone.
TEST_F(MenuRun, FunctionKeysAndFnDisable) {
  for (bool disabled : {false, true}) {
    settings(std::string("NOCONFIG\t1\n") + (disabled ? "FNDISABLE\t1\n" : ""));
    ASSERT_EQ(playHooked(waitMs(300) + logOf("is_fast_mode"),
                         "100 key-down 119\n100 key-down 120\n110 key-up 119\n110 key-up 120\n400 menu 40008\n"
                         "500 close\n"),
              0)
        << errors;
    Values v = logged();
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (disabled ? Values{"0"} : Values{"1", "config"})) << errors;
    EXPECT_EQ(count("menu command 40008 is not in this game's menu"), disabled ? 1 : 0) << errors;
  }
}

// OLUMENU places the keys differently: F5 loads, F9 goes back to the previous choice, F1 asks
// for help.
TEST_F(MenuRun, OluMenuRemapsTheFunctionKeys) {
  settings("OLUMENU\t1\n");
  ASSERT_EQ(playHooked("", "100 key-down 116\n110 key-up 116\n200 key-down 120\n210 key-up 120\n"
                           "300 key-down 112\n310 key-up 112\n400 close\n"),
            0)
      << errors;
  EXPECT_EQ(logged(), (Values{"load", "previous", "help"})) << errors;
}

// Two closes in one pass ask once; answered No, the run goes on until the game ends it. With
// GUIEXITDLG the game is asked instead, by its event.
TEST_F(MenuRun, TheExitQuestionIsAskedOnceOrTheGameIsAsked) {
  ASSERT_EQ(playHooked(waitMs(400) + logOf("timer") + "    builtin.pop system_end, 0\n", "100 close\n100 close\n",
                       "--answer no"),
            0)
      << errors;
  EXPECT_EQ(count("終了してよろしいですか？"), 1) << errors;
  EXPECT_GE(std::stoi(logged().at(0)), 400);

  settings("GUIEXITDLG\t1\n");
  ASSERT_EQ(playHooked(waitMs(300) + "    builtin.pop system_end, 0\n", "100 close\n"), 0) << errors;
  EXPECT_EQ(logged(), (Values{"close"})) << errors;
  EXPECT_EQ(count("終了してよろしいですか？"), 0) << errors;
}

// While the game's load screen runs between begin_menu_command and end_menu_command, F12 sends
// the busy event, and its help request is carried out after the screen ends.
TEST_F(MenuRun, RequestsWaitForTheGamesOwnScreen) {
  loadScreen = ".function $load@GLOBAL\n    builtin.pop begin_menu_command, 0\n    push.s \"load\"\n"
               "    builtin.pop debugout, 1\n" +
               waitMs(300) + "    push.s \"end\"\n    builtin.pop debugout, 1\n    builtin.pop end_menu_command, 0\n"
               "    push.i 0\n    return\n";
  ASSERT_EQ(playHooked("", "100 key-down 114\n110 key-up 114\n200 key-down 123\n210 key-up 123\n700 close\n"), 0)
      << errors;
  EXPECT_EQ(logged(), (Values{"load", "busy", "end", "help"})) << errors;
}

// The menu lock holds requests back until it is undone; the choice commands are greyed until a
// script enables them.
TEST_F(MenuRun, MenuLockAndChoiceCommands) {
  settings("QRNMENU\t1\n");
  std::string body = logOf("menu_lock") + logOf("menu_lock") + waitMs(200) + call("menu_unlock") + waitMs(200) +
                     logOf("prev_choice_disable") + call("prev_choice_enable") + call("next_choice_enable") +
                     waitMs(200) + logOf("prev_choice_disable") + logOf("next_choice_disable") + waitMs(200);
  ASSERT_EQ(playHooked(body,
                       "100 key-down 114\n110 key-up 114\n300 key-down 114\n310 key-up 114\n"
                       "350 menu 40047\n500 menu 40047\n550 menu 40048\n700 menu 40048\n900 close\n"),
            0)
      << errors;
  EXPECT_EQ(logged(), (Values{"0", "1", "load", "0", "previous", "next", "1", "1"})) << errors;
  EXPECT_EQ(count("menu command 40047 is greyed"), 1) << errors;
  EXPECT_EQ(count("menu command 40048 is greyed"), 1) << errors;
}

// With IGNORESCREENMODE the game switches the screen itself: the menu's full screen and window
// commands become its events.
TEST_F(MenuRun, ScreenModeRequestsGoToTheGameWithIgnoreScreenMode) {
  settings("IGNORESCREENMODE\t1\n");
  std::string hooks = hookEvent(0x57B19BF8, "enter_full") + hookEvent(0xAD050BFF, "leave_full");
  std::string functions = loggingFunction("enter_full", 0) + loggingFunction("leave_full", 0);
  ASSERT_EQ(play(hooks + "idle:\n" + waitMs(10) + "    jmp idle\n", "100 menu 40002\n200 menu 40003\n300 close\n", "",
                 functions),
            0)
      << errors;
  EXPECT_EQ(logged(), (Values{"enter_full", "leave_full"})) << errors;
}

// The joystick command turns it on with the game's JOYUSE value and off again; the difficulty
// and speed items store their values.
TEST_F(MenuRun, SettingCommandsStoreThePlayersChoice) {
  settings("JOYUSE\t2\nTAVIMENU\t1\n");
  ASSERT_EQ(playHooked(logOf("joystick_use") + waitMs(200) + logOf("joystick_use") + waitMs(200) +
                           logOf("joystick_use") + "    builtin.pop system_end, 0\n",
                       "100 menu 40039\n300 menu 40039\n310 menu 40021\n320 menu 40026\n"),
            0)
      << errors;
  EXPECT_EQ(logged(), (Values{"0", "2", "0"})) << errors;
  EXPECT_NE(settingsText().find("NANIDO=3"), std::string::npos) << settingsText();
  EXPECT_NE(settingsText().find("GameSpeed=3"), std::string::npos) << settingsText();
}

// The about and user support boxes show the game's texts (with Control held, the run's
// counts); タイトルへ戻る asks, then starts the
// game again from its start object.
TEST_F(MenuRun, AboutSupportAndReturnToTitle) {
  settings("OLUMENU\t1\nAPPNAME\tMy Game\nVERSION\t1.2\nCOPYRIGHT\t(C) Me\nURL\thttps://example.org/\n"
           "SUPPORTSTR\tWrite to us\nSUPPORTURL\thttps://example.org/help\n");
  ASSERT_EQ(playHooked(logOf("timer"), "100 menu 40004\n150 key-down 17\n160 menu 40004\n170 key-up 17\n"
                                       "200 menu 40041\n300 menu 40017\n600 close\n"),
            0)
      << errors;
  // With Control held, the about box tells how the run is doing.
  EXPECT_NE(errors.find("スレッド 1"), std::string::npos) << errors;
  EXPECT_EQ(count("My Game"), 1) << errors;
  EXPECT_NE(errors.find("1.2"), std::string::npos) << errors;
  EXPECT_NE(errors.find("(C) Me"), std::string::npos) << errors;
  EXPECT_NE(errors.find("https://example.org/\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Write to us"), std::string::npos) << errors;
  EXPECT_EQ(count("タイトルに戻ります。よろしいですか？"), 1) << errors;
  Values v = logged();
  ASSERT_EQ(v.size(), 2u) << errors;  // the start, and the start again after the question
  EXPECT_GE(std::stoi(v[1]), 300);
}

// F5 and the menu's 画面の保存 write the screen as a BMP under the name offered (the headless
// dialog takes it), the title and the time; with CAPTUREDISABLE, F5 does nothing and the item is
// greyed.
TEST_F(MenuRun, ScreenCaptureByF5AndTheMenu) {
  for (bool disabled : {false, true}) {
    if (disabled) settings("CAPTUREDISABLE\t1\n");
    ASSERT_EQ(playHooked("", "100 key-down 116\n110 key-up 116\n2000 menu 40007\n3000 close\n"), 0) << errors;
    std::vector<fs::path> captures;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().filename().string().starts_with("E2E TEST(")) captures.push_back(entry.path());
    if (disabled) {
      EXPECT_TRUE(captures.empty());
      EXPECT_EQ(count("menu command 40007 is greyed"), 1) << errors;
      continue;
    }
    ASSERT_FALSE(captures.empty()) << errors;
    EXPECT_EQ(captures[0].parent_path().filename(), "savedata");
    EXPECT_EQ(captures[0].extension(), ".bmp");
    EXPECT_EQ(fs::file_size(captures[0]), 1228856u);  // 54 + 640 * 480 * 4 + 2
    for (const fs::path& capture : captures) fs::remove(capture);
  }
}

// The wallpaper through the desktop's own tool (a stand-in gsettings here, which logs what it
// is asked): style 7 centres, 1 tiles; a missing file, a failing tool and an unknown desktop
// give their codes.
TEST_F(MenuRun, SetWallpaperUsesTheDesktopsSetting) {
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "wall.bmp") << "BM";
  auto tool = [&](int status) {
    std::ofstream(dir / "bin" / "gsettings") << "#!/bin/sh\necho \"$@\" >> " << (dir / "tool.log").string()
                                             << "\nexit " << status << "\n";
    fs::permissions(dir / "bin" / "gsettings", fs::perms::owner_all);
  };
  std::string wall = (dir / "wall.bmp").string(), missing = (dir / "none.bmp").string();
  auto wallpaper = [](const std::string& file, int style) {
    return "    push.i " + std::to_string(style) + "\n    push.s \"" + file + "\"\n    builtin set_wallpaper, 2\n" +
           "    builtin.pop debugout, 1\n";
  };
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  std::string desktopBefore = desktop ? desktop : "";
  setenv("PATH", ((dir / "bin").string() + ":" + path).c_str(), 1);
  setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
  tool(0);
  ASSERT_EQ(play(wallpaper(wall, 7) + wallpaper(wall, 1) + wallpaper(missing, 1), ""), 0) << errors;
  EXPECT_EQ(logged(), (Values{"0", "0", "1"})) << errors;
  std::ifstream in(dir / "tool.log");
  std::string log(std::istreambuf_iterator<char>(in), {});
  std::string uri = "file://" + wall;
  EXPECT_EQ(log, "set org.gnome.desktop.background picture-uri " + uri + "\n" +
                     "set org.gnome.desktop.background picture-uri-dark " + uri + "\n" +
                     "set org.gnome.desktop.background picture-options centered\n" +
                     "set org.gnome.desktop.background picture-uri " + uri + "\n" +
                     "set org.gnome.desktop.background picture-uri-dark " + uri + "\n" +
                     "set org.gnome.desktop.background picture-options wallpaper\n");
  tool(1);
  ASSERT_EQ(play(wallpaper(wall, 0), ""), 0) << errors;
  EXPECT_EQ(logged(), (Values{"2"})) << errors;
  setenv("XDG_CURRENT_DESKTOP", "", 1);
  ASSERT_EQ(play(wallpaper(wall, 0), ""), 0) << errors;
  EXPECT_EQ(logged(), (Values{"3"})) << errors;
  setenv("PATH", path.c_str(), 1);
  if (desktop) setenv("XDG_CURRENT_DESKTOP", desktopBefore.c_str(), 1);
  else unsetenv("XDG_CURRENT_DESKTOP");
}

}  // namespace
