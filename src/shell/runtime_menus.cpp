/*
 * Turns menu picks, key presses and window events into requests, dialogs and window changes. Menu
 * picks and keys are queued by callbacks, and pollInput empties both queues through command and
 * key, which act at once or hand a request number to requests_. carryOutRequest later takes one
 * step from there and turns it into a script event or a call on the persistence side.
 * updateMenuState recomputes ticks and greying from the window, the registry, the save state and
 * choices_, so code that changes one of these calls it afterwards. The callbacks capture this, so
 * the destructor takes back what the constructor set.
 */
#include "shell/runtime_menus.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "common/format.h"
#include "common/sjis.h"
#include "graphics/screen_capture.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "shell/config_file.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"
#include "storage/file_access.h"
#include "vm/events.h"
#include "vm/machine.h"

namespace sorven::shell {
namespace {

using namespace menus;

// Windows virtual-key codes in decimal: the function keys run without a gap from 112 (0x70) for F1
// to 123 (0x7B) for F12.
constexpr int kAlt = 18, kF1 = 112, kF2 = 113, kF3 = 114, kF4 = 115, kF5 = 116, kF6 = 117, kF7 = 118, kF8 = 119,
              kF9 = 120, kF10 = 121, kF11 = 122, kF12 = 123;

// Any non-zero value counts as on, while the settings compared with 1 further down take nothing
// but 1.
bool envOn(const Environment& env, const EnvIntKey& key) { return env.getInt(key.name, key.defaultValue) != 0; }
// Only the default is converted here; a configured value passes through as it comes, and callers
// treat the result as Shift-JIS.
std::string envText(const Environment& env, const EnvTextKey& key) {
  return env.getString(key.name, sjis::fromUtf8(key.utf8Default));
}
int regInt(const Registry& registry, const RegIntKey& key) { return registry.getInt(key.name, key.defaultValue); }

// Read once, in the constructor, so a later change of the environment does not reach the menu. The
// switches tested with == 1 fall back to 0: CAPTUREDISABLE missing or set to 2 leaves capturing
// on.
MenuSettings menuSettings(const RuntimeServices& s) {
  const Environment& env = s.env;
  MenuSettings m;
  m.tavi = envOn(env, env::TAVIMENU);
  m.olu = envOn(env, env::OLUMENU);
  m.qrn = envOn(env, env::QRNMENU);
  m.zeph = envOn(env, env::ZEPHMENU);
  m.noConfig = envOn(env, env::NOCONFIG);
  m.extraSetup = envOn(env, env::USEEXTRASETUP);
  m.captureDisabled = env.getInt(env::CAPTUREDISABLE.name, 0) == 1;
  m.functionKeysDisabled = env.getInt(env::FNDISABLE.name, 0) == 1;
  m.fontSelect = envOn(env, env::FONTSEL);
  m.noSaveAs = env.getInt(env::NOSAVEAS.name, 0) == 1;
  m.previousChoice = envOn(env, env::RETLASTSEL_ENABLE);
  m.voiceSelect = envOn(env, env::VOICESEL);
  m.wideModeMenu = envOn(env, env::WIDEMODEMENU);
  m.joystick = envOn(env, env::JOYUSE);
  // "none" in any letter case means there is no help file; openHelp makes the same test.
  m.helpFile = sjis::toLower(envText(env, env::HELP_FILE)) != "none";
  m.loadSaveDisabled = env.getInt(env::LOADSAVEDISABLE.name, 0) == 1;
  m.development = s.files.developmentMode();
  return m;
}

}  // namespace

RuntimeMenus::RuntimeMenus(const RuntimeServices& services, RuntimeWindow& window, RuntimeMachine& machine,
                           RuntimeInput& input, RuntimePersist& persist, RuntimeGraphics& graphics, RuntimeMovie& movie,
                           RuntimeSettingsDialogs& settingsDialogs, RunEnd& end)
    : services_(services), window_(window), machine_(machine), input_(input), persist_(persist), graphics_(graphics),
      movie_(movie),
      settingsDialogs_(settingsDialogs),
      dialogs_(services.headless ? platform::makeHeadlessInputDialogs() : platform::makeQtInputDialogs()), end_(end),
      settings_(menuSettings(services)),
      fullScreenBar_(services.env.getInt(env::DISABLEFSMENUMOUSE.name, 0)) {
  ignoreScreenMode_ = envOn(services.env, env::IGNORESCREENMODE);
  exitDialog_ = services.env.getInt(env::GUIEXITDLG.name, 0) == 1;
  keptMenu_ = services.env.getInt(env::MORELMENU.name, 0) == 1;
  joystickSetting_ = services.env.getInt(env::JOYUSE.name, 0);
  // A registry value outside the key's range is pulled to the nearer bound before it reaches
  // choices_.
  choices_.difficulty = std::clamp(regInt(services.registry, reg::NANIDO), reg::NANIDO.min, reg::NANIDO.max);
  choices_.gameSpeed = std::clamp(regInt(services.registry, reg::GameSpeed), reg::GameSpeed.min, reg::GameSpeed.max);
  choices_.topmost = regInt(services.registry, reg::TOPMOST) != 0;
  window_.setTopmost(choices_.topmost);
  // Built from settings_ before the handlers are set; scriptedCommand looks its ids up in this
  // same list.
  items_ = buildMenu(settings_);
  window_.setMenu(items_, [this](int id) { pendingCommands_.push_back(id); });
  if (keptMenu_) window_.showMenuBar(false);
  window_.onCloseRequest([this] { askToExit(); });
  // Opening: the registry's values may have changed meanwhile (the game's own settings
  // screens). Closing: a bar that is kept off the window goes again.
  window_.onMenuPopup([this](bool open) {
    // Closing only raises a flag; pollInput hides the bar later, outside the toolkit's popup
    // handling.
    if (open) updateMenuState();
    else if (keptMenu_) hideKeptMenu_ = true;
  });
  // In this mode a switch asked of the window becomes a request, so the scripts are told of it
  // through carryOutRequest.
  if (ignoreScreenMode_)
    window_.onSwitchRequest(
        [this](bool fullScreen) { request(fullScreen ? request::EnterFullScreen : request::LeaveFullScreen); });
  // Releases are queued along with presses and in order, because key follows Alt being held from
  // both.
  input_.onKey([this](int virtualKey, bool down) { pendingKeys_.push_back({virtualKey, down}); });
  input_.onMenuCommand([this](int id) { scriptedCommand(id); });
  // Headless runs leave the pointer null, which keepScreenAwake tests before anything else.
  if (!services.headless) screenSaver_ = std::make_unique<platform::ScreenSaverInhibitor>();
  updateMenuState();
}

// The window and the input are only referenced here, so handlers left in them would call into a
// destroyed object.
RuntimeMenus::~RuntimeMenus() {
  window_.setMenu({}, nullptr);
  window_.onCloseRequest(nullptr);
  window_.onSwitchRequest(nullptr);
  window_.onMenuPopup(nullptr);
  input_.onKey(nullptr);
  input_.onMenuCommand(nullptr);
}

// Full screen only: the mouse height and the time decide whether the bar shows, and the window is
// called only when that answer changes.
void RuntimeMenus::placeMenuBar() {
  if (!window_.fullScreen()) return;
  bool show = fullScreenBar_.follow(input_.state().liveMouse().y, services_.clock.nowMs());
  // The assignment inside the argument records the new state in the same step, so the next poll
  // compares against it.
  if (show != fullScreenBarShown_) window_.showMenuBar(fullScreenBarShown_ = show);
}

// Runs on each poll, so the inhibitor follows the play modes as they start and stop. A non-zero
// JoyUse keeps the screen awake whatever the mode.
void RuntimeMenus::keepScreenAwake() {
  if (!screenSaver_) return;
  const input::PlayModes& modes = input_.state().modes();
  bool playing = modes.autoMode || modes.forcedSkip || modes.readOnlySkip || modes.jumpSkip ||
                 regInt(services_.registry, reg::JoyUse) != 0;
  screenSaver_->set(playing);
}

// Commands and keys wait for the pump to return, so that what they do (a question, the end
// of the run) never runs inside the toolkit's event handling.
void RuntimeMenus::pollInput() {
  keepScreenAwake();
  placeMenuBar();
  // Alt+Enter switches the screen in the window itself; scripts allow and forbid saving.
  if (window_.fullScreen() != shownFullScreen_) {
    // The bar starts afresh after a switch: hidden in full screen, shown in a window unless it is
    // a kept menu. updateMenuState then stores the new mode in shownFullScreen_, so this branch
    // runs once for each switch.
    fullScreenBar_.restart();
    fullScreenBarShown_ = false;
    window_.showMenuBar(!window_.fullScreen() && !keptMenu_);
    updateMenuState();
  } else if (saveAvailable() != shownSaveAvailable_) {
    updateMenuState();
  }
  // The flag is cleared even in full screen, so a popup closed there does not hide the bar after a
  // later return to the window.
  if (std::exchange(hideKeptMenu_, false) && !window_.fullScreen()) window_.showMenuBar(false);
  // The queue is moved out before the loop because a key may open a dialog whose event handling
  // queues more keys. Those wait for the next poll, and the vector being walked never changes.
  std::vector<std::pair<int, bool>> keys = std::move(pendingKeys_);
  // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly.
  pendingKeys_.clear();
  for (auto [virtualKey, down] : keys) key(virtualKey, down);
  // Taken after the keys have run, so a command queued while a key was handled still runs in this
  // poll.
  std::vector<int> commands = std::move(pendingCommands_);
  pendingCommands_.clear();
  for (int id : commands) command(id);
}

// Holds a scripted command to what a player could pick: an id that is not in the menu or is greyed
// is reported on stderr and dropped, and an accepted one joins the queue like a click.
void RuntimeMenus::scriptedCommand(int id) {
  updateMenuState();  // as when the player opens the menu
  const platform::MenuItem* item = platform::findCommand(items_, id);
  if (!item) {
    std::fprintf(stderr, "sorven: --input: menu command %d is not in this game's menu\n", id);
    return;
  }
  // Greying has two sources: enabled_ holds what setState last gave, item->enabled what the menu
  // was built with. An id without an entry in enabled_ depends on the item alone.
  auto state = enabled_.find(id);
  if ((state != enabled_.end() && !state->second) || !item->enabled) {
    std::fprintf(stderr, "sorven: --input: menu command %d is greyed\n", id);
    return;
  }
  pendingCommands_.push_back(id);
}

// Alt is tracked on press and release, other keys act on the press alone. Alt down, then F2 down
// reaches altKey(113); once Alt is up, F2 goes to functionKey.
void RuntimeMenus::key(int virtualKey, bool down) {
  if (virtualKey == kAlt) {
    altHeld_ = down;
    if (down) showKeptMenu();
    return;
  }
  if (!down) return;
  if (altHeld_) altKey(virtualKey);
  else functionKey(virtualKey);
}

void RuntimeMenus::showKeptMenu() {
  // DisableMenuPopup is read at each call, so a change by the game counts at once. command or the
  // closing of a popup hides the bar again.
  if (keptMenu_ && !window_.fullScreen() && regInt(services_.registry, reg::DisableMenuPopup) != 1) window_.showMenuBar(true);
}

// OLUMENU games place their keys differently; F9 there goes back to the previous choice.
void RuntimeMenus::functionKey(int virtualKey) {
  // The key is translated once and then handled by the switch below, so the mapping does not
  // chain: F1 becomes F12 and sends the help request, F4 becomes F2 and saves. Keys not listed,
  // such as F6, keep their usual meaning.
  if (settings_.olu) {
    switch (virtualKey) {
      case kF1: virtualKey = kF12; break;
      case kF2: virtualKey = kF4; break;
      case kF3: virtualKey = kF9; break;
      case kF4: virtualKey = kF2; break;
      case kF5: virtualKey = kF3; break;
      // Returns before the second switch; the F9 case there is reached in these games through F3.
      case kF9: request(request::PreviousChoice); return;
      case kF12: virtualKey = kF10; break;
      default: break;
    }
  }
  // Turns off only the F6 to F9 actions below, tested after the translation, so in OLUMENU games
  // F3 is affected too.
  bool fnKeys = !settings_.functionKeysDisabled;
  switch (virtualKey) {
    case kF1: openHelp(); break;
    case kF2:
      if (saveAvailable()) request(request::Save);
      break;
    case kF3: request(request::Load); break;
    case kF4: window_.toggleFullScreen(); break;
    case kF5:
      if (!settings_.captureDisabled) captureScreen();
      break;
    case kF6:
      // The mode numbers match the menu commands: 3 is AutoPlay, 2 ReadSkip and 4 ForcedSkip.
      if (fnKeys) input_.state().modes().set(3);
      break;
    case kF7:
      if (fnKeys) input_.state().modes().set(2);
      break;
    case kF8:
      if (fnKeys) input_.state().modes().set(4);
      break;
    case kF9:
      if (fnKeys && settings_.noConfig) request(request::Config);
      break;
    case kF10: showKeptMenu(); break;
    case kF11:
      // Development mode opens the source line in the editor (RuntimeMachine::developmentKey).
      if (!settings_.development) request(request::DistributionF11);
      break;
    case kF12: request(request::Help); break;
    default: break;
  }
}

// Alt+Enter is the window's own full-screen switch.
void RuntimeMenus::altKey(int virtualKey) {
  // Any one of the four settings turns off both keys, so noSaveAs stops loading by name here as
  // well.
  if (settings_.tavi || settings_.olu || settings_.qrn || settings_.noSaveAs) return;
  if (virtualKey == kF2) request(request::SaveByName);
  if (virtualKey == kF3) request(request::LoadByName);
}

void RuntimeMenus::command(int id) {
  input::PlayModes& modes = input_.state().modes();
  switch (id) {
    case cmd::Exit: askToExit(); break;
    case cmd::FullScreen: setScreenMode(true); break;
    case cmd::Window: setScreenMode(false); break;
    case cmd::About: showAbout(); break;
    case cmd::SpeedSetup: settingsDialogs_.speedDialog(); break;
    case cmd::SoundSetup: settingsDialogs_.volumeDialog(); break;
    case cmd::VoiceSetup: settingsDialogs_.voiceDialog(); break;
    case cmd::ExtraSetup: settingsDialogs_.extraDialog(); break;
    case cmd::ScreenOptions: settingsDialogs_.screenDialog(); break;
    case cmd::FontSetup: settingsDialogs_.fontDialog(settingsDialogs_.fontName(), true); break;
    case cmd::Capture: captureScreen(); break;
    case cmd::ForcedSkip: modes.set(4); break;
    case cmd::ReadSkip: modes.set(2); break;
    case cmd::AutoPlay: modes.set(3); break;
    case cmd::Save: request(request::Save); break;
    case cmd::Load:
      // The menu drops a Load while the last processed request is itself a load.
      if (requests_.lastProcessed() != request::Load) request(request::Load);
      break;
    case cmd::SaveAs: request(request::SaveByName); break;
    case cmd::LoadByName: request(request::LoadByName); break;
    case cmd::ReturnToTitle: askReturnToTitle(); break;
    case cmd::Help: openHelp(); break;
    case cmd::Topmost: setTopmost(!choices_.topmost); break;
    case cmd::Config:
      if (settings_.noConfig) request(request::Config);
      break;
    case cmd::ErrorLog: openErrorLog(); break;
    case cmd::Joystick:
      // Switching back on restores the value JOYUSE had at construction, not a plain 1: with
      // JOYUSE 2 the registry goes from 2 to 0 and back to 2.
      services_.registry.setInt(reg::JoyUse.name, regInt(services_.registry, reg::JoyUse) ? 0 : joystickSetting_);
      break;
    case cmd::MovieOff: services_.registry.setInt(reg::MoviePlayMethod.name, 0); break;
    case cmd::MovieMci: services_.registry.setInt(reg::MoviePlayMethod.name, 1); break;
    case cmd::MovieDirectShow: services_.registry.setInt(reg::MoviePlayMethod.name, 2); break;
    case cmd::UserSupport: showUserSupport(); break;
    case cmd::HelpRequest: request(request::Help); break;
    case cmd::QuickSave: request(request::QuickSave); break;
    case cmd::QuickLoad: request(request::QuickLoad); break;
    case cmd::PreviousChoice: request(request::PreviousChoice); break;
    case cmd::NextChoice: request(request::NextChoice); break;
    case cmd::WideMode:
      // Only 1 counts as wide, so any other value becomes 1. The registry is written before the
      // request because carryOut reads the value from there for the event.
      services_.registry.setInt(reg::WideMode.name, regInt(services_.registry, reg::WideMode) == 1 ? 0 : 1);
      request(request::WideMode);
      break;
    default:
      // The ids of each group are consecutive, so the distance from the first is the level:
      // Difficulty0 + 3 gives 3. An id in neither range changes nothing.
      if (id >= cmd::Difficulty0 && id <= cmd::Difficulty4) choices_.difficulty = id - cmd::Difficulty0;
      if (id >= cmd::GameSpeed0 && id <= cmd::GameSpeed3) choices_.gameSpeed = id - cmd::GameSpeed0;
      break;
  }
  if (keptMenu_) window_.showMenuBar(false);
  updateMenuState();
}

// Before :: a name lookup ignores functions and variables, so request::Save still finds the
// constants although this method, or a local variable, is also called request.
void RuntimeMenus::request(int type) { requests_.request(type); }

// Takes one step per call: the busy event goes out before the request itself. The result is
// vm::kScriptEnded once after a confirmed return to the title, otherwise 0, so the caller must not
// drop it.
int RuntimeMenus::carryOutRequest() {
  MenuRequests::Step step = requests_.takeStep();
  if (step.busyEvent) sendEvent(vm::kBusyMenuRequestEvent, {});
  if (step.carryOut) carryOut(step.carryOut);
  return std::exchange(returnToTitle_, false) ? vm::kScriptEnded : 0;
}

void RuntimeMenus::sendEvent(uint32_t event, std::initializer_list<int32_t> arguments) {
  vm::Machine& m = machine_.vm();
  // The arguments are pushed on the current thread, so the main thread is made current first;
  // without one, nothing is sent.
  m.makeCurrent(m.mainThread());
  if (!m.current()) return;
  // Pushed last to first, so the first argument is the last one pushed: {7, 9} pushes 9, then 7.
  for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) m.pushInt(*it);
  vm::sendEvent(m, event, static_cast<int>(arguments.size()), false);
}

void RuntimeMenus::carryOut(int type) {
  // Handled before the general case because this event carries an argument. The registry is read
  // now and not when the request was made, so the scripts get the latest setting.
  if (type == request::WideMode) return sendEvent(requestEvent(type), {regInt(services_.registry, reg::WideMode)});
  // A type with an event number is left to the scripts; 0 means there is none, and the switch
  // below deals with the types carried out here.
  if (uint32_t event = requestEvent(type)) return sendEvent(event, {});
  switch (type) {
    case request::LoadByName: persist_.loadByName(); break;
    case request::SaveByName: persist_.saveByName(); break;
    case request::QuickLoad: persist_.quickLoad(); break;
    case request::QuickSave: persist_.quickSave(); break;
    default: break;
  }
}

void RuntimeMenus::askToExit() {
  if (exitDialog_) return request(request::CloseWindow);
  // A close request can arrive again while the question is open; without this test a second box
  // would open on top of the first.
  if (exitQuestionOpen_) return;
  exitQuestionOpen_ = true;
  bool yes = services_.boxes.askYesNo(services_.title, sjis::fromUtf8("終了してよろしいですか？"));
  // Lowered before the answer is acted on, so the question can be asked again whichever way that
  // goes.
  exitQuestionOpen_ = false;
  if (yes) end_.endNormally();
  // The run goes on: it is again one that has not ended normally.
  services_.registry.setInt(reg::AbnormalTerminateFlg.name, 1, true);
  services_.registry.setInt(reg::WinStat.name, 0, true);
}

// A yes stops the movie and raises a flag; the script itself ends when carryOutRequest next
// returns vm::kScriptEnded. A reset before that drops the flag.
void RuntimeMenus::askReturnToTitle() {
  if (!services_.boxes.askYesNo(services_.title, sjis::fromUtf8("タイトルに戻ります。よろしいですか？"))) return;
  movie_.player().stop();
  returnToTitle_ = true;
}

void RuntimeMenus::setTopmost(bool topmost) {
  choices_.topmost = topmost;
  window_.setTopmost(topmost);
  updateMenuState();
}

void RuntimeMenus::setScreenMode(bool fullScreen) {
  // The window is left alone here, and the scripts learn of the wish as a request.
  if (ignoreScreenMode_) return request(fullScreen ? request::EnterFullScreen : request::LeaveFullScreen);
  window_.setFullScreen(fullScreen);
  // The same steps as in pollInput for a switch made by the window. updateMenuState then records
  // the mode the window reports, so pollInput does not take this switch for a new one.
  fullScreenBar_.restart();
  fullScreenBarShown_ = false;
  window_.showMenuBar(!fullScreen && !keptMenu_);
  updateMenuState();
}

void RuntimeMenus::openHelp() {
  std::string name = envText(services_.env, env::HELP_FILE);
  if (sjis::toLower(name) == "none") return;
  if (name.starts_with("http://") || name.starts_with("https://")) {
    platform::openWebAddress(sjis::toUtf8(name));
    return;
  }
  std::optional<storage::Location> found = services_.files.locateResource(name);
  // Checked left to right, so found is only read when it holds a location. A file inside an
  // archive has no path of its own to give to the desktop and counts as one that cannot be opened.
  if (!found || found->inArchive || !platform::openDocument(found->file))
    services_.boxes.warn(services_.title, message("ヘルプファイル %s を開けません。", name.c_str()));
}

void RuntimeMenus::openErrorLog() {
  std::filesystem::path log = services_.files.userDataPath("debugout.log");
  if (!platform::openDocument(log))
    services_.boxes.warn(services_.title, message("エラーログ %s はまだありません。", sjis::fromUtf8(log.string()).c_str()));
}

// With Control held the box tells how the run is doing instead.
std::string RuntimeMenus::diagnostics() {
  // The shift by 20 turns bytes into whole megabytes, rounded down: 50000000 gives 47. The casts
  // are there because %d takes an int and the counts may be wider.
  return message("Build %s %s\nスプライト %d  ページ %d  キャッシュのページ %d\nキャッシュ %d MB  ヒット率 %d%%\nスレッド %d",
                 __DATE__, __TIME__, static_cast<int>(graphics_.sprites().count()),
                 static_cast<int>(graphics_.pages().count()), static_cast<int>(graphics_.cache().entryCount()),
                 static_cast<int>(graphics_.cache().totalSize() >> 20), graphics_.cache().hitRate(),
                 static_cast<int>(machine_.vm().threads().size()));
}

void RuntimeMenus::showAbout() {
  // Control is tested before the development dialog, so the diagnostics can be reached in both
  // modes.
  if (input_.state().liveHeld(input::vk::Control)) return services_.boxes.inform(services_.title, diagnostics());
  if (machine_.showDebugAbout()) return;  // development mode: the debug variant
  std::string text = "\n" + envText(services_.env, env::APPNAME) + "\n" + envText(services_.env, env::VERSION) +
                     "\n\n" + envText(services_.env, env::COPYRIGHT);
  std::string url = envText(services_.env, env::URL);
  if (!url.empty()) text += "\n\n" + url;
  services_.boxes.inform(services_.title, text);
}

void RuntimeMenus::showUserSupport() {
  std::string text = envText(services_.env, env::SUPPORTSTR);
  std::string url = envText(services_.env, env::SUPPORTURL);
  if (!url.empty()) text += "\n\n" + url;
  services_.boxes.inform(services_.title, text);
}

// An absolute path is used as it is; a relative one is looked for in the user data folder. Returns
// 1 without touching the desktop when pathInsideFolder rejects the name, otherwise the result of
// setDesktopWallpaper.
int RuntimeMenus::setWallpaper(const std::string& sjisFile, int style) {
  std::filesystem::path file = platform::toFileSystemPath(sjisFile);
  if (file.is_relative()) {
    std::optional<std::filesystem::path> inside = platform::pathInsideFolder(sjisFile);
    if (!inside) return 1;
    file = services_.files.userDataPath(sjisFile);
  }
  return platform::setDesktopWallpaper(file, style);
}

void RuntimeMenus::captureScreen() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string base = settings_.development ? services_.title : envText(services_.env, env::CAPTURE_NAME);
  std::string name = sjis::toUtf8(graphics::captureFileName(base, local));
  // CapFolder holds the folder of the last successful capture; until there is one, savedata in the
  // user data folder is proposed.
  std::string folder = services_.registry.getString("CapFolder", services_.files.userDataPath("savedata").string());
  platform::SaveFileRequest request;
  request.caption = sjis::fromUtf8("画面の保存");
  request.filterName = "BMP Files (*.BMP)";
  request.filterPattern = "*.bmp";
  request.defaultSuffix = "bmp";
  request.proposedPath = (std::filesystem::path(folder) / name).string();
  std::optional<std::string> chosen = dialogs_->askSaveFile(request);
  if (!chosen) return;
  std::filesystem::path file(*chosen);
  std::error_code ignored;
  // The error is ignored because a folder that could not be made lets the capture below fail, and
  // that is where the player is warned.
  std::filesystem::create_directories(file.parent_path(), ignored);
  if (!graphics_.captureScreen(file)) {
    services_.boxes.warn(services_.title, message("画面を %s に保存できませんでした。", sjis::fromUtf8(*chosen).c_str()));
    return;
  }
  // Reached only after a successful write, so a cancelled or failed capture leaves the proposed
  // folder as it was.
  services_.registry.setString("CapFolder", file.parent_path().string());
}

// Saving needs a save point of the game, and the game's leave.
bool RuntimeMenus::saveAvailable() const {
  const persist::Persistence& p = persist_.persistence();
  return p.snapshotPresent() && p.saveAllowed();
}

// enabled_ mirrors what the window was told, since scriptedCommand reads it; greying set on the
// window directly would be missed there.
void RuntimeMenus::setState(int id, bool checked, bool enabled) {
  enabled_[id] = enabled;
  window_.setMenuItemState(id, checked, enabled);
}

void RuntimeMenus::updateMenuState() {
  const Registry& registry = services_.registry;
  // This and the next value are what pollInput compares against to notice a change.
  shownFullScreen_ = window_.fullScreen();
  shownSaveAvailable_ = saveAvailable();
  setState(cmd::FullScreen, shownFullScreen_, true);
  setState(cmd::Window, !shownFullScreen_, true);
  // A menu lock greys all three save items, loadSaveDisabled only Save: with a save point, saving
  // allowed and no lock, that setting still leaves SaveAs and QuickSave enabled.
  bool canSave = saveAvailable() && !requests_.lockCounts();
  setState(cmd::Save, false, canSave && !settings_.loadSaveDisabled);
  setState(cmd::SaveAs, false, canSave);
  setState(cmd::QuickSave, false, canSave);
  setState(cmd::Topmost, choices_.topmost != 0, true);
  setState(cmd::PreviousChoice, false, previousChoiceEnabled_);
  setState(cmd::NextChoice, false, nextChoiceEnabled_);
  int movie = movie_.method();
  setState(cmd::MovieOff, movie == 0, true);
  setState(cmd::MovieMci, movie == 1, true);
  setState(cmd::MovieDirectShow, movie == 2, true);
  // Calling every level clears the old tick as well: difficulty 2 ticks Difficulty0 + 2 and
  // unticks the other four.
  for (int level = 0; level <= 4; ++level) setState(cmd::Difficulty0 + level, choices_.difficulty == level, true);
  for (int speed = 0; speed <= 3; ++speed) setState(cmd::GameSpeed0 + speed, choices_.gameSpeed == speed, true);
  setState(cmd::WideMode, regInt(registry, reg::WideMode) == 1, true);
  setState(cmd::Joystick, regInt(registry, reg::JoyUse) != 0, true);
}

// Pending requests and a confirmed return to the title do not survive a reset, while choices_
// does. The choice items stay greyed until enableChoice turns them on again.
void RuntimeMenus::reset(const ResetRequest&) {
  requests_.clear();
  returnToTitle_ = false;
  previousChoiceEnabled_ = nextChoiceEnabled_ = false;
  updateMenuState();
}

// Must be paired with endScriptCommand, which shows the movie again; without it the player would
// stay hidden.
void RuntimeMenus::beginScriptCommand() {
  requests_.beginScriptCommand();
  movie_.player().setHidden(true);
}

void RuntimeMenus::endScriptCommand() {
  requests_.endScriptCommand();
  movie_.player().setHidden(false);
}

// The record itself is not read; the menu is refreshed because saving may be available or not
// after a load.
void RuntimeMenus::load(const persist::SaveRecord&) {
  requests_.loaded();
  updateMenuState();
}

// The refresh comes after the lock, since the save items are greyed from lockCounts(). The result
// is the one lock() gave.
bool RuntimeMenus::lockMenu() {
  bool was = requests_.lock();
  updateMenuState();
  return was;
}

void RuntimeMenus::unlockMenu() {
  requests_.unlock();
  updateMenuState();
}

bool RuntimeMenus::enableChoice(int id, bool enable) {
  // Any id other than PreviousChoice means the next-choice item. The old state is returned, so a
  // caller can put it back.
  bool& flag = id == cmd::PreviousChoice ? previousChoiceEnabled_ : nextChoiceEnabled_;
  bool was = std::exchange(flag, enable);
  updateMenuState();
  return was;
}

void RuntimeMenus::registerBuiltins(vm::BuiltinRegistry& registry) { registerMenuBuiltins(registry, *this); }

}  // namespace sorven::shell
