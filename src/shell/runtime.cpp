#include "shell/runtime.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "common/format.h"
#include "common/hash.h"
#include "common/random.h"
#include "common/sjis.h"
#include "common/whole_file.h"
#include "graphics/page_view.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/screen_window.h"
#include "platform/settings_store.h"
#include "shell/config_file.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"
#include "shell/config_session.h"
#include "shell/file_access_source.h"
#include "shell/runtime_machine.h"
#include "shell/config_settings.h"
#include "shell/config_places.h"
#include "shell/exit_signals.h"
#include "shell/real_time_guard.h"
#include "shell/runtime_graphics.h"
#include "storage/boot_dialog.h"
#include "storage/builtins.h"
#include "storage/file_access.h"
#include "storage/startup.h"
#include "vm/error_report.h"
#include "vm/loader.h"
#include "vm/machine.h"
#include "vm/objects.h"
#include "vm/process_script_compiler.h"
#include "vm/threads.h"
#include "vm/variable_builtins.h"

namespace sorven::shell {
namespace {

constexpr const char* kReadMarkFile = "savedata\\sorven_readmark.svd";

}  // namespace

struct Runtime::State {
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
  std::unique_ptr<vm::Machine> machine;
  std::unique_ptr<vm::ErrorReport> report;
  std::unique_ptr<FileAccessSource> source;
  std::unique_ptr<vm::ObjectLoader> loader;
  std::unique_ptr<vm::ScriptCompiler> compiler;
  std::unique_ptr<RuntimeMachine> scripts;
  std::unique_ptr<RuntimeGraphics> graphics;
  std::unique_ptr<platform::ScreenWindow> window;
  std::string title;
  std::string startObject = "start";
  std::string restartObject;
  ScriptClock scriptClock;
  ScriptRandom random;  // the one generator of `rand`, `frand%` and the drawing effects
  bool firstReset = true;
  bool keepSound = false;
  bool shutDown = false;
  bool screenDumped = false;
  bool screenDumpFailed = false;
  RealTimeGuard realTime;
  bool closeRequested = false;  // the window was closed; the exit question comes with the menus

  int32_t envInt(const EnvIntKey& key) const { return env.getInt(key.name, key.defaultValue); }
  std::string envText(const EnvTextKey& key) const { return env.getString(key.name, sjis::fromUtf8(key.utf8Default)); }

  void startUp();
  void openStorage();
  void openRegistry();
  void createWindow(int width, int height);
  void createMachine();
  void createGraphics(int width, int height);
  void registerBuiltins();
  void runGlobalInit();
  void resetMachine();
  int frameLoop();
  void mainLoop();
  // `normal`: system_end, the end of start-up; otherwise the exit handler, which leaves the
  // stored window state as it was.
  void shutdown(bool normal);
  void storeWindowRecord();
  void dumpScreen();
  void present() {
    if (graphics && graphics->takeFrontDamage() && window && !options.headless) window->repaint();
  }
  void pumpMessages() {
    if (app) app->processEvents();
  }
  void checkTimeGuard() {
    if (options.maxMs && (scriptClock.now() > *options.maxMs || realTime.passed())) {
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
  int width = envInt(env::CLIENT_WIDTH), height = envInt(env::CLIENT_HEIGHT);
  createWindow(width, height);
  createMachine();
  createGraphics(width, height);
  registerBuiltins();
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

void Runtime::State::createMachine() {
  bool development = files->developmentMode();
  report = std::make_unique<vm::ErrorReport>(*boxes, development, title);
  machine = std::make_unique<vm::Machine>(*report);
  report->attach(machine.get());
  source = std::make_unique<FileAccessSource>(*files);
  loader = std::make_unique<vm::ObjectLoader>(*machine, *source, *boxes, title);
  if (development) {
    compiler = vm::makeProcessScriptCompiler();
    loader->setCompiler(compiler.get(), vm::installedCompilers(options.executableFolder.string()));
  }
}

// $init@GLOBAL of the start object runs once; the frame loop returns when the main thread is
// gone. The pages it made survive every later reset.
void Runtime::State::runGlobalInit() {
  resetMachine();
  loader->loadObject(startObject);
  vm::ScriptObject& start = loader->readObject(startObject);
  uint32_t init = machine->objects.findFunction(crc32("$init@GLOBAL"), &start);
  if (!init) {
    boxes->error(title, message("[start.svj]に $init@GLOBAL 関数がありません"));
    std::fprintf(stderr, "sorven: the start object %s.svo has no function $init@GLOBAL\n",
                 sjis::toUtf8(vm::objectBaseName(startObject)).c_str());
    shutdown(true);
    throw vm::RuntimeExit{1, false};
  }
  machine->frame().position = init;
  scripts->beginGlobalInit();
  frameLoop();
  scripts->endGlobalInit();
  graphics->markAllSystem();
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

void Runtime::State::createWindow(int width, int height) {
  window = platform::makeScreenWindow([this]() -> std::optional<platform::PixelView> {
    graphics::Page* front = graphics ? graphics->front() : nullptr;
    if (!front) return std::nullopt;
    return graphics::pageView(*front);
  });
  window->onClose([this] { closeRequested = true; });
  window->setTitle(title);
  window->resize(width, height);
  // A stored position is used only where a screen still shows it.
  if (settings->get(reg::SaveScreenpos) != 0 && windowRecord.winPosX != reg::WinPosX.defaultValue &&
      app->screenShows(windowRecord.winPosX, windowRecord.winPosY))
    window->move({windowRecord.winPosX, windowRecord.winPosY});
  window->show();
}

void Runtime::State::createGraphics(int width, int height) {
  GraphicsSetup setup;
  setup.width = width;
  setup.height = height;
  setup.distributionMode = !files->developmentMode();
  setup.cacheCapacity = graphics::defaultCacheCapacity();
  setup.caption = title;
  setup.quit = [] { throw vm::RuntimeExit{-1, true}; };
  setup.frontChanged = [this](graphics::Page& front) {
    if (window) window->resize(front.width, front.height);
  };
  graphics = std::make_unique<RuntimeGraphics>(*files, *boxes, *report, random, std::move(setup));
}

void Runtime::State::registerBuiltins() {
  RuntimeMachineParts parts{machine.get(), loader.get(), report.get(), files.get(), registry.get(), boxes.get(),
                            clock.get(), &scriptClock, &random, title, options.headless,
                            envInt(env::NOUPDATEONWAIT0) != 0, {}};
  parts.restart.setRestartObject = [this](const std::string& name) { restartObject = name; };
  parts.restart.keepSound = [this] { keepSound = true; };
  scripts = std::make_unique<RuntimeMachine>(std::move(parts));
  scripts->registerBuiltins();
  vm::registerVariableBuiltins(*machine);
  // Other sets may hold other pictures under the cached names.
  storage::registerStorageBuiltins(*machine, *files, *report, [this] { graphics->clearPictureCache(); });
  graphics->registerBuiltins(*machine);
  machine->addPlain("system_end", [this](vm::BuiltinCall&) {
    shutdown(true);
    throw vm::RuntimeExit{0, false};
  });
}

void Runtime::State::resetMachine() {
  if (firstReset) {
    machine->readMarks.readFile(readWholeFile(files->userDataPath(kReadMarkFile)).value_or(std::vector<uint8_t>{}));
    machine->objects.reattachReadMarks(machine->readMarks);
  }
  keepSound = false;
  graphics->releaseUnkept();  // the end of the sprite reset
  scriptClock.reset();
  machine->reset();
  firstReset = false;
}

int Runtime::State::frameLoop() {
  vm::Machine& m = *machine;
  vm::FrameState& frames = scripts->frames();
  for (;;) {
    // The virtual clock moves only by sleeps: one step per pass keeps its runs finite.
    if (options.virtualClock) clock->sleepMs(1);
    if (!scriptClock.held()) scriptClock.update(clock->nowMs());
    checkTimeGuard();
    if (m.threads().empty()) return vm::kScriptEnded;
    if (int stop = vm::runThreadSlices(m)) return stop;
    m.handleEndingThreads();
    if (!scriptClock.held()) {
      ++frames.counter;  // until sprites compose the frame, the front page is shown as it is
      frames.requested = false;
      present();
      pumpMessages();
      if (closeRequested || exitSignal()) {
        shutdown(true);
        throw vm::RuntimeExit{exitSignal() ? 128 + exitSignal() : 0, false};
      }
    }
    if (m.threads().empty()) return vm::kScriptEnded;
    scripts->applyInput();
    if (scriptClock.held()) {
      scriptClock.update(clock->nowMs());
      int32_t drift = scriptClock.unheld() - scriptClock.now();
      if (drift > 500 || drift < -500) scriptClock.setHold(false);
      continue;
    }
    bool anyRunning = scripts->input().skipMode;
    for (const auto& t : m.threads()) anyRunning |= t->frame().waitDeadline == 0;
    clock->sleepMs(anyRunning ? 0 : 1);
  }
}

void Runtime::State::mainLoop() {
  for (;;) {
    resetMachine();
    std::string name = restartObject.empty() ? startObject : restartObject;
    bool restart = !restartObject.empty();
    restartObject.clear();
    if (!restart) loader->loadObject(name);
    vm::ScriptObject& object = loader->readObject(name);
    if (object.entry < 0)
      report->report(message("[%s]実行関数が設定されていません。", restart ? name.c_str() : "start.svs"));
    machine->frame().position = object.base + static_cast<uint32_t>(object.entry);
    int result;
    int32_t consoleOn = 0, loaded = 0;
    do {
      scripts->sendStartEvent(consoleOn, loaded);
      result = frameLoop();
      loaded = 1;  // a loaded save resends the event with its console state
    } while (result == vm::kLoadSave);
    if (result == vm::kRestart) graphics->clearPictureCache();
  }
}

void Runtime::State::shutdown(bool normal) {
  if (shutDown) return;
  shutDown = true;
  if (registry) {
    if (normal) storeWindowRecord();
    else endRunFromExitHandler(*registry);
  }
  // Development runs show in the title that the cleanup is under way, and when it is done.
  bool development = files && files->developmentMode();
  if (window && development) window->setTitle("KATAZUKE");
  if (machine && files && !machine->readMarks.empty() && envInt(env::LOADSAVEDISABLE) != 1) {
    std::filesystem::path marks = files->userDataPath(kReadMarkFile);
    std::error_code ignored;
    std::filesystem::create_directories(marks.parent_path(), ignored);
    writeFileAtomically(marks, machine->readMarks.writeFile());
    machine->objects.detachReadMarks();
    machine->readMarks.clear();
  }
  dumpScreen();
  if (graphics) graphics->releaseAll();
  if (window) {
    if (development) window->setTitle("KATAZUKE - END");
    window->hide();
  }
}

void Runtime::State::storeWindowRecord() {
  if (window) {
    platform::WindowPosition position = window->position();
    windowRecord.winPosX = position.x;
    windowRecord.winPosY = position.y;
  }
  endRun(*registry, windowRecord, envInt(env::DELETEREGISTORYATEXIST) == 1);
}

void Runtime::State::dumpScreen() {
  if (options.dumpScreen.empty() || screenDumped || !graphics) return;
  screenDumped = true;
  screenDumpFailed = !graphics->dumpScreen(options.dumpScreen);
  if (screenDumpFailed)
    std::fprintf(stderr, "sorven: cannot write the screen to %s\n", options.dumpScreen.c_str());
}

Runtime::Runtime(RuntimeOptions options) : s_(std::make_unique<State>(std::move(options))) {}
Runtime::~Runtime() = default;

int Runtime::run() {
  if (s_->options.headless) setenv("SDL_AUDIODRIVER", "dummy", 1);
  s_->app = std::make_unique<platform::Application>(s_->options.headless);
  catchExitSignals();
  if (s_->options.maxMs) s_->realTime.start(*s_->options.maxMs);
  auto status = [this](int code) { return s_->screenDumpFailed && code == 0 ? 1 : code; };
  try {
    s_->startUp();
    s_->mainLoop();
  } catch (const vm::RuntimeExit& exit) {
    if (exit.runExitHandler) s_->shutdown(false);
    s_->dumpScreen();
    return status(exit.code & 0xFF);
  } catch (const std::bad_alloc&) {
    if (s_->boxes) s_->boxes->error("malloc", message("メモリ容量が不足しています。処理を中断します。"));
    return -1 & 0xFF;
  }
  s_->shutdown(true);
  return status(0);
}

}  // namespace sorven::shell
