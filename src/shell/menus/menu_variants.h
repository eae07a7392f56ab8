#pragma once
// The main window's menu: the variant a game's settings choose, trimmed by its settings.

#include "platform/menu.h"

namespace sorven::shell::menus {

// Command numbers of the menu.
namespace cmd {
inline constexpr int Exit = 40001, FullScreen = 40002, Window = 40003, About = 40004, SpeedSetup = 40005,
                     SoundSetup = 40006, Capture = 40007, ForcedSkip = 40008, Save = 40009, Load = 40010,
                     SaveAs = 40011, LoadByName = 40012, ReadSkip = 40013, AutoPlay = 40014, ReturnToTitle = 40017,
                     Difficulty0 = 40018, Difficulty4 = 40022, GameSpeed0 = 40023, GameSpeed3 = 40026, Help = 40028,
                     Topmost = 40029, Config = 40030, ScreenOptions = 40034, FontSetup = 40035, ErrorLog = 40037,
                     VoiceSetup = 40038, Joystick = 40039, MovieOff = 40040, UserSupport = 40041, HelpRequest = 40042,
                     QuickSave = 40045, QuickLoad = 40046, PreviousChoice = 40047, NextChoice = 40048,
                     WideMode = 40049, ExtraSetup = 40050, MovieMci = 40052, MovieDirectShow = 40053;
}  // namespace cmd

enum class MenuVariant { Main, Tavi, Olu, Qrn, Zeph, NoConfig, ExtraMenu };

// The settings that choose and trim the menu.
struct MenuSettings {
  bool tavi = false, olu = false, qrn = false, zeph = false, noConfig = false, extraSetup = false;
  bool captureDisabled = false;     // CAPTUREDISABLE
  bool functionKeysDisabled = false;  // FNDISABLE
  bool fontSelect = false;          // FONTSEL
  bool noSaveAs = false;            // NOSAVEAS
  bool previousChoice = false;      // RETLASTSEL_ENABLE
  bool voiceSelect = false;         // VOICESEL
  bool wideModeMenu = false;        // WIDEMODEMENU
  bool joystick = false;            // JOYUSE
  bool helpFile = false;            // HELP_FILE other than "none"
  bool loadSaveDisabled = false;    // LOADSAVEDISABLE
  bool development = false;
};

MenuVariant chooseVariant(const MenuSettings& settings);
platform::MenuBarItems variantItems(MenuVariant variant);
// The variant with its items removed and greyed as the settings say.
platform::MenuBarItems buildMenu(const MenuSettings& settings);

}  // namespace sorven::shell::menus
