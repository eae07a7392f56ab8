#include "shell/runtime.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <utility>

#include "common/format.h"
#include "common/hash.h"
#include "common/random.h"
#include "common/sjis.h"
#include "graphics/picture_cache.h"
#include "platform/application.h"
#include "platform/debug_socket.h"
#include "platform/desktop.h"
#include "platform/screen_window.h"
#include "platform/settings_store.h"
#include "shell/config_file.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"
#include "shell/config_session.h"
#include "shell/config_settings.h"
#include "shell/config_places.h"
#include "shell/exit_signals.h"
#include "shell/real_time_guard.h"
#include "shell/subsystems.h"
#include "storage/boot_dialog.h"
#include "storage/file_access.h"
#include "storage/startup.h"
#include "vm/desktop/error_report.h"
#include "vm/desktop/process_script_compiler.h"
#include "vm/loader.h"
#include "vm/machine.h"
#include "vm/objects.h"

namespace sorven::shell {

// The run: the services made before any subsystem, the subsystems, and the steps of start-up,
// the main loop, the frame loop and shutdown that walk them.
struct Runtime::State final : RunEnd {
  explicit State(RuntimeOptions o) : options(std::move(o)) {}

  RuntimeOptions options;
  std::unique_ptr<platform::Application> app;
  std::unique_ptr<platform::MessageBoxes> boxes;
  std::unique_ptr<platform::Clock> clock;
  std::unique_ptr<storage::FileAccess> files;
  Environment env;
  std::unique_ptr<platform::SettingsStore> store;
  std::unique_ptr<Registry> registry;
  std::unique_ptr<Settings> settings;
  std::unique_ptr<InstanceLock> instanceLock;
  WindowRecord windowRecord;
  std::unique_ptr<vm::ErrorReport> report;
  std::string title;
  ScriptClock scriptClock;
  ScriptRandom random;
  std::unique_ptr<Subsystems> subsystems;
  std::string startObject = "start";
  std::string restartObject;
  bool keepSound = false;  // asked for by exit or restart, handed to the next reset
  bool shutDown = false;
  RealTimeGuard realTime;

  int32_t envInt(const EnvIntKey& key) const { return env.getInt(key.name, key.defaultValue); }
  std::string envText(const EnvTextKey& key) const { return env.getString(key.name, sjis::fromUtf8(key.utf8Default)); }

  void startUp();
  void openStorage();
  void openRegistry();
  void createSubsystems();
  std::optional<platform::WindowPosition> storedWindowPosition() const;
  std::unique_ptr<platform::DebugSocket> adoptDebugger() const;
  void runGlobalInit();
  void reset(ResetKind kind);
  int frameLoop();
  int runLoadingSaves();
  void mainLoop();
  // `normal`: system_end, the end of start-up; otherwise the exit handler, which leaves the
  // stored window state as it was.
  void shutdown(bool normal);
  void storeWindowRecord();
  [[noreturn]] void endNormally() override {
    shutdown(true);
    throw vm::RuntimeExit{0, false};
  }
  void advanceScriptClock() {
    // The virtual clock moves only by sleeps: one step per pass keeps its runs finite.
    if (options.virtualClock) clock->sleepMs(1);
    if (!scriptClock.held()) scriptClock.update(clock->nowMs());
    realTime.beat();
    if (!options.maxMs) return;
    // Script time, or the clock below it when scripts hold or slow theirs. The virtual clock
    // stands for real time there, so that a busy machine ends no run early.
    bool clockPassed = options.virtualClock ? clock->nowMs() > *options.maxMs : realTime.passed();
    if (scriptClock.now() > *options.maxMs || clockPassed) {
      std::fprintf(stderr, "sorven: --max-ms %lld passed\n", static_cast<long long>(*options.maxMs));
      throw vm::RuntimeExit{kMaxTimeExit, true};
    }
  }
};

void Runtime::State::startUp() {
  random.seed(static_cast<uint32_t>(std::time(nullptr)));
  boxes = options.headless ? platform::makeHeadlessMessageBoxes(options.answerNo) : platform::makeQtMessageBoxes();
  clock = options.virtualClock ? std::unique_ptr<platform::Clock>(std::make_unique<platform::VirtualClock>())
                               : platform::makeSystemClock();
  openStorage();
  createSubsystems();
  if (RuntimeDebugger* debugger = subsystems->debugger()) debugger->session().connect();
  subsystems->registerBuiltins();
  startObject = envText(env::STARTUP);
  runGlobalInit();
}

// The file access layer, the settings file, the player's folders and settings, and the
// resource sets.
void Runtime::State::openStorage() {
  files = std::make_unique<storage::FileAccess>(*boxes, options.gameFolder,
                                                [](int code) { throw vm::RuntimeExit{code, true}; });
  // Patch and start-up sets fix the mode; the settings file must be found in them.
  if (!storage::registerStartupSets(*files, kDefaultSettingsFile, options.executableFolder)) {
    storage::reportMissingSettingsFile(kDefaultSettingsFile, options.gameFolder, options.executableFolder);
    boxes->error(title, message("起動に必要なファイルが不足しています。\nインストールの異常終了、起動するフォルダ異常、等を確認してください。\n"
                                "ショートカットからの起動は作業フォルダの設定をご確認ください。"));
    throw vm::RuntimeExit{-1, false};
  }
  env = Environment::read(*files, kDefaultSettingsFile);
  storage::UserFolderSettings folders;
  folders.saveToMyDocuments = envInt(env::SAVETOMYDOC) == 1;
  folders.installFolder = envText(env::INSTFOL);
  folders.installTo = envText(env::INSTTO);
  folders.documentsFolder = platform::documentsFolder();
  folders.readOnlyFallback = readOnlyDataFolder(env, files->workingFolder());
  storage::setUpFolders(*files, folders, storage::systemDriveProbe());
  openRegistry();
  bool discardCache = beginRun(*registry, files->developmentMode(), *boxes);
  // The name cache is built behind a small window in development mode, when there is a screen.
  std::unique_ptr<storage::BootDialog> bootDialog;
  if (files->developmentMode() && !options.headless) bootDialog = storage::makeWindowBootDialog();
  storage::registerResourceSets(*files, bootDialog.get(), discardCache, envText(env::CACHEFOLDER));
}

void Runtime::State::createSubsystems() {
  bool development = files->developmentMode();
  report = std::make_unique<vm::ErrorReport>(*boxes, development, title);
  RuntimeServices services{*boxes,  *clock,      *files, env,   *registry,
                           *report, scriptClock, random, title, options.headless};
  SubsystemSetup setup;
  // USEDIRECT3D asks for the accelerated presentation; headless runs paint nothing.
  bool accelerated = envInt(env::USEDIRECT3D) != 0 && !options.headless;
  setup.makeWindow = [accelerated](platform::FrameSource frames) {
    return platform::makeScreenWindow(std::move(frames), accelerated);
  };
  setup.windowPosition = storedWindowPosition();
  setup.repaintWindow = !options.headless;
  setup.pictureCacheCapacity = graphics::defaultCacheCapacity();
  setup.dumpScreen = options.dumpScreen;
  setup.scriptedInput = options.scriptedInput;
  setup.dumpScreenAt = options.dumpScreenAt;
  setup.sound.dumpAudio = options.dumpAudio;
  setup.sound.onRunClock = options.virtualClock;
  if (development) {
    setup.machine.compiler = vm::makeProcessScriptCompiler();
    setup.machine.installedCompilers = vm::installedCompilers(options.executableFolder.string());
  }
  setup.machine.restart.setRestartObject = [this](const std::string& name) { restartObject = name; };
  setup.machine.restart.keepSound = [this] { keepSound = true; };
  setup.debugger = adoptDebugger();
  setup.machine.editorFromEnvironment = !options.headless;
  subsystems = std::make_unique<Subsystems>(services, std::move(setup), *this);
}

// A socket from anyone but the process that started the runtime is refused: the game runs
// without a debugger then.
std::unique_ptr<platform::DebugSocket> Runtime::State::adoptDebugger() const {
  if (options.debuggerSocket <= 0) return nullptr;
  platform::DebugSocketAdoption adoption = platform::adoptDebugSocket(options.debuggerSocket);
  if (!adoption.socket)
    std::fprintf(stderr, "sorven: /DEBUG:%d refused, running without the debugger: %s\n", options.debuggerSocket,
                 adoption.refusal.c_str());
  return std::move(adoption.socket);
}

// A stored position is used only where a screen still shows it.
std::optional<platform::WindowPosition> Runtime::State::storedWindowPosition() const {
  if (settings->get(reg::SaveScreenpos) != 0 && windowRecord.winPosX != reg::WinPosX.defaultValue &&
      app->screenShows(windowRecord.winPosX, windowRecord.winPosY))
    return platform::WindowPosition{windowRecord.winPosX, windowRecord.winPosY};
  return std::nullopt;
}

// $init@GLOBAL of the start object runs once; the frame loop returns when the main thread is
// gone. What it made survives every later reset.
void Runtime::State::runGlobalInit() {
  RuntimeMachine& scripts = subsystems->machine();
  reset(ResetKind::Startup);
  scripts.loader().loadObject(startObject);
  vm::ScriptObject& start = scripts.loader().readObject(startObject);
  uint32_t init = scripts.vm().objects().findFunction(crc32("$init@GLOBAL"), &start);
  if (!init) {
    boxes->error(title, message("[start.svj]に $init@GLOBAL 関数がありません"));
    std::fprintf(stderr, "sorven: the start object %s.svo has no function $init@GLOBAL\n",
                 sjis::toUtf8(vm::objectBaseName(startObject)).c_str());
    shutdown(true);
    throw vm::RuntimeExit{1, false};
  }
  scripts.vm().frame().position = init;
  scripts.beginGlobalInit();
  frameLoop();
  subsystems->afterGlobalInit();
}

// The title, the single-instance lock and the player's settings, before anything else is
// registered: a second instance must end before it touches the archive cache.
void Runtime::State::openRegistry() {
  SettingsPlace place = settingsPlace(env, files->workingFolder());
  store = platform::makeIniSettingsStore(place.global, place.local);
  registry = std::make_unique<Registry>(*store);
  settings = std::make_unique<Settings>(env, *registry);
  {
    auto probe = makeLockFileInstanceProbe();
    title = resolveWindowTitle(envText(env::TITLEBAR), *registry, *probe);
  }
  files->setCaption(title);
  InstanceLockResult lock = acquireInstanceLock(title);
  if (lock.state == LockState::Unavailable)
    std::fprintf(stderr, "sorven: the single-instance lock cannot be created\n");
  if (!mayStartBeside(lock.state, *registry, *boxes, title)) throw vm::RuntimeExit{0, false};
  instanceLock = std::move(lock.lock);
  windowRecord.winStat = takeWindowState(*registry);
  windowRecord.nanido = settings->get(reg::NANIDO);
  windowRecord.gameSpeed = settings->get(reg::GameSpeed);
  windowRecord.topmost = settings->get(reg::TOPMOST);
  windowRecord.fullScFreq = settings->get(reg::FullScFreq);
  windowRecord.fullScBits = settings->get(reg::FullScBits);
  windowRecord.winPosX = settings->get(reg::WinPosX);
  windowRecord.winPosY = settings->get(reg::WinPosY);
}

// The keep-sound request of the last exit or restart holds for this reset only.
void Runtime::State::reset(ResetKind kind) {
  subsystems->reset({kind, std::exchange(keepSound, false)});
}

int Runtime::State::frameLoop() {
  RuntimeMachine& scripts = subsystems->machine();
  vm::Machine& m = scripts.vm();
  for (;;) {
    advanceScriptClock();
    if (m.threads().empty()) return vm::kScriptEnded;
    if (int stop = subsystems->runThreadSlices()) return stop;
    subsystems->finishEndingThreads();
    if (!scriptClock.held()) {
      RuntimeGraphics& graphics = subsystems->graphics();
      scripts.frames().updateLock = graphics.updateLock();
      if (graphics.frameDue(scripts.frames().requested)) {
        ++scripts.frames().counter;
        scripts.frames().requested = false;
        subsystems->composeFrame();
        subsystems->presentFrame();
      }
      subsystems->pollInput();
      if (int signal = exitSignal()) {
        shutdown(true);
        throw vm::RuntimeExit{128 + signal, false};
      }
      if (graphics.updateLock() <= 0)
        if (int result = subsystems->menus().carryOutRequest()) return result;
      // A load the menus asked for while no script ran.
      if (subsystems->persist().persistence().loadPending()) return vm::kLoadSave;
    }
    if (m.threads().empty()) return vm::kScriptEnded;
    subsystems->applyInput();
    if (scriptClock.held()) {
      scriptClock.update(clock->nowMs());
      int32_t drift = scriptClock.unheld() - scriptClock.now();
      if (drift > 500 || drift < -500) scriptClock.setHold(false);
      continue;
    }
    subsystems->serviceMedia();
    bool anyRunning = subsystems->input().skipping();
    for (const auto& t : m.threads()) anyRunning |= t->frame().waitDeadline == 0;
    clock->sleepMs(anyRunning ? 0 : 1);
  }
}

// The start event and the frame loop, again after every loaded save: the machine is reset, the
// save restored, and the event tells the handlers that a game was loaded and its console state.
// A save that cannot be loaded after all ends the pass, so the game starts from its title.
int Runtime::State::runLoadingSaves() {
  RuntimeMachine& scripts = subsystems->machine();
  int32_t consoleOn = 0, loaded = 0;
  for (;;) {
    scripts.sendStartEvent(consoleOn, loaded);
    int result = frameLoop();
    if (result != vm::kLoadSave) return result;
    reset(ResetKind::Load);
    std::optional<int32_t> console = subsystems->loadRequestedSave();
    if (!console) return vm::kScriptEnded;
    consoleOn = *console;
    loaded = 1;
  }
}

void Runtime::State::mainLoop() {
  RuntimeMachine& scripts = subsystems->machine();
  ResetKind kind = ResetKind::GameStart;
  for (;;) {
    reset(kind);
    std::string name = restartObject.empty() ? startObject : restartObject;
    bool restart = !restartObject.empty();
    restartObject.clear();
    if (!restart) scripts.loader().loadObject(name);
    vm::ScriptObject& object = scripts.loader().readObject(name);
    if (object.entry < 0)
      report->report(message("[%s]実行関数が設定されていません。", restart ? name.c_str() : "start.svs"));
    scripts.vm().frame().position = object.base + static_cast<uint32_t>(object.entry);
    int result = runLoadingSaves();
    kind = result == vm::kRestart ? ResetKind::Restart : ResetKind::GameStart;
  }
}

// The settings first, so that a cleanup that fails still leaves the run marked as ended; then
// every subsystem cleans up.
void Runtime::State::shutdown(bool normal) {
  if (shutDown) return;
  shutDown = true;
  if (registry) {
    if (normal) storeWindowRecord();
    else endRunFromExitHandler(*registry);
  }
  if (subsystems) subsystems->shutdown(normal);
}

void Runtime::State::storeWindowRecord() {
  if (subsystems) {
    platform::WindowPosition position = subsystems->window().position();
    windowRecord.winPosX = position.x;
    windowRecord.winPosY = position.y;
    const RuntimeMenus::Choices& chosen = subsystems->menus().choices();
    windowRecord.nanido = chosen.difficulty;
    windowRecord.gameSpeed = chosen.gameSpeed;
    windowRecord.topmost = chosen.topmost;
    // The screen options may have chosen another full-screen mode meanwhile.
    windowRecord.fullScFreq = registry->getInt(reg::FullScFreq.name, windowRecord.fullScFreq);
    windowRecord.fullScBits = registry->getInt(reg::FullScBits.name, windowRecord.fullScBits);
  }
  endRun(*registry, windowRecord, envInt(env::DELETEREGISTORYATEXIST) == 1);
}

Runtime::Runtime(RuntimeOptions options) : s_(std::make_unique<State>(std::move(options))) {}
Runtime::~Runtime() = default;

int Runtime::run() {
  if (s_->options.headless) setenv("SDL_AUDIODRIVER", "dummy", 1);
  s_->app = std::make_unique<platform::Application>(s_->options.headless);
  catchExitSignals();
  if (s_->options.maxMs) s_->realTime.start(*s_->options.maxMs);
  // A run asked for a screen dump that could not be written has failed, whatever the game did.
  auto status = [this](int code) {
    bool dumpFailed = s_->subsystems && (s_->subsystems->graphics().screenDumpFailed() ||
                                         s_->subsystems->sound().audioDumpFailed());
    return code == 0 && dumpFailed ? 1 : code;
  };
  try {
    s_->startUp();
    s_->mainLoop();
  } catch (const vm::RuntimeExit& exit) {
    if (exit.runExitHandler) s_->shutdown(false);
    if (s_->subsystems) s_->subsystems->graphics().dumpScreenOnce();
    return status(exit.code & 0xFF);
  } catch (const std::bad_alloc&) {
    if (s_->boxes) s_->boxes->error("malloc", message("メモリ容量が不足しています。処理を中断します。"));
    return -1 & 0xFF;
  }
  s_->shutdown(true);
  return status(0);
}

}  // namespace sorven::shell
