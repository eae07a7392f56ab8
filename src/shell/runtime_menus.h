#pragma once
// The main window's menu bar and commands as the runtime owns them: the menu the settings
// choose, its check marks and greyed items, the commands and function keys, the menu requests
// the frame loop carries out at its safe point, the exit question, and the menu built-ins.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/menu.h"
#include "platform/screen_saver.h"

#include "shell/menus/full_screen_bar.h"
#include "shell/menus/menu_builtins.h"
#include "shell/menus/menu_requests.h"
#include "shell/menus/menu_variants.h"
#include "platform/input_dialogs.h"
#include "shell/runtime_graphics.h"
#include "shell/runtime_input.h"
#include "shell/runtime_machine.h"
#include "shell/runtime_movie.h"
#include "shell/runtime_settings_dialogs.h"
#include "shell/runtime_persist.h"
#include "shell/runtime_services.h"
#include "shell/runtime_window.h"
#include "shell/subsystem.h"

namespace sorven::shell {

class RuntimeMenus final : public Subsystem, public menus::MenuControls {
 public:
  RuntimeMenus(const RuntimeServices& services, RuntimeWindow& window, RuntimeMachine& machine, RuntimeInput& input,
               RuntimePersist& persist, RuntimeGraphics& graphics, RuntimeMovie& movie,
               RuntimeSettingsDialogs& settingsDialogs, RunEnd& end);
  // The window and the input outlive the menus: their hooks go first.
  ~RuntimeMenus() override;

  // A command of the menu bar (or of an --input file).
  void command(int id);
  // The frame loop's safe point: the pending request. Returns vm::kScriptEnded when the player
  // returns to the title, else 0.
  int carryOutRequest();
  // Re-applies every check mark and greyed state.
  void updateMenuState();
  menus::MenuRequests& requests() { return requests_; }
  // What the player chose in the menu, stored with the window's record at the end of the run.
  struct Choices {
    int difficulty = 1, gameSpeed = 1, topmost = 0;  // NANIDO, GameSpeed, TOPMOST
  };
  const Choices& choices() const { return choices_; }
  void setTopmost(bool topmost);
  // The window or full screen, as the menu commands switch them.
  void setScreenMode(bool fullScreen);
  bool lockMenu() override;
  void unlockMenu() override;
  bool enableChoice(int id, bool enable) override;
  // The game's own screen for a menu command hides a movie window until it ends.
  void beginScriptCommand() override;
  void endScriptCommand() override;
  int setWallpaper(const std::string& sjisFile, int style) override;

  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  // The keys and commands that arrived while the window's events were processed.
  void pollInput() override;
  // No request waits, no script command, nothing locked; the checks as the settings are.
  void reset(const ResetRequest& request) override;
  // A loaded game's saving state shows in the menu; the menu lock counts again.
  void load(const persist::SaveRecord&) override;
  void shutdown(bool) override {}

 private:
  void scriptedCommand(int id);
  void key(int virtualKey, bool down);
  void showKeptMenu();
  void sendEvent(uint32_t event, std::initializer_list<int32_t> arguments);
  bool saveAvailable() const;
  void setState(int id, bool checked, bool enabled);
  // The game plays by itself (auto or skip) or by gamepad: no screen saver meanwhile.
  void keepScreenAwake();
  // Window mode: the bar unless it is kept off; full screen: as the mouse asks for it.
  void placeMenuBar();
  void functionKey(int virtualKey);
  void altKey(int virtualKey);
  void request(int type);
  void carryOut(int type);
  void askToExit();
  void askReturnToTitle();
  void openHelp();
  void openErrorLog();
  void showAbout();
  std::string diagnostics();
  void showUserSupport();
  // The screen to a BMP file the player names, in the folder of the last capture.
  void captureScreen();

  RuntimeServices services_;
  RuntimeWindow& window_;
  RuntimeMachine& machine_;
  RuntimeInput& input_;
  RuntimePersist& persist_;
  RuntimeGraphics& graphics_;
  RuntimeMovie& movie_;
  RuntimeSettingsDialogs& settingsDialogs_;
  std::unique_ptr<platform::InputDialogs> dialogs_;
  RunEnd& end_;
  menus::MenuSettings settings_;
  platform::MenuBarItems items_;
  std::map<int, bool> enabled_;  // as the last update left each command
  std::vector<int> pendingCommands_;
  std::vector<std::pair<int, bool>> pendingKeys_;
  menus::MenuRequests requests_;
  bool ignoreScreenMode_ = false;  // IGNORESCREENMODE: the game switches the screen itself
  bool exitDialog_ = false;        // GUIEXITDLG: the game asks whether to close
  bool keptMenu_ = false;          // MORELMENU: the bar is off the window until Alt shows it
  int joystickSetting_ = 0;        // JOYUSE
  // What the menu state last showed of the window and the saves, to update it when they change.
  bool shownFullScreen_ = false, shownSaveAvailable_ = false;
  Choices choices_;
  bool altHeld_ = false;
  bool hideKeptMenu_ = false;  // a popup of the kept bar closed
  bool exitQuestionOpen_ = false;
  bool returnToTitle_ = false;
  bool previousChoiceEnabled_ = false, nextChoiceEnabled_ = false;
  std::unique_ptr<platform::ScreenSaverInhibitor> screenSaver_;  // none in headless runs
  menus::FullScreenBar fullScreenBar_;
  bool fullScreenBarShown_ = false;
};

}  // namespace sorven::shell
