// The built-ins that read the player settings, from a real script: registry values where the
// player set them, else the settings file's defaults.

#include "game_run.h"

namespace {

using namespace sorven::e2e;

TEST_F(GameRun, SettingBuiltinsReadThePlayersValuesOrTheSettingsFileDefaults) {
  std::ofstream(dir / "game" / "update" / "sorven.env") << "TITLEBAR\tE2E TEST\nSTARTUP\tstart\nMOJISPEED\t700\n"
                                                           "AUTOSPEED\t1500\n[EOF]\n";
  fs::create_directories(settingsFile().parent_path());
  std::ofstream(settingsFile()) << "[General]\nEffectSpeed=1200\nNANIDO=3\nGameSpeed=2\nVoiceSetupLvl5=0\n";
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 1
    builtin get_game_speed, 0
    builtin get_nanido, 0
    push.i 99
    builtin get_voice_setup, 1
    push.i 5
    builtin get_voice_setup, 1
    builtin get_mojispeed, 0
    builtin get_effectspeed, 0
    builtin get_autospeed, 0
    builtin.pop debugout, 7
    builtin.pop system_end, 0
)");
  ASSERT_EQ(run(), 0) << errors;
  std::ifstream in(dir / "game" / "debugout.log", std::ios::binary);
  std::string log(std::istreambuf_iterator<char>(in), {});
  // get_voice_setup(99) is character 29, at its default level.
  EXPECT_NE(log.find(" 1500 1200 700 0 1000 3 2 "), std::string::npos) << log << errors;
}

// A headless run cancels the tabbed dialog, which still keeps the page it showed.
TEST_F(GameRun, ConfigDialogFromAScriptIsCancelledHeadless) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 1
    builtin config_dialog, 0
    jf fine
    builtin.pop no_such_builtin, 0
fine:
    builtin.pop system_end, 0
)");
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_NE(errors.find("[dialog] CONFIG_ALL cancelled"), std::string::npos) << errors;
  EXPECT_NE(settingsText().find("CONFIG_LASTPAGE=0"), std::string::npos) << settingsText();
}

// The font built-ins headless: the dialog is cancelled, so the face asked for comes back.
TEST_F(GameRun, FontDialogFromAScriptGivesTheFaceBackWhenCancelled) {
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 1
    push.s "IPAGothic"
    builtin.pop font_exclude, 1
    push.i 1
    push.s "MyFace"
    builtin font_dialog$, 2
    builtin get_font_name$, 0
    builtin.pop debugout, 2
    builtin.pop system_end, 0
)");
  ASSERT_EQ(run(), 0) << errors;
  EXPECT_NE(errors.find("[dialog] SELFONT cancelled"), std::string::npos) << errors;
  std::ifstream in(dir / "game" / "debugout.log", std::ios::binary);
  std::string log(std::istreambuf_iterator<char>(in), {});
  // get_font_name$ (nothing chosen yet) and then the face font_dialog$ gave back.
  EXPECT_NE(log.find("  MyFace \n"), std::string::npos) << log;
}

// The full-screen frequency and depth the screen options chose during the run are kept at its
// end, not the ones read at its start.
TEST_F(GameRun, TheFullScreenModeChosenDuringTheRunSurvivesItsEnd) {
  fs::create_directories(settingsFile().parent_path());
  std::ofstream(settingsFile()) << "[General]\nFullScFreq=60\nFullScBits=32\n";
  script(R"(
.entry main
.function $init@GLOBAL
    push.i 0
    return
main:
    line 1
    push.i 75
    push.s "FullScFreq"
    builtin.pop reg_write, 2
    push.i 16
    push.s "FullScBits"
    builtin.pop reg_write, 2
    builtin.pop system_end, 0
)");
  ASSERT_EQ(run(), 0) << errors;
  std::string stored = settingsText();
  EXPECT_NE(stored.find("FullScFreq=75"), std::string::npos) << stored;
  EXPECT_NE(stored.find("FullScBits=16"), std::string::npos) << stored;
}

}  // namespace
