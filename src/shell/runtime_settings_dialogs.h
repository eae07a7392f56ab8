#pragma once
// The player's settings dialogs as the runtime owns them: speeds, volumes, per-character voices
// and the extra setup, each over the player settings and their settings-file defaults, written
// to the registry on OK; and the built-ins that read those settings. The menus open the dialogs.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "shell/config_settings.h"
#include "shell/input/input_state.h"
#include "shell/runtime_services.h"
#include "shell/settings_builtins.h"
#include "shell/subsystem.h"

namespace sorven::platform {
class SettingsDialogs;
}

namespace sorven::shell {

struct SettingsDialogLinks {
  Settings& settings;                  // the player settings the other subsystems keep and read
  input::InputState& input;            // the skip kind of the Ctrl key
  std::function<void()> applySound;    // the sound settings changed: music started or stopped
  std::function<void(int)> musicPreview;  // the playing music's volume, while a slider moves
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
  bool configDialog();  // config_dialog: the tabbed dialog's pages "システム" and "サウンド"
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
  void applySound() {
    if (links_.applySound) links_.applySound();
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
