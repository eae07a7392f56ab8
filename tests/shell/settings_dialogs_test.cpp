// The settings dialogs as the runtime opens them: the values shown come from the player
// settings and the settings file, OK writes the registry values, Cancel writes nothing.

#include "shell/runtime_settings_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/sjis.h"
#include "platform/settings_dialogs.h"
#include "shell/assembled_run.h"
#include "text/font_families.h"

namespace sorven::shell {
namespace {

using testing::AssembledRun;

// Answers every dialog with what the test set (nothing: Cancel) and keeps what it was shown.
struct ScriptedDialogs final : platform::SettingsDialogs {
  std::optional<platform::SpeedValues> speedAnswer;
  std::optional<platform::VolumeValues> volumeAnswer;
  std::vector<int> slidden;  // the music slider's positions while the volume dialog is open
  // Runs after the slider has moved and before the dialog returns, the only moment at which a test
  // can look at the state of an open dialog.
  std::function<void()> whileOpen;
  std::optional<platform::VoiceValues> voiceAnswer;
  std::optional<platform::ExtraValues> extraAnswer;
  // Holds the chosen values, absent on Cancel, and the page shown last, which comes back either
  // way.
  platform::ConfigAnswer configAnswer;
  platform::ConfigValues configShown;
  platform::ConfigDialogSetup configSetup;
  platform::SpeedValues speedShown;
  platform::SpeedDialogSetup speedSetup;
  platform::VolumeValues volumeShown;
  platform::VolumeDialogSetup volumeSetup;
  platform::VoiceDialogSetup voiceSetup;

  std::optional<platform::SpeedValues> speed(const std::string&, const platform::SpeedValues& now,
                                             const platform::SpeedDialogSetup& setup) override {
    speedShown = now, speedSetup = setup;
    return speedAnswer;
  }
  std::optional<platform::VolumeValues> volume(const std::string&, const platform::VolumeValues& now,
                                               const platform::VolumeDialogSetup& setup) override {
    volumeShown = now, volumeSetup = setup;
    // The preview goes through the callback in the setup, as it would from a real slider, before
    // the answer is given.
    for (int volume : slidden) setup.musicPreview(volume);  // the player moves the music slider
    if (whileOpen) whileOpen();
    return volumeAnswer;
  }
  // Keeps only the setup; the current voice values passed in are not recorded.
  std::optional<platform::VoiceValues> voices(const std::string&, const platform::VoiceValues&,
                                              const platform::VoiceDialogSetup& setup) override {
    voiceSetup = setup;
    return voiceAnswer;
  }
  std::optional<platform::ExtraValues> extra(const std::string&, const platform::ExtraValues&) override {
    return extraAnswer;
  }
  std::optional<std::string> fontAnswer;
  std::vector<std::string> fontFamilies;
  std::optional<std::string> font(const std::string&, const std::vector<std::string>& families, const std::string&,
                                  bool) override {
    // Keeps the families offered, so that a test can compare them with the list the fonts give.
    fontFamilies = families;
    return fontAnswer;
  }
  std::optional<platform::ScreenValues> screenAnswer;
  platform::ScreenValues screenShown;
  platform::ScreenDialogSetup screenSetup;
  std::optional<platform::ScreenValues> screen(const std::string&, const platform::ScreenValues& now,
                                               const platform::ScreenDialogSetup& setup) override {
    screenShown = now, screenSetup = setup;
    return screenAnswer;
  }
  platform::ConfigAnswer config(const std::string&, const platform::ConfigValues& now,
                                const platform::ConfigDialogSetup& setup) override {
    configShown = now, configSetup = setup;
    return configAnswer;
  }
};

// Assembles a run with the given settings and puts the scripted dialogs in place of the real ones.
// The runtime owns them after the move; the raw pointer kept here stays usable only while the
// runtime holds on to them.
struct DialogRun {
  explicit DialogRun(const std::string& settings) : run({}, settings) {
    auto made = std::make_unique<ScriptedDialogs>();
    scripted = made.get();
    run.subsystems->settingsDialogs().useDialogs(std::move(made));
  }
  RuntimeSettingsDialogs& dialogs() { return run.subsystems->settingsDialogs(); }
  // An empty result means the value was never written, which a default from getInt would hide. The
  // Cancel checks depend on this difference.
  std::optional<std::string> stored(const std::string& name) { return run.registry.find(name); }
  AssembledRun run;
  ScriptedDialogs* scripted;
};

// The effect speed shown comes from the registry (1200), the text speed from MOJISPEED (500) and
// the automatic speed from its default (1000). The dialog's own defaults leave the registry out,
// so there the effect speed is 1000 again.
TEST(SettingsDialogs, TheSpeedDialogShowsTheSettingsAndWritesThemOnOk) {
  DialogRun d("MOJISPEED\t500\nCTRLKEYDEF\t1\n");
  d.run.registry.setInt("EffectSpeed", 1200);
  EXPECT_FALSE(d.dialogs().speedDialog());
  EXPECT_EQ(d.scripted->speedShown, (platform::SpeedValues{1200, 500, 1000, true})) << "CTRLKEYDEF 1: read only";
  EXPECT_EQ(d.scripted->speedSetup.defaults, (platform::SpeedValues{1000, 500, 1000, true}));
  EXPECT_TRUE(d.scripted->speedSetup.ctrlBox);
  EXPECT_FALSE(d.stored("MojiSpeed")) << "Cancel writes nothing";

  d.scripted->speedAnswer = platform::SpeedValues{10, 20, 30, false};
  EXPECT_TRUE(d.dialogs().speedDialog());
  for (auto [name, value] : {std::pair{"EffectSpeed", "10"}, {"MojiSpeed", "20"}, {"AutoSpeed", "30"},
                             {"FastModeFlg_AR", "0"}})
    EXPECT_EQ(d.stored(name), value) << name;
  // The running input state has to follow as well as the registry, so that the choice works at
  // once.
  EXPECT_EQ(d.run.subsystems->input().state().modes().fastModeFlagAR, 0);
}

// CTRLKEYDEF 0 takes the box out of the dialog. The answer still carries true for it, and that
// value must not reach the registry, because the player never saw the choice.
TEST(SettingsDialogs, WithoutTheCtrlBoxTheSkipKindIsNotWritten) {
  DialogRun d("CTRLKEYDEF\t0\n");
  d.scripted->speedAnswer = platform::SpeedValues{10, 20, 30, true};
  EXPECT_TRUE(d.dialogs().speedDialog());
  EXPECT_FALSE(d.scripted->speedSetup.ctrlBox);
  EXPECT_FALSE(d.stored("FastModeFlg_AR"));
}

// Nothing is stored at first, so the dialog shows MUSICVOL's 400 beside the defaults 1000 for the
// voice and 650 for the sound. The answer uses 1, 2 and 3, so that two volumes written under each
// other's names would be noticed.
TEST(SettingsDialogs, TheVolumeDialogWritesVolumesAndSwitches) {
  DialogRun d("MUSICVOL\t400\nISTALKMALE\t0\nALTGENDER\tVOICE OFF\n");
  EXPECT_FALSE(d.dialogs().volumeDialog());
  EXPECT_EQ(d.scripted->volumeShown, (platform::VolumeValues{1000, 400, 650, true, false, false, false}));
  EXPECT_EQ(d.scripted->volumeSetup.alternativeLabel, "VOICE OFF");
  EXPECT_FALSE(d.stored("MusicVolume"));

  d.scripted->volumeAnswer = platform::VolumeValues{1, 2, 3, false, true, true, false};
  EXPECT_TRUE(d.dialogs().volumeDialog());
  for (auto [name, value] : {std::pair{"VoiceVolume", "1"}, {"MusicVolume", "2"}, {"SoundVolume", "3"},
                             {"TalkMale", "1"}, {"TalkFemale", "0"}, {"PlayMusic", "0"}, {"PlaySound", "1"}})
    EXPECT_EQ(d.stored(name), value) << name;
  sound::SoundSettings heard = d.run.subsystems->sound().channels().settings();
  EXPECT_EQ(heard.musicVolume, 2) << "the sound reads what the dialog wrote";
  EXPECT_FALSE(heard.playMusic);
  EXPECT_FALSE(heard.talkFemale);
}

// The music slider reaches the playing music, which returns to its setting when the dialog
// closes, on Cancel and on OK.
TEST(SettingsDialogs, TheMusicSliderPreviewsTheVolumeUntilTheDialogCloses) {
  DialogRun d("");
  sound::SoundChannels& channels = d.run.subsystems->sound().channels();
  // The last position is 0, which must still count as a preview and not as the absence of one.
  d.scripted->slidden = {300, 0};
  bool previewedMeanwhile = false;
  d.scripted->whileOpen = [&] { previewedMeanwhile = channels.musicPreviewed(); };
  for (bool ok : {false, true}) {
    // Cleared for each round, or the second would pass on the result of the first. The first round
    // is a Cancel, since no answer is set yet.
    previewedMeanwhile = false;
    // Answers with the values the Cancel round was shown, so OK changes no setting and only the
    // end of the preview is tested.
    if (ok) d.scripted->volumeAnswer = d.scripted->volumeShown;
    EXPECT_EQ(d.dialogs().volumeDialog(), ok);
    EXPECT_TRUE(previewedMeanwhile) << "OK " << ok;
    EXPECT_FALSE(channels.musicPreviewed()) << "the dialog closed, OK " << ok;
  }
}

// A voice switched off is stored as volume 0, and one left on keeps 1000, as level 29 shows. Every
// level is written on OK, not just the changed one. The name given to level 2 beforehand must
// appear in the dialog.
TEST(SettingsDialogs, TheVoiceDialogWritesEveryLevelAndTheExtraDialogItsValues) {
  DialogRun d("");
  d.dialogs().setVoiceName(2, "C");
  platform::VoiceValues voices;
  voices.off[2] = true;
  d.scripted->voiceAnswer = voices;
  EXPECT_TRUE(d.dialogs().voiceDialog());
  EXPECT_EQ(d.scripted->voiceSetup.names[2], "C");
  EXPECT_EQ(d.stored("VoiceSetupLvl2"), "0");
  EXPECT_EQ(d.stored("VoiceSetupLvl29"), "1000");
  // The same switch is stored under two names, and both have to be written.
  EXPECT_EQ(d.stored("IsTalkFemale"), "1");
  EXPECT_EQ(d.stored("TalkFemale"), "1");

  // The two booleans are stored as "1" and "0", the numbers as they are.
  d.scripted->extraAnswer = platform::ExtraValues{7, 1, true, false, 1, 2, 0};
  EXPECT_TRUE(d.dialogs().extraDialog());
  for (auto [name, value] : {std::pair{"WindowColor", "7"}, {"KokkaWait", "1"}, {"HOnseiMale", "1"},
                             {"HOnseiFemale", "0"}, {"SpkCont", "1"}, {"HSceneNormal", "2"}, {"HSceneYuri", "0"}})
    EXPECT_EQ(d.stored(name), value) << name;
}

// The page shown last is stored even on Cancel: the dialog opens on page 1 from the registry, is
// left on page 0, and CONFIG_LASTPAGE becomes 0. Everything else waits for OK.
TEST(SettingsDialogs, TheTabbedDialogKeepsItsLastPageAndWritesBothPagesOnOk) {
  DialogRun d("MOJISPEED\t500\nQUICKLOAD_FAILSAFE\t1\n");
  d.run.registry.setInt("CONFIG_LASTPAGE", 1);
  d.scripted->configAnswer = {std::nullopt, 0};
  EXPECT_FALSE(d.dialogs().configDialog());
  EXPECT_EQ(d.scripted->configShown.page, 1);
  EXPECT_EQ(d.scripted->configSetup.speed.defaults.text, 500) << "the system page is relative to MOJISPEED";
  EXPECT_TRUE(d.scripted->configSetup.failsafeBoxes);
  EXPECT_EQ(d.stored("CONFIG_LASTPAGE"), "0") << "Cancel keeps the page shown last";
  EXPECT_FALSE(d.stored("MusicVolume")) << "and writes nothing else";

  // Starts from the values shown, so fields the test leaves alone are written with what the dialog
  // had. That is why EffectSpeed is stored as 1000 below.
  platform::ConfigValues chosen = d.scripted->configShown;
  chosen.speed.text = 2000;
  chosen.volume.music = 321;
  chosen.voiceContinues = false;
  chosen.musicDown = true;
  chosen.musicDownVolume = 250;
  chosen.quickloadConfirm = true;
  chosen.keepFastSkip = true;
  chosen.fontFace = "SomeFace";
  d.scripted->configAnswer = {chosen, 1};
  EXPECT_TRUE(d.dialogs().configDialog());
  // A chosen face has to arrive in two places: the name the dialogs keep and the record of the
  // message console.
  EXPECT_EQ(d.dialogs().fontName(), "SomeFace") << "the font page sets the face";
  EXPECT_EQ(d.run.subsystems->text().console().record().faceName, "SomeFace") << "and the console's";
  for (auto [name, value] : {std::pair{"MojiSpeed", "2000"}, {"MusicVolume", "321"}, {"VoiceContinue", "0"},
                             {"VoiceMusicdown", "1"}, {"VoiceMusicdownVol", "250"}, {"QuickloadFailsafe", "1"},
                             {"KEEPFASTSKIP", "1"}, {"CONFIG_LASTPAGE", "1"}, {"EffectSpeed", "1000"}})
    EXPECT_EQ(d.stored(name), value) << name;
  d.run.subsystems->text().console().setTextFace("ScriptFace");
  d.scripted->configAnswer = {d.scripted->configShown, 1};
  EXPECT_TRUE(d.dialogs().configDialog());
  EXPECT_EQ(d.run.subsystems->text().console().record().faceName, "ScriptFace") << "an unchanged page keeps it";
}

// With QUICKLOAD_FAILSAFE 2 the dialog has no boxes for the confirmations. The answer sets both to
// true all the same, and neither may be written.
TEST(SettingsDialogs, WithQuickloadFailsafeTwoTheConfirmationsStayAsTheyWere) {
  DialogRun d("QUICKLOAD_FAILSAFE\t2\n");
  EXPECT_FALSE(d.dialogs().configDialog());
  EXPECT_FALSE(d.scripted->configSetup.failsafeBoxes);
  platform::ConfigValues chosen = d.scripted->configShown;
  chosen.quickloadConfirm = chosen.quicksaveConfirm = true;
  d.scripted->configAnswer = {chosen, 0};
  EXPECT_TRUE(d.dialogs().configDialog());
  EXPECT_FALSE(d.stored("QuickloadFailsafe"));
  EXPECT_FALSE(d.stored("QuicksaveFailsafe"));
}

TEST(SettingsDialogs, TheFontDialogOffersJapaneseFamiliesWithoutTheExcludedOnes) {
  // The first argument asks for fixed-pitch families only, the second names the families to leave
  // out.
  std::vector<std::string> all = text::japaneseFamilies(false, {});
  // The fonts depend on the machine the test runs on, and without a single family all.front() and
  // all.back() below would be undefined.
  if (all.empty()) GTEST_SKIP() << "no Japanese fonts installed";
  for (const std::string& family : all) EXPECT_NE(family.front(), '@') << "vertical faces are left out";
  std::vector<std::string> fixed = text::japaneseFamilies(true, {});
  EXPECT_LE(fixed.size(), all.size());
  // The fixed-pitch list must be a part of the full one. The binary search also needs the full
  // list to be sorted.
  for (const std::string& family : fixed) EXPECT_TRUE(std::binary_search(all.begin(), all.end(), family)) << family;

  DialogRun d("");
  d.scripted->fontAnswer = all.back();
  EXPECT_EQ(d.dialogs().fontDialog("none", true), all.back());
  EXPECT_EQ(d.scripted->fontFamilies, all);
  EXPECT_EQ(d.dialogs().fontName(), all.back()) << "get_font_name$ gives the face chosen";
  EXPECT_EQ(d.run.subsystems->text().console().record().faceName, all.back()) << "the message console's face";
  // Cancel returns the face passed in but applies nothing, so the console keeps the face chosen
  // before.
  d.scripted->fontAnswer = std::nullopt;
  EXPECT_EQ(d.dialogs().fontDialog("kept", true), "kept") << "Cancel keeps the face asked for";
  EXPECT_EQ(d.run.subsystems->text().console().record().faceName, all.back());
  // Leaving out one family must shorten the list by exactly that one.
  EXPECT_EQ(text::japaneseFamilies(false, {all.front()}).size(), all.size() - 1);
}

// The window reports 1920 x 1080 and 1280 x 1024 modes on a 1920 x 1080 monitor (aspect class 2).
TEST(SettingsDialogs, TheScreenOptionsListTheModesAndWriteTheChosenResolution) {
  DialogRun d("FITTOSCREEN\t1\n");
  // A stored size and bit depth, not an index, picks the entry selected when the dialog opens:
  // 1280 x 1024 at 32 bits is entry 4 of this list, after three standard entries and 1920x1080.
  d.run.registry.setInt("RegWidth3", 1280);
  d.run.registry.setInt("RegHeight3", 1024);
  d.run.registry.setInt("FullScBits", 32);
  EXPECT_FALSE(d.dialogs().screenDialog()) << "Cancel";
  std::vector<std::string> labels = d.scripted->screenSetup.resolutions;
  ASSERT_EQ(labels.size(), 5u);
  EXPECT_EQ(labels[0], sjis::fromUtf8("標準(4:3優先)/高速"));
  EXPECT_EQ(labels[3], "1920x1080 32Bit");
  EXPECT_EQ(labels[4], "1280x1024 32Bit");
  EXPECT_EQ(d.scripted->screenShown.resolution, 4) << "the stored entry is selected";
  // FITTOSCREEN 1 only makes the box available; whether it is ticked comes from the player's own
  // setting, which is not stored yet.
  EXPECT_FALSE(d.scripted->screenShown.fit);
  EXPECT_TRUE(d.scripted->screenSetup.fitBox);
  EXPECT_FALSE(d.stored("FullScreenFit")) << "Cancel writes nothing";
  EXPECT_EQ(d.stored("FullScWide5"), std::nullopt);

  // Full screen is entered first so that leaving it on OK can be seen.
  d.run.window->setFullScreen(true);
  // Entry 3 is the 1920x1080 mode, so its size, bits and frequency are stored, and FullScWide5
  // becomes 2, the class of 16:9.
  d.scripted->screenAnswer = platform::ScreenValues{3, true, true, true, true};
  EXPECT_TRUE(d.dialogs().screenDialog());
  for (auto [name, value] : {std::pair{"RegWidth3", "1920"}, {"RegHeight3", "1080"}, {"FullScBits", "32"},
                             {"FullScFreq", "0"}, {"FullScWide5", "2"}, {"FullScreenFit", "1"}})
    EXPECT_EQ(d.stored(name), value) << name;
  EXPECT_FALSE(d.run.window->fullScreen()) << "a new resolution leaves full screen";
  EXPECT_TRUE(d.run.window->topmost);
  EXPECT_EQ(d.run.subsystems->menus().choices().topmost, 1) << "the menu's check follows";
}

// At 800 x 600 the list has an enlargement as entry 3, after the three standard ones. Choosing it
// sets FullScreenFit by itself: the monitor's class is 2, so 3 is stored, although the answer's
// fit is false and the dialog shows no box for it.
TEST(SettingsDialogs, TheWideEnlargementSetsTheFitAndTheScreenPageSwitchesTheMode) {
  DialogRun d("CLIENT_WIDTH\t800\nCLIENT_HEIGHT\t600\nFITTOSCREEN\t0\n");
  d.dialogs().screenDialog();
  ASSERT_GT(d.scripted->screenSetup.resolutions.size(), 3u);
  EXPECT_EQ(d.scripted->screenSetup.resolutions[3], sjis::fromUtf8("ワイド対策 - 最適化拡大/やや高速"));
  EXPECT_FALSE(d.scripted->screenSetup.fitBox) << "FITTOSCREEN 0";
  d.scripted->screenAnswer = platform::ScreenValues{3, false, false, false, true};
  EXPECT_TRUE(d.dialogs().screenDialog());
  EXPECT_EQ(d.stored("FullScreenFit"), "3") << "the monitor's aspect class + 1";
  EXPECT_EQ(d.stored("RegWidth3"), "1024");

  // Opened once without an answer, as a Cancel, to get the values the screen page shows now. They
  // must include the enlargement chosen above.
  d.dialogs().configDialog();
  platform::ConfigValues chosen = d.scripted->configShown;
  EXPECT_EQ(chosen.screen.resolution, 3);
  EXPECT_FALSE(chosen.screen.fullScreen);
  // The resolution stays the same and only the mode changes, so OK has to enter full screen and
  // leave the stored size alone.
  chosen.screen.fullScreen = true;
  chosen.screen.saveWindowPlace = false;
  d.scripted->configAnswer = {chosen, 2};
  EXPECT_TRUE(d.dialogs().configDialog());
  EXPECT_TRUE(d.run.window->fullScreen()) << "the page's mode buttons";
  EXPECT_EQ(d.stored("SaveScreenpos"), "0");
  EXPECT_EQ(d.stored("RegWidth3"), "1024") << "the resolution kept";
}

// Goes through the menu command instead of calling the dialog, to check that the two are
// connected. Entry 1 is the standard entry that prefers 16:10, so class 1 is stored.
TEST(SettingsDialogs, TheScreenOptionsMenuItemOpensTheDialog) {
  DialogRun d("");
  d.scripted->screenAnswer = platform::ScreenValues{1, false, false, false, true};
  d.run.subsystems->menus().command(40034);
  EXPECT_EQ(d.stored("FullScWide5"), "1");
}

}  // namespace
}  // namespace sorven::shell
