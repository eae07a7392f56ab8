/*
 * Builds the main menu in two stages. `chooseVariant` picks one layout from the settings and
 * `variantItems` creates it in full, with every command that layout can offer; `buildMenu` then
 * removes or greys what the game's settings rule out. Commands are known by number throughout, and
 * their texts come from one table unless a layout gives its own. The lists are built anew at each
 * call, so trimming one menu leaves the next untouched.
 */
#include "shell/menus/menu_variants.h"

#include <algorithm>
#include <initializer_list>
#include <map>

namespace sorven::shell::menus {
namespace {

using platform::MenuBarItems;
using platform::MenuItem;

// The texts of the standard menu; variants give some commands texts of their own.
const std::map<int, const char*>& standardTexts() {
  // Built at the first call and shared afterwards; the items' texts come from here by command
  // number.
  static const std::map<int, const char*> texts = {
      {cmd::Exit, "終了(&X)\tAlt+F4"},
      {cmd::FullScreen, "フルスクリーン(&F)\tF4"},
      {cmd::Window, "ウインドウ(&W)\tAlt+Enter"},
      {cmd::About, "バージョン情報(&A)..."},
      {cmd::SpeedSetup, "スピード設定(&P)..."},
      {cmd::SoundSetup, "サウンド設定(&V)..."},
      {cmd::Capture, "画面の保存(&T)...\tF5"},
      {cmd::ForcedSkip, "強制スキップ(F8)"},
      {cmd::Save, "セーブ(&S)\tF2"},
      {cmd::Load, "ロード(&O)\tF3"},
      {cmd::SaveAs, "名前を付けてセーブ(&A)\tAlt+F2"},
      {cmd::LoadByName, "名前で指定してロード(&L)\tAlt+F3"},
      {cmd::ReadSkip, "既読スキップ(F7)"},
      {cmd::AutoPlay, "オートプレイ(F6)"},
      {cmd::ReturnToTitle, "タイトルへ戻る(&B)"},
      {40018, "普通(&0)"},
      {40019, "ピリ辛(&1)"},
      {40020, "大辛(&2)"},
      {40021, "激辛(&3)"},
      {40022, "新宿歌舞伎町(&4)"},
      {40023, "ゆっくり(&0)"},
      {40024, "普通(&1)"},
      {40025, "せっかち(&2)"},
      {40026, "瞬時(&3)"},
      {cmd::Help, "ヘルプ(&H)"},
      {cmd::Topmost, "常に手前に表示(&T)"},
      {cmd::Config, "設定(F9)"},
      {cmd::ScreenOptions, "スクリーン詳細設定(&O)..."},
      {cmd::FontSetup, "フォント設定(&F)..."},
      {cmd::ErrorLog, "エラーログを開く(&E)"},
      {cmd::VoiceSetup, "音声個別設定(&C)..."},
      {cmd::Joystick, "ジョイスティック使用(&J)"},
      {cmd::MovieOff, "ムービー禁止(&D)"},
      {cmd::MovieMci, "MCIで再生(&M)"},
      {cmd::MovieDirectShow, "DirectShowで再生(&S)"},
      {cmd::UserSupport, "ユーザーサポート(&U)..."},
      {cmd::HelpRequest, "ヘルプ(&H)\tF1"},
      {cmd::QuickSave, "Qセーブ(&S)"},
      {cmd::QuickLoad, "Qロード(&L)"},
      {cmd::PreviousChoice, "前の選択に戻る(&P)"},
      {cmd::NextChoice, "次の選択に飛ぶ(&N)"},
      {cmd::WideMode, "ワイドモード(&M)"},
      {cmd::ExtraSetup, "拡張設定(&E)"},
  };
  return texts;
}

// Items by command number (0 a separator), with the standard texts.
std::vector<MenuItem> items(std::initializer_list<int> commands) {
  std::vector<MenuItem> out;
  // `at` throws for a number that has no standard text, so a command must be in the table before a
  // layout can list it this way.
  for (int c : commands) out.push_back(c ? MenuItem::item(c, standardTexts().at(c)) : MenuItem::separator());
  return out;
}
MenuItem item(int command, const char* text) { return MenuItem::item(command, text); }
MenuItem item(int command) { return MenuItem::item(command, standardTexts().at(command)); }
MenuItem popup(const char* text, std::vector<MenuItem> inside) { return MenuItem::popup(text, std::move(inside)); }
// Joins two lists, so a layout can mix standard items with popups and items that have texts of
// their own. The left list is a copy and is the one extended.
std::vector<MenuItem> operator+(std::vector<MenuItem> a, const std::vector<MenuItem>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

MenuItem moviePopup(const char* text) { return popup(text, items({cmd::MovieDirectShow, cmd::MovieMci, cmd::MovieOff})); }
MenuItem standardHelp() { return popup("ヘルプ(&H)", items({cmd::Help, cmd::About, cmd::ErrorLog})); }
MenuItem standardScreen() {
  return popup("画面設定(&S)", items({cmd::FullScreen, cmd::Window, cmd::WideMode}) +
                                   std::vector<MenuItem>{moviePopup("ムービー設定(&S)")} + items({cmd::ScreenOptions}));
}
// Lists the optional commands too, such as the voice, font and joystick items; `buildMenu` takes
// them out where a game does not use them.
MenuItem standardFile() {
  return popup("ファイル/設定(&F)", items({cmd::Save, cmd::SaveAs, cmd::Load, cmd::LoadByName, 0, cmd::Capture,
                                          cmd::Joystick, 0, cmd::SpeedSetup, cmd::SoundSetup, cmd::VoiceSetup,
                                          cmd::FontSetup, 0, cmd::ReturnToTitle, cmd::Exit}));
}

// Differs from the main layout in its movie setting, a single item in the file popup instead of a
// popup under the screen settings, and in the extra setup command.
MenuBarItems extraMenu() {
  MenuItem file = popup("ファイル/設定(&F)",
                        items({cmd::Save, cmd::SaveAs, cmd::Load, cmd::LoadByName, 0, cmd::Capture, cmd::Joystick}) +
                            std::vector<MenuItem>{item(cmd::MovieOff, "ムービーを禁止(&M)")} +
                            items({0, cmd::SpeedSetup, cmd::SoundSetup, cmd::VoiceSetup, cmd::FontSetup,
                                   cmd::ExtraSetup, 0, cmd::ReturnToTitle, cmd::Exit}));
  MenuItem screen = popup("画面設定(&S)", items({cmd::FullScreen, cmd::Window, cmd::WideMode, cmd::ScreenOptions}));
  return MenuBarItems{file, screen} + items({cmd::AutoPlay, cmd::ReadSkip, cmd::ForcedSkip, cmd::PreviousChoice}) +
         MenuBarItems{standardHelp()};
}

// The file popup has no speed, sound or voice setup here; the bar carries the configuration
// command instead, and the font setup moves up beside it.
MenuBarItems noConfigMenu() {
  MenuItem file = popup("ファイル(&F)", items({cmd::Save, cmd::SaveAs, cmd::Load, cmd::LoadByName, 0, cmd::Capture,
                                              cmd::Joystick, 0, cmd::ReturnToTitle, cmd::Exit}));
  return MenuBarItems{file, standardScreen(), item(cmd::FontSetup, "フォント設定(&O)...")} +
         items({cmd::AutoPlay, cmd::ReadSkip, cmd::ForcedSkip}) +
         MenuBarItems{item(cmd::Config, "設定(F9)"), item(cmd::PreviousChoice), standardHelp()};
}

MenuBarItems taviMenu() {
  // The speeds are commands 40023 to 40026 and the difficulties 40018 to 40022, in the order of
  // their access keys.
  MenuItem mahjong = popup("麻雀設定(&O)", {popup("麻雀ゲームスピード(S)", items({40023, 40024, 40025, 40026})),
                                           popup("フリーモード難易度(&L)", items({40018, 40019, 40020, 40021, 40022}))});
  return MenuBarItems{standardFile(), standardScreen()} + items({cmd::AutoPlay, cmd::ReadSkip, cmd::ForcedSkip}) +
         MenuBarItems{item(cmd::Config, "設定(F9)"), mahjong, standardHelp()};
}

// Almost every text with a key is the layout's own, since its keys differ: save shows F4 and full
// screen F2, where the standard texts have F2 and F4. Help is `HelpRequest` here, not `Help`, so
// anything done to the help item must name both commands.
MenuBarItems oluMenu() {
  MenuItem file = popup("ファイル(&F)", {item(cmd::Save, "セーブ(&S)\tF4"), item(cmd::Load, "ロード(&O)\tF5"),
                                        MenuItem::separator(), item(cmd::Capture, "画面の保存(&T)..."),
                                        item(cmd::Joystick), MenuItem::separator(), item(cmd::ReturnToTitle),
                                        item(cmd::Exit)});
  MenuItem screen = popup("スクリーン(&S)", {item(cmd::FullScreen, "フルスクリーン(&F)\tF2"), item(cmd::Window),
                                            item(cmd::WideMode), moviePopup("ムービー設定(&S)"),
                                            item(cmd::ScreenOptions)});
  MenuItem help = popup("ヘルプ(&H)", items({cmd::HelpRequest, cmd::About, cmd::UserSupport, cmd::ErrorLog}));
  return {file, screen, item(cmd::FontSetup, "フォント(&O)"), item(cmd::Config, "コンフィグ(F3)"),
          item(cmd::AutoPlay, "オートモード(F6)"), item(cmd::ReadSkip, "スキップ(F7)"), help};
}

// Has no screen popup, and puts auto play and the configuration in the file popup rather than on
// the bar.
MenuBarItems qrnMenu() {
  MenuItem file = popup("ファイル(&F)", {item(cmd::Save), item(cmd::Load), MenuItem::separator(),
                                        item(cmd::AutoPlay, "オートプレイ\tF6"),
                                        item(cmd::Config, "コンフィグ(&F)...\tF9"), MenuItem::separator(),
                                        item(cmd::Capture), item(cmd::Joystick), item(cmd::MovieOff, "ムービーを禁止(&M)"),
                                        MenuItem::separator(), item(cmd::ReturnToTitle), item(cmd::Exit)});
  return MenuBarItems{file} + items({cmd::QuickSave, cmd::QuickLoad, cmd::ReadSkip, cmd::ForcedSkip,
                                     cmd::PreviousChoice, cmd::NextChoice}) +
         MenuBarItems{standardHelp()};
}

// Save and load appear twice, in the file popup and on the bar with shorter texts, so a change to
// either command has to reach both items.
MenuBarItems zephMenu() {
  MenuItem file = popup("ファイル(&F)", {item(cmd::Save), item(cmd::Load), MenuItem::separator(), item(cmd::Capture),
                                        item(cmd::Joystick), moviePopup("ムービー設定(&M)"), MenuItem::separator(),
                                        item(cmd::ReturnToTitle), item(cmd::Exit)});
  return {file,
          item(cmd::QuickSave),
          item(cmd::QuickLoad),
          item(cmd::Save, "セーブ(F2)"),
          item(cmd::Load, "ロード(F3)"),
          item(cmd::AutoPlay),
          item(cmd::ReadSkip),
          item(cmd::ForcedSkip),
          item(cmd::Config, "コンフィグ(F9)..."),
          standardHelp()};
}

// Removes the commands from this level first, then does the same inside each popup that is left.
// Separators and the popups themselves are kept.
void removeCommands(std::vector<MenuItem>& items, std::initializer_list<int> commands) {
  std::erase_if(items, [&](const MenuItem& i) {
    return i.kind == MenuItem::Kind::Command && std::find(commands.begin(), commands.end(), i.command) != commands.end();
  });
  for (MenuItem& i : items)
    if (i.kind == MenuItem::Kind::Popup) removeCommands(i.items, commands);
}

void grey(MenuBarItems& items, int command) {
  platform::forEachCommand(items, [command](MenuItem& i) {
    // The walk goes on after a match, because one command can have several items.
    if (i.command == command) i.enabled = false;
  });
}

}  // namespace

// The first setting that holds wins, so the order matters when a game has several: with both
// `noConfig` and `extraSetup` the result is `NoConfig`, and the extra setup command does not
// appear.
MenuVariant chooseVariant(const MenuSettings& s) {
  if (s.tavi) return MenuVariant::Tavi;
  if (s.olu) return MenuVariant::Olu;
  if (s.qrn) return MenuVariant::Qrn;
  if (s.zeph) return MenuVariant::Zeph;
  if (s.noConfig) return MenuVariant::NoConfig;
  if (s.extraSetup) return MenuVariant::ExtraMenu;
  return MenuVariant::Main;
}

MenuBarItems variantItems(MenuVariant variant) {
  switch (variant) {
    case MenuVariant::Main:
      return MenuBarItems{standardFile(), standardScreen()} +
             items({cmd::AutoPlay, cmd::ReadSkip, cmd::ForcedSkip, cmd::PreviousChoice}) + MenuBarItems{standardHelp()};
    case MenuVariant::ExtraMenu: return extraMenu();
    case MenuVariant::NoConfig: return noConfigMenu();
    case MenuVariant::Tavi: return taviMenu();
    case MenuVariant::Olu: return oluMenu();
    case MenuVariant::Qrn: return qrnMenu();
    case MenuVariant::Zeph: return zephMenu();
  }
  // Reached only by a value outside the enum, which gives an empty menu.
  return {};
}

// Each step below deals with commands no other step touches, so their order does not matter. With
// all settings at their defaults the main layout keeps save, load, both by-name commands, capture,
// speed and sound setup, return to title and exit in its file popup, and only the version item
// under help.
MenuBarItems buildMenu(const MenuSettings& s) {
  MenuBarItems menu = variantItems(chooseVariant(s));
  if (s.captureDisabled) grey(menu, cmd::Capture);
  // Reaches these commands wherever the layout has them, on the bar or in a popup.
  if (s.functionKeysDisabled) removeCommands(menu, {cmd::AutoPlay, cmd::ReadSkip, cmd::ForcedSkip, cmd::Config});
  if (!s.fontSelect) removeCommands(menu, {cmd::FontSetup});
  if (s.noSaveAs) removeCommands(menu, {cmd::SaveAs, cmd::LoadByName});
  // The `Qrn` layout keeps this item whatever the setting says.
  if (!s.previousChoice && !s.qrn) removeCommands(menu, {cmd::PreviousChoice});
  if (!s.voiceSelect) removeCommands(menu, {cmd::VoiceSetup});
  if (!s.wideModeMenu) removeCommands(menu, {cmd::WideMode});
  if (!s.joystick) removeCommands(menu, {cmd::Joystick});
  // Layouts use one or the other of these two, so both go when there is no help file.
  if (!s.helpFile) removeCommands(menu, {cmd::Help, cmd::HelpRequest});
  if (s.loadSaveDisabled) grey(menu, cmd::Save);
  if (!s.development) removeCommands(menu, {cmd::ErrorLog});
  return menu;
}

}  // namespace sorven::shell::menus
