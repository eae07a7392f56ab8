#pragma once
// The player's settings dialogs as the runtime owns them: speeds, volumes, per-character voices
// and the extra setup, each over the player settings and their settings-file defaults, written
// to the registry on OK; and the built-ins that read those settings. The menus open the dialogs.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "graphics/presentation.h"
#include "platform/screen_window.h"
#include "shell/config_settings.h"
#include "shell/resolution_list.h"
#include "shell/input/input_state.h"
#include "shell/runtime_services.h"
#include "shell/settings_builtins.h"
#include "shell/subsystem.h"

namespace sorven::platform {
class SettingsDialogs;
struct ScreenValues;
struct ScreenDialogSetup;
}

namespace sorven::shell {

// The window and picture the screen options read and change.
struct ScreenOptionLinks {
  std::function<platform::Monitors()> monitors;
  std::function<bool()> fullScreen;
  std::function<void(bool)> setFullScreen;
  std::function<bool()> topmost;
  std::function<void(bool)> setTopmost;
  // The full-screen placement (FullScreenFit), the resolution (RegWidth3 x RegHeight3) and the
  // aspect class first tried (FullScWide5) changed.
  std::function<void(int fit, graphics::Size fixed, int preference)> setFullScreenChoice;
};

struct SettingsDialogLinks {
  Settings& settings;                  // the player settings the other subsystems keep and read
  input::InputState& input;            // the skip kind of the Ctrl key
  std::function<void()> applySound;    // the sound settings changed: music started or stopped
  std::function<void(int)> musicPreview;  // the playing music's volume, while a slider moves
  std::function<void()> endMusicPreview;  // the dialog closed: the music at its setting again
  std::function<void(const std::string&)> setTextFace;  // the message console's face (Shift-JIS)
  ScreenOptionLinks screen;
};

class RuntimeSettingsDialogs final : public Subsystem {
 public:
  RuntimeSettingsDialogs(const RuntimeServices& services, SettingsDialogLinks links);
  ~RuntimeSettingsDialogs() override;

  // Each dialog: true when the player chose OK (and the values are written).
  bool speedDialog();   // menu 40005
  bool volumeDialog();  // menu 40006
  bool voiceDialog();   // menu 40038
  bool extraDialog();   // menu 40050
  bool screenDialog();  // menu 40034
  bool configDialog();  // config_dialog: the tabbed dialog
  // The font dialog (menu 40035, font_dialog$) over `face`: the face chosen, else `face`.
  std::string fontDialog(const std::string& sjisFace, bool proportional);
  // The character names and label texts the voice dialog shows, from the game's scripts.
  void setVoiceName(int character, std::string sjisName);
  void setVoiceLabel(int label, std::string sjisText);
  // Tests give their own dialogs.
  void useDialogs(std::unique_ptr<platform::SettingsDialogs> dialogs);

  Settings& settings() { return links_.settings; }
  const std::string& fontName() const { return builtins_.fontName; }
  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  void reset(const ResetRequest&) override {}  // settings belong to the player, not the game
  void shutdown(bool) override {}

 private:
  platform::SettingsDialogs& dialogs();
  // The full-screen resolutions offered and the entry stored.
  struct ScreenChoices {
    std::vector<Resolution> list;
    Resolution stored;
    int aspectClass = 0;  // the monitor's
  };
  ScreenChoices screenChoices();
  platform::ScreenValues screenNow(const ScreenChoices& choices);
  platform::ScreenDialogSetup screenSetup(const ScreenChoices& choices);
  // OK in the screen options; `page`: the configuration page, with the mode and window place.
  void applyScreen(const platform::ScreenValues& chosen, const ScreenChoices& choices, bool page);
  void applySound() {
    if (links_.applySound) links_.applySound();
  }
  void chooseFace(const std::string& sjisFace);
  void endMusicPreview() {
    if (links_.endMusicPreview) links_.endMusicPreview();
  }

  RuntimeServices services_;
  SettingsDialogLinks links_;
  SettingBuiltins builtins_{links_.settings, [this] { configDialog(); },
                            [this](const std::string& face, bool proportional) { return fontDialog(face, proportional); },
                            {}, {}};
  std::unique_ptr<platform::SettingsDialogs> dialogs_;
  std::array<std::string, 30> voiceNames_;
  std::array<std::string, 15> voiceLabels_;
};

}  // namespace sorven::shell
