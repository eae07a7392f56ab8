// The menu variants the settings choose, and what the settings remove and grey.

#include "shell/menus/menu_variants.h"

#include <gtest/gtest.h>

#include <string>

namespace sorven::shell::menus {
namespace {

using platform::MenuItem;

// The bar as text: popups in brackets, separators as "-", commands as their numbers.
std::string outline(const std::vector<MenuItem>& items) {
  std::string text;
  for (const MenuItem& item : items) {
    if (!text.empty()) text += " ";
    if (item.kind == MenuItem::Kind::Separator) text += "-";
    if (item.kind == MenuItem::Kind::Command) text += std::to_string(item.command) + (item.enabled ? "" : "x");
    if (item.kind == MenuItem::Kind::Popup) text += "[" + outline(item.items) + "]";
  }
  return text;
}

TEST(MenuVariants, TheFirstMenuSettingChoosesTheVariant) {
  MenuSettings s;
  EXPECT_EQ(chooseVariant(s), MenuVariant::Main);
  s.extraSetup = true;
  EXPECT_EQ(chooseVariant(s), MenuVariant::ExtraMenu);
  s.noConfig = true;
  EXPECT_EQ(chooseVariant(s), MenuVariant::NoConfig);
  s.olu = s.qrn = true;
  EXPECT_EQ(chooseVariant(s), MenuVariant::Olu);
  s.tavi = true;
  EXPECT_EQ(chooseVariant(s), MenuVariant::Tavi);
}

TEST(MenuVariants, SettingsRemoveAndGreyItems) {
  MenuSettings all;  // every optional item kept
  all.fontSelect = all.previousChoice = all.voiceSelect = all.wideModeMenu = all.joystick = all.helpFile = true;
  all.development = true;
  EXPECT_EQ(outline(buildMenu(all)),
            "[40009 40011 40010 40012 - 40007 40039 - 40005 40006 40038 40035 - 40017 40001] "
            "[40002 40003 40049 [40053 40052 40040] 40034] 40014 40013 40008 40047 [40028 40004 40037]");
  MenuSettings plain;  // a distribution game with the defaults, capture and saving off
  plain.captureDisabled = plain.loadSaveDisabled = plain.functionKeysDisabled = plain.noSaveAs = true;
  EXPECT_EQ(outline(buildMenu(plain)),
            "[40009x 40010 - 40007x - 40005 40006 - 40017 40001] [40002 40003 [40053 40052 40040] 40034] [40004]");
  MenuSettings qrn;
  qrn.qrn = true;  // keeps the previous choice without RETLASTSEL_ENABLE
  EXPECT_EQ(outline(buildMenu(qrn)),
            "[40009 40010 - 40014 40030 - 40007 40040 - 40017 40001] 40045 40046 40013 40008 40047 40048 [40004]");
}

TEST(MenuVariants, VariantsKeepTheirOwnTexts) {
  MenuSettings olu;
  olu.olu = true;
  platform::MenuBarItems menu = buildMenu(olu);
  EXPECT_EQ(menu[0].text, "ファイル(&F)");
  EXPECT_EQ(menu[0].items[0].text, "セーブ(&S)\tF4");
  EXPECT_EQ(platform::findCommand(menu, cmd::Config)->text, "コンフィグ(F3)");
  EXPECT_EQ(platform::findCommand(buildMenu(MenuSettings{}), cmd::Exit)->text, "終了(&X)\tAlt+F4");
}

}  // namespace
}  // namespace sorven::shell::menus
