/*
 * Turns the environment and the player settings into setup structures, builds the subsystems one
 * on another and runs the frame and lifecycle steps over them. A later subsystem gets references
 * to earlier ones; an earlier one reaches a later one through callbacks. The member pointers are
 * null until the matching add returns, so a callback that reads one either tests it or must not
 * run during construction. Walked steps go through the order from front to back, and shutdown goes
 * from back to front.
 */
#include "shell/subsystems.h"

#include <algorithm>

#include "platform/clock.h"
#include "shell/config_file.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"
#include "shell/config_settings.h"
#include "shell/script_clock.h"
#include "storage/file_access.h"
#include "vm/desktop/error_report.h"
#include "vm/threads.h"

namespace sorven::shell {
namespace {

int32_t envInt(const Environment& env, const EnvIntKey& key) { return env.getInt(key.name, key.defaultValue); }

WindowSetup windowSetup(const RuntimeServices& s, const SubsystemSetup& setup) {
  WindowSetup w;
  w.title = s.title;
  w.width = envInt(s.env, env::CLIENT_WIDTH);
  w.height = envInt(s.env, env::CLIENT_HEIGHT);
  w.position = setup.windowPosition;
  w.development = s.files.developmentMode();
  w.repaint = setup.repaintWindow;
  // The clamp keeps the cast within 0 to 2: a setting of 5 becomes 2 and -1 becomes 0.
  // graphicsSetup reads the same key with the same limits, so window and graphics agree on the
  // sizing.
  w.sizing = static_cast<graphics::WindowSizing>(std::clamp(envInt(s.env, env::FREEFIXCLIENTAREA), 0, 2));
  // The closure refers to the services' clock and holds no copy, so the services have to outlive
  // the window.
  w.nowMs = [&clock = s.clock] { return static_cast<int64_t>(clock.nowMs()); };
  // FORCEDISTRIBUTE at 1 turns the bar off even in development mode; any other value leaves it on
  // there.
  w.debugBar = w.development && envInt(s.env, env::FORCEDISTRIBUTE) != 1;
  return w;
}

GraphicsSetup graphicsSetup(const RuntimeServices& s, const SubsystemSetup& setup, std::function<bool()> onMainThread,
                            std::function<bool()> skipMode) {
  GraphicsSetup g;
  g.width = envInt(s.env, env::CLIENT_WIDTH);
  g.height = envInt(s.env, env::CLIENT_HEIGHT);
  g.distributionMode = !s.files.developmentMode();
  g.cacheCapacity = setup.pictureCacheCapacity;
  g.caption = s.title;
  // Quitting is an exception, so it unwinds through whatever called it; a catch-all on the way
  // would swallow the exit.
  g.quit = [] { throw vm::RuntimeExit{-1, true}; };
  g.dumpScreen = setup.dumpScreen;
  g.dumpScreenAt = setup.dumpScreenAt;
  g.maxFps = envInt(s.env, env::MAX_FPS);
  g.scriptNow = [&clock = s.scriptClock] { return clock.now(); };
  // Frames are timed by the plain clock, while scriptNow above follows the script clock with its
  // rate, offset and hold. A held script clock therefore does not stop frame timing.
  g.frameClock = [&clock = s.clock] { return static_cast<int32_t>(clock.nowMs()); };
  g.onMainThread = std::move(onMainThread);
  g.skipMode = std::move(skipMode);
  Settings settings(s.env, s.registry);
  g.sizing = static_cast<graphics::WindowSizing>(std::clamp(envInt(s.env, env::FREEFIXCLIENTAREA), 0, 2));
  g.accelerated = envInt(s.env, env::USEDIRECT3D) != 0;
  // The full-screen values read here are only the starting ones; a choice made later in a dialog
  // arrives through setFullScreenChoice.
  g.fullScreenFit = settings.get(reg::FullScreenFit);
  g.aggSkip = std::clamp(envInt(s.env, env::AGGSKIP), 0, 3);
  g.detectWideMonitor = envInt(s.env, env::DETECTWIDEMONITOR) != 0;
  g.fixedFullScreen = {settings.get(reg::RegWidth3), settings.get(reg::RegHeight3)};
  g.reducedFullScreen = settings.get(reg::RegSyukusyou);
  // Unset, the preference follows the monitor (DETECTWIDEMONITOR).
  if (int wide = s.registry.getInt(reg::FullScWide5.name, -1); wide >= 0) g.widePreference = wide;
  return g;
}

// A character list setting, at most 255 bytes; unset, the line breaker's own.
std::string kinsokuList(const Environment& env, const EnvTextKey& key, std::string fallback) {
  std::string list = env.getString(key.name, "");
  if (list.empty()) return fallback;
  // The limit counts bytes, not characters; a shorter list keeps its length.
  list.resize(std::min<size_t>(list.size(), 255));
  return list;
}

text::ConsoleSettings consoleSettings(const Environment& env, bool vertical) {
  text::ConsoleSettings c;
  c.vertical = vertical;
  c.kinsoku.type = envInt(env, env::KINSOKU_TYPE);
  // The tests differ from flag to flag: this one is on only at exactly 1, while voiceSkipDefault
  // below is on at anything but 0. A value of 2 gives off here and on there.
  c.kinsoku.spaceIndent = envInt(env, env::SPACEINDENT) == 1;
  c.kinsoku.indentOffset = envInt(env, env::INDENTOFFSET);
  c.kinsoku.lineStart = kinsokuList(env, env::GYOUTOUKINSOKU, text::defaultLineStartList());
  c.kinsoku.lineEnd = kinsokuList(env, env::GYOUMATUKINSOKU, text::defaultLineEndList());
  c.namePopup = envInt(env, env::NAMEPOPUP) == 1;
  c.overflowIsError = envInt(env, env::HAMIDEOUT) == 1;
  c.voiceSkipDefault = envInt(env, env::VOICESKIPDEF) != 0;
  return c;
}

TextSetup textSetup(const RuntimeServices& s, std::function<bool()> skipMode) {
  Settings settings(s.env, s.registry);
  TextSetup t;
  // At least 1, so that a zero or negative setting never reaches the renderer as a size; the
  // height below is treated alike.
  t.render.clientWidth = std::max(envInt(s.env, env::CLIENT_WIDTH), 1);
  t.render.fontCacheSmart = t.fontCacheSmart = envInt(s.env, env::FONTCACHESMART) == 1;
  t.render.bold = settings.get(reg::FontBold) != 0;
  t.render.shadow = settings.get(reg::FontShadow) != 0;
  t.render.fuchidori = settings.get(reg::Fuchidori) != 0;
  t.savingDisabled = envInt(s.env, env::LOADSAVEDISABLE) != 0;
  // Read once for the renderer, the text setup and the console. It has to come before
  // consoleSettings, which takes t.vertical.
  t.vertical = t.render.vertical = envInt(s.env, env::TATEGAKI) != 0;
  t.render.clientHeight = std::max(envInt(s.env, env::CLIENT_HEIGHT), 1);
  t.antialias = settings.get(reg::FontAnti);
  t.development = s.files.developmentMode();
  t.console = consoleSettings(s.env, t.vertical);
  t.skipping = std::move(skipMode);  // antialias mode 2 draws at 1x while skipping
  t.prebuild.push_back({s.env.getString(env::FC_NAME.name, ""), envInt(s.env, env::FC_HEIGHT),
                        envInt(s.env, env::FC_WIDTH), envInt(s.env, env::FC_PROPORTIONAL) != 0});
  t.prebuild.push_back({s.env.getString(env::FC_NAME2.name, ""), envInt(s.env, env::FC_HEIGHT2),
                        envInt(s.env, env::FC_WIDTH2), envInt(s.env, env::FC_PROPORTIONAL2) != 0});
  return t;
}

input::InputSettings inputSettings(const RuntimeServices& s) {
  input::InputSettings in;
  in.keys = input::defaultKeyMapping(envInt(s.env, env::ERASEONSPACE) != 0);
  in.pictureWidth = envInt(s.env, env::CLIENT_WIDTH);
  in.pictureHeight = envInt(s.env, env::CLIENT_HEIGHT);
  in.controlUsesSetting = envInt(s.env, env::CTRLKEYDEF) != 0;
  in.capsMode = envInt(s.env, env::CAPSMODE);
  return in;
}

std::unique_ptr<input::InputState> makeInputState(const RuntimeServices& s) {
  // Input time is script time, so it stops while the script clock is held.
  auto state = std::make_unique<input::InputState>(inputSettings(s), [&clock = s.scriptClock] { return clock.now(); });
  input::PlayModes& modes = state->modes();
  modes.taviMenu = envInt(s.env, env::TAVIMENU) != 0;
  // Until the player chose, Control skips read text only where the game says so.
  modes.fastModeFlagAR = s.registry.getInt("FastModeFlg_AR", envInt(s.env, env::CTRLKEYDEF) == 1 ? 1 : 0);
  return state;
}

}  // namespace

Subsystems::Subsystems(const RuntimeServices& s, SubsystemSetup setup, RunEnd& end) {
  window_ = &add<RuntimeWindow>(setup.makeWindow, windowSetup(s, setup), end);
  // The machine comes later; the sprite waits ask it only while scripts run.
  auto onMainThread = [this] { return machine_ && machine_->vm().current() && machine_->vm().current()->id == 0; };
  // Looks up input_ at each call, so it answers false until the input adapter exists. Graphics and
  // text each get a copy of this closure.
  auto skipMode = [this] { return input_ && input_->skipping(); };
  graphics_ = &add<RuntimeGraphics>(s.files, s.boxes, s.report, s.random, *window_,
                                    graphicsSetup(s, setup, onMainThread, skipMode));
  add<RuntimeStorage>(s.files, s.report, *graphics_);
  // setup.machine is completed step by step from here and then moved into the machine adapter, so
  // a new hook has to be set before that add.
  setup.machine.restart.systemEnd = [&end] { end.endNormally(); };
  if (setup.debugger) {
    debugger_ = &add<RuntimeDebugger>(std::move(setup.debugger), s, end);
    // The debugger is built ahead of the machine because the machine's setup takes its session.
    // The other half of the link, attach, has to wait until the virtual machine exists.
    setup.machine.debugger = &debugger_->session();
  }
  inputState_ = makeInputState(s);
  setup.machine.acceptDrops = [window = window_](bool accept) { window->acceptDrops(accept); };
  setup.machine.showTitle = [window = window_](const std::string& title) { window->setTitle(title); };
  // Asks the window's own rule again, so the machine gets a watch output only when the window was
  // given its debug text.
  if (windowSetup(s, setup).debugBar)
    setup.machine.showWatch = [window = window_](const std::string& text) { window->setStatusText(text); };
  machine_ = &add<RuntimeMachine>(s, std::move(setup.machine), *inputState_);
  // Set only now because the handler needs the machine; the opposite direction, acceptDrops, went
  // into the machine's setup above.
  window_->onFilesDropped([machine = machine_](const std::string& path) { machine->droppedSources().dropped(path); });
  if (debugger_) debugger_->session().attach(machine_->vm());
  input_ = &add<RuntimeInput>(s, *inputState_, *machine_, *window_, std::move(setup.scriptedInput));
  // The walk happens when the callback is called, not here, so a snapshot taken after construction
  // also covers the subsystems added below.
  persist_ = &add<RuntimePersist>(s, *machine_, *graphics_, [this](persist::SaveRecord& record) {
    walk([&record](Subsystem& subsystem) { subsystem.save(record); });
  });
  RuntimeText& text = add<RuntimeText>(
      s.files, s.report, TextLinks{*window_, *graphics_, *machine_, *input_, s.scriptClock}, textSetup(s, skipMode));
  text_ = &text;
  // The machine is older than the text subsystem, so it gets the console's trace as a callback
  // instead of a constructor reference.
  machine_->readScriptTraceFrom([&text] { return text.console().scriptTrace(); });
  sound_ = &add<RuntimeSound>(s, *input_, *text_, std::move(setup.sound));
  movie_ = &add<RuntimeMovie>(s, *graphics_, *machine_, *input_, *sound_);
  machine_->droppedSources().closeMoviesWith([movie = movie_] { movie->player().stop(); });
  // The dialogs write through the settings the sound keeps, and tell it to apply them.
  // The menus come next; the screen options reach them only when a dialog is opened.
  ScreenOptionLinks screen{
      [window = window_] { return window->monitors(); },
      [window = window_] { return window->fullScreen(); },
      [this](bool fullScreen) { menus_->setScreenMode(fullScreen); },
      [this] { return menus_->choices().topmost != 0; },
      [this](bool topmost) { menus_->setTopmost(topmost); },
      [graphics = graphics_](int fit, graphics::Size fixed, int preference) {
        graphics->setFullScreenChoice(fit, fixed, preference);
      }};
  settingsDialogs_ = &add<RuntimeSettingsDialogs>(
      s, SettingsDialogLinks{sound_->settings(), *inputState_, [sound = sound_] { sound->settingsChanged(); },
                             [sound = sound_](int volume) { sound->previewMusicVolume(volume); },
                             [sound = sound_] { sound->endMusicPreview(); },
                             [text = text_](const std::string& face) { text->console().setTextFace(face); },
                             std::move(screen)});
  // Built last, as it takes references to nearly everything above. The screen links use menus_
  // without a null test, so no dialog may ask for them before this add has returned.
  menus_ = &add<RuntimeMenus>(s, *window_, *machine_, *input_, *persist_, *graphics_, *movie_, *settingsDialogs_, end);
}

// Last built goes first, while what it was built on still exists.
Subsystems::~Subsystems() {
  while (!order_.empty()) order_.pop_back();
}

void Subsystems::registerBuiltins() {
  // The virtual machine is itself the registry, so the walk hands the same object to each
  // subsystem.
  vm::Machine& registry = machine_->vm();
  walk([&](Subsystem& s) { s.registerBuiltins(registry); });
}

void Subsystems::afterGlobalInit() {
  walk([](Subsystem& s) { s.afterGlobalInit(); });
}

void Subsystems::reset(const ResetRequest& request) {
  walk([&request](Subsystem& s) { s.reset(request); });
}

// Thread slices and ending threads skip the walk and go straight to the virtual machine.
int Subsystems::runThreadSlices() { return vm::runThreadSlices(machine_->vm()); }
void Subsystems::finishEndingThreads() { machine_->vm().handleEndingThreads(); }
void Subsystems::composeFrame() { walk([](Subsystem& s) { s.composeFrame(); }); }
void Subsystems::presentFrame() { walk([](Subsystem& s) { s.presentFrame(); }); }
void Subsystems::pollInput() { walk([](Subsystem& s) { s.pollInput(); }); }
void Subsystems::applyInput() { walk([](Subsystem& s) { s.applyInput(); }); }
void Subsystems::serviceMedia() { walk([](Subsystem& s) { s.serviceMedia(); }); }

std::optional<int32_t> Subsystems::loadRequestedSave() {
  std::optional<persist::SaveRecord> record = persist_->loadRequestedSave();
  // Returning before the walk means that after a failed load no subsystem has seen a record, and
  // each keeps the state it had.
  if (!record) return std::nullopt;
  // All subsystems read the same record, in build order, so one may rely on those before it having
  // loaded their part.
  walk([&record](Subsystem& subsystem) { subsystem.load(*record); });
  return record->consoleOn;
}

void Subsystems::shutdown(bool normal) {
  if (shutDown_) return;
  // Set before any work, so a call that comes back here from a subsystem's own shutdown returns at
  // once instead of starting a second walk.
  shutDown_ = true;
  // The title changes first because the window, built first, is the last one the backward walk
  // reaches; it stays up while the others shut down.
  window_->beginCleanup();
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) (*it)->shutdown(normal);
}

}  // namespace sorven::shell
