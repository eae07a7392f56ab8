/*
 * Connects the script machine to the services around it: files, registry, clocks, input, dialogs
 * and the error report. The constructor builds the helpers and sets hooks in the longer-lived
 * report, and the destructor takes them out again. Registration hands the machine's built-ins
 * their links, a start-up reset loads the read marks and shutdown writes them back. The
 * development aids (source editor, watch text, debug dialog, dropped sources) take their settings
 * from the registry and act for the thread that is current.
 */
#include "shell/runtime_machine.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/sjis.h"
#include "common/whole_file.h"
#include "common/format.h"
#include "platform/about_dialog.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/clock.h"
#include "platform/input_dialogs.h"
#include "platform/process.h"
#include "shell/config_file.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"
#include "shell/script_clock.h"
#include "storage/file_access.h"
#include "storage/startup.h"
#include "vm/desktop/error_report.h"
#include "vm/events.h"
#include "vm/threads.h"
#include "vm/variable_watch.h"
#include "vm/variable_builtins.h"

namespace sorven::shell {
namespace {

// Relative to the user data folder; the start-up reset reads it and shutdown writes it.
constexpr const char* kReadMarkFile = "savedata\\sorven_readmark.svd";

int32_t envInt(const Environment& env, const EnvIntKey& key) { return env.getInt(key.name, key.defaultValue); }

}  // namespace

// The script clock as the waits see it; rate changes are taken at the current real time.
class RuntimeMachine::Time final : public vm::ScriptTime {
 public:
  Time(ScriptClock& script, platform::Clock& real) : script_(script), real_(real) {}
  int32_t now() const override { return script_.now(); }
  int32_t unheld() const override { return script_.unheld(); }
  void setHold(bool hold) override { script_.setHold(hold); }
  void setRate(double rate) override { script_.setRate(rate, real_.nowMs()); }
  void addOffset(int32_t delta) override { script_.addOffset(delta); }

 private:
  ScriptClock& script_;
  platform::Clock& real_;
};

// Only the value 1 of LOADSAVEDISABLE stops the read marks from being written, so 2 still keeps
// them, whereas any non-zero NOUPDATEONWAIT0 counts as on.
RuntimeMachine::RuntimeMachine(const RuntimeServices& services, MachineSetup setup, input::InputState& input)
    : services_(services),
      noUpdateOnWait0_(envInt(services_.env, env::NOUPDATEONWAIT0) != 0),
      readMarksKept_(envInt(services_.env, env::LOADSAVEDISABLE) != 1),
      restart_(std::move(setup.restart)),
      machine_(services_.report, {text_, setup.debugger}),
      source_(services_.files),
      loader_(machine_, source_,
              [&boxes = services_.boxes, title = services_.title](const std::string& text) {
                return boxes.retryableError(title, text);
              }),
      compiler_(std::move(setup.compiler)),
      input_(input),
      time_(std::make_unique<Time>(services_.scriptClock, services_.clock)),
      debugLog_(std::make_unique<vm::DebugLog>(services_.files.userDataPath("debugout.log"),
                                               services_.files.developmentMode())),
      clipboard_(services_.headless ? std::make_unique<platform::MemoryClipboard>() : platform::makeQtClipboard()),
      dialogs_(services_.headless ? platform::makeHeadlessInputDialogs() : platform::makeQtInputDialogs()) {
  // From here on the report can reach the machine, so the destructor has to detach it.
  services_.report.attach(&machine_);
  showWatch_ = std::move(setup.showWatch);
  showTitle_ = std::move(setup.showTitle);
  editorFromEnvironment_ = setup.editorFromEnvironment;
  watchList_ = services_.registry.getString(reg::WatchList.name, sjis::fromUtf8(reg::WatchList.utf8Default));
  // The drops get a copy of the compiler list. This has to come before the next step, which moves
  // the list into the loader.
  drops_ = makeDroppedSources(std::move(setup.acceptDrops), setup.installedCompilers);
  if (compiler_) loader_.setCompiler(compiler_.get(), std::move(setup.installedCompilers));
  vm::ErrorReportHooks& hooks = services_.report.hooks();
  hooks.debugLog = [this](const std::string& text) { debugLog_->write(text); };
  hooks.playModesOff = [this] { input_.modes().clear(); };
  sourceEditor_ = makeSourceEditor(setup.editorFromEnvironment);
  // The hook looks up sourceEditor_ when it fires, so the editor can be replaced later without
  // setting the hook again.
  if (services_.registry.getInt(reg::AutoOpenErrorLine.name, reg::AutoOpenErrorLine.defaultValue) == 1)
    hooks.openInEditor = [this] { openCurrentSourceLine(); };
  // This draws one number from the same random source the scripts use, so moving the call changes
  // which numbers they get.
  machine_.threadIds().start(static_cast<uint32_t>(services_.random.next()));
}

// The layout is supplied from outside, and target stays null until then. Throwing here stops a
// text instruction that runs too early from using a null pointer.
vm::TextOutput& RuntimeMachine::TextRelay::layout() const {
  if (!target) throw std::logic_error("the text instructions ran without a message layout");
  return *target;
}

RuntimeMachine::~RuntimeMachine() {
  // The report outlives the machine and must not reach back into it.
  services_.report.attach(nullptr);
  // Each of these hooks captures this object. A further hook set by this class needs its own line
  // here, or an error reported later would call into a destroyed machine.
  services_.report.hooks().debugLog = nullptr;
  services_.report.hooks().playModesOff = nullptr;
  services_.report.hooks().openInEditor = nullptr;
}

// Builds a new editor from the current settings. It runs in the constructor and again after the
// debug dialog has stored its changes.
std::unique_ptr<vm::SourceEditor> RuntimeMachine::makeSourceEditor(bool fromEnvironment) {
  storage::FileAccess& files = services_.files;
  vm::EditorDefaults defaults;
  auto variable = [](const char* name) {
    // getenv gives null for an unset variable, which must not reach the string constructor, so it
    // becomes an empty string.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
  };
  // The comma keeps both assignments under the one condition.
  if (fromEnvironment) defaults.visual = variable("VISUAL"), defaults.editor = variable("EDITOR");
  if (std::optional<std::string> line = storage::fastReadEditorCommand(files.workingFolder()))
    defaults.fastReadLine = sjis::toUtf8(*line);
  std::string setting = sjis::toUtf8(services_.registry.getString(reg::Editor.name, reg::Editor.utf8Default));
  vm::SourceEditorSetup setup;
  setup.development = files.developmentMode();
  setup.command = vm::editorCommand(setting, setup.development, defaults);
  // Passes on whether the object was found inside an archive as well as its file, because the path
  // alone does not tell.
  setup.locate = [&files](const std::string& name) -> std::optional<vm::ObjectPlace> {
    std::optional<storage::Location> found = files.locateResource(name);
    if (!found) return std::nullopt;
    return vm::ObjectPlace{found->file, found->inArchive};
  };
  // The folder is captured as a copy, so each start uses the working folder as it was when the
  // editor was set up.
  setup.start = [folder = files.workingFolder().string()](const std::string& program,
                                                          const std::vector<std::string>& arguments) {
    if (platform::startProcess(program, arguments, folder)) return true;
    std::fprintf(stderr, "sorven: the editor %s could not be started\n", program.c_str());
    return false;
  };
  return std::make_unique<vm::SourceEditor>(std::move(setup));
}

// Dialogs given here are used in place of those showDebugAbout would otherwise create on its first
// use.
void RuntimeMachine::useAboutDialogs(std::unique_ptr<platform::AboutDialogs> dialogs) {
  aboutDialogs_ = std::move(dialogs);
}

// The result is false only outside development mode. A cancelled dialog still returns true,
// because it was shown.
bool RuntimeMachine::showDebugAbout() {
  if (!services_.files.developmentMode()) return false;
  if (auto trace = callTrace(); !trace.empty() && showTitle_)
    showTitle_(format("%s(%d)", vm::objectBaseName(trace.front().objectName).c_str(), trace.front().line));
  Registry& registry = services_.registry;
  auto flag = [&registry](const RegIntKey& key) { return registry.getInt(key.name, key.defaultValue) != 0; };
  platform::DebugSwitches now;
  now.reportNoVoice = flag(reg::ReprotNoVoice);
  now.logNoVoice = flag(reg::LogNoVoice);
  now.reportNoPic = flag(reg::ReprotNoPic);
  now.logNoPic = flag(reg::LogNoPic);
  now.fastVoicePlay = flag(reg::FastVoicePlay);
  now.autoOpenErrorLine = flag(reg::AutoOpenErrorLine);
  now.watchList = watchList_;
  now.editor = sjis::fromUtf8(sourceEditor_->command());  // "none" replaced by the default
  auto text = [&env = services_.env](const EnvTextKey& key) { return env.getString(key.name, sjis::fromUtf8(key.utf8Default)); };
  platform::AboutText about{text(env::APPNAME), text(env::VERSION), text(env::COPYRIGHT), text(env::URL)};
  if (!aboutDialogs_)
    aboutDialogs_ = services_.headless ? platform::makeHeadlessAboutDialogs() : platform::makeQtAboutDialogs();
  std::optional<platform::DebugSwitches> changed =
      aboutDialogs_->showDebugAbout(services_.title, about, now, [](const std::string& url) {
        platform::openWebAddress(sjis::toUtf8(url));
      });
  // An empty result means the dialog was cancelled, and no setting is touched.
  if (!changed) return true;
  // Every switch at once, each to its registry value.
  registry.setInt(reg::ReprotNoVoice.name, changed->reportNoVoice);
  registry.setInt(reg::LogNoVoice.name, changed->logNoVoice);
  registry.setInt(reg::ReprotNoPic.name, changed->reportNoPic);
  registry.setInt(reg::LogNoPic.name, changed->logNoPic);
  registry.setInt(reg::FastVoicePlay.name, changed->fastVoicePlay);
  registry.setInt(reg::AutoOpenErrorLine.name, changed->autoOpenErrorLine);
  registry.setString(reg::WatchList.name, changed->watchList);
  registry.setString(reg::Editor.name, changed->editor);
  watchList_ = changed->watchList;
  // Forgetting the last text makes composeFrame send the new one, unless that is empty.
  watchShown_.clear();
  // Must follow the registry writes above, because makeSourceEditor reads the editor command back
  // from there.
  sourceEditor_ = makeSourceEditor(editorFromEnvironment_);
  vm::ErrorReportHooks& hooks = services_.report.hooks();
  if (changed->autoOpenErrorLine) hooks.openInEditor = [this] { openCurrentSourceLine(); };
  else hooks.openInEditor = nullptr;
  return true;
}

void RuntimeMachine::composeFrame() {
  if (!showWatch_ || watchList_.empty()) return;
  uint32_t now = services_.clock.nowMs();
  // After a build at 500 ms, a call at 509 returns and one at 510 builds again. Zero stands for
  // "not built yet" and lets the first call through.
  if (now - watchBuiltAt_ < 10 && watchBuiltAt_ != 0) return;
  watchBuiltAt_ = now;
  std::string text = vm::watchText(machine_, watchList_);
  // The display is called only when the text differs from the last one sent.
  if (text == watchShown_) return;
  watchShown_ = text;
  showWatch_(text);
}

// The compiler beside the dropped source first, then the installed ones, as the object loader
// looks for them.
std::unique_ptr<vm::DroppedSources> RuntimeMachine::makeDroppedSources(std::function<void(bool)> acceptDrops,
                                                                        std::vector<std::string> installedCompilers) {
  vm::DroppedSourcesSetup setup;
  // Outside development mode the callback stays empty, so the drops have no means of switching
  // acceptance on.
  if (services_.files.developmentMode()) setup.acceptDrops = std::move(acceptDrops);
  setup.startCompiler = [installed = std::move(installedCompilers)](const std::filesystem::path& source) {
    // For work/a.txt the first candidate is work/SorvenCompile, started in the folder work with
    // /swork/a.txt as its last argument.
    std::vector<std::string> candidates{(source.parent_path() / "SorvenCompile").string()};
    candidates.insert(candidates.end(), installed.begin(), installed.end());
    std::vector<std::string> arguments{"/f", "/t", "/d", "/txt", "/s" + source.string()};
    // A candidate that does not start gives null and the next one is tried. The first to start
    // wins, and null goes back when none does.
    for (const std::string& candidate : candidates)
      if (auto running = platform::startWatchedProcess(candidate, arguments, source.parent_path().string()))
        return running;
    return std::unique_ptr<platform::RunningProcess>();
  };
  setup.restart = [this] { vm::askAllToEnd(machine_); };
  return std::make_unique<vm::DroppedSources>(std::move(setup));
}

// Without a shown object this falls back to the line the current thread is running.
bool RuntimeMachine::openShownSourceLine() {
  if (shownObject_.empty()) return openCurrentSourceLine();
  return sourceEditor_->open(shownObject_, shownLine_);
}

void RuntimeMachine::copyScriptTrace() {
  // The trace text comes from a callback that has to be set before anything is copied.
  if (!scriptTrace_) throw std::logic_error("the script trace was copied without a message console");
  clipboard_->setText(scriptTrace_() + "\r\n\r\n");
}

// True means the key was taken as a development key, not that its action worked: F11 returns true
// even when no source could be opened.
bool RuntimeMachine::developmentKey(int virtualKey) {
  constexpr int kLetterC = 'C', kF11 = 0x7A;
  if (!services_.files.developmentMode()) return false;
  if (virtualKey == kLetterC) copyScriptTrace();
  else if (virtualKey == kF11) openShownSourceLine();
  else return false;
  return true;
}

bool RuntimeMachine::openCurrentSourceLine() {
  vm::Thread* thread = machine_.current();
  if (!thread) return false;
  const vm::Frame* chosen = nullptr;
  vm::ScriptObject* object = nullptr;
  // Walks from the innermost frame outwards and prefers the first object with read marks. If frame
  // 2 has no object, frame 1 has one without marks and frame 0 has one with marks, frame 0 is
  // chosen. If none has marks, the innermost frame with an object stays chosen.
  for (int d = thread->depth; d >= 0 && !(object && object->readMarks); --d) {
    vm::ScriptObject* here = machine_.objects().objectOfAddress(thread->frames[d].position);
    if (!here) continue;
    if (!object || here->readMarks) chosen = &thread->frames[d], object = here;
  }
  // chosen is set together with object, so it is valid whenever object is not null.
  return object && sourceEditor_->open(object->name, chosen->line);
}

// Starts from the desktop defaults and replaces what the runtime provides itself. The result holds
// pointers to members and lambdas that capture this object, so it must not be used after this
// object is gone.
vm::MachineServices RuntimeMachine::machineServices() {
  vm::MachineServices s = vm::desktopMachineServices();
  s.developmentMode = services_.files.developmentMode();
  s.boxes = &services_.boxes;
  s.clipboard = clipboard_.get();
  s.dialogs = dialogs_.get();
  s.errors = &services_.report;
  s.debugLog = debugLog_.get();
  s.windowTitle = [title = services_.title] { return title; };
  s.callTrace = [this] { return callTrace(); };
  s.playModesOff = [this] { input_.modes().clear(); };
  s.readResource = [&files = services_.files](const std::string& name) -> std::optional<std::string> {
    // A missing resource gives no value, whereas an empty one gives an empty string, so scripts'
    // built-ins can tell them apart. The bytes are copied unconverted, zero bytes included.
    std::optional<std::vector<uint8_t>> bytes = files.readResource(name);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
  };
  s.random = [&random = services_.random] { return random.next(); };
  // A headless run never starts the desktop's browser: the address goes to standard error.
  if (services_.headless)
    s.openUrl = [](const std::string& url) {
      std::fprintf(stderr, "[open_url] %s\n", url.c_str());
      return true;
    };
  s.readRegistry = [&registry = services_.registry](const std::string& name) { return registry.find(name); };
  s.writeRegistry = [&registry = services_.registry](const std::string& name, const std::string& value) {
    registry.setString(name, value);
  };
  return s;
}

// The thread, wait and variable tables go straight into the machine they work on.
void RuntimeMachine::registerBuiltins(vm::BuiltinRegistry& registry) {
  vm::registerThreadBuiltins(machine_, loader_, restart_);
  // The wait built-ins get addresses of members, which therefore have to stay in place while the
  // machine runs.
  vm::registerWaitBuiltins(machine_, {time_.get(), &input_, &frames_, noUpdateOnWait0_});
  builtins_ = std::make_unique<vm::MachineBuiltins>(machineServices());
  builtins_->registerIn(registry);
  drops_->registerIn(registry);
  vm::registerVariableBuiltins(machine_);
}

void RuntimeMachine::afterGlobalInit() {
  // The marking comes before system mode ends and covers the events that exist now; events added
  // afterwards are not touched by it.
  machine_.events().markAllSystem();
  machine_.events().setSystemMode(false);
}

void RuntimeMachine::reset(const ResetRequest& request) {
  // Only the start-up reset reads the file. Later resets keep the marks gathered in memory, which
  // are not written before shutdown.
  if (request.kind == ResetKind::Startup) {
    // A missing file counts as empty data, so a first run needs no special case.
    machine_.readMarks().readFile(readWholeFile(services_.files.userDataPath(kReadMarkFile)).value_or(std::vector<uint8_t>{}));
    // Objects loaded earlier have to be tied to the marks just read, so this follows the reading.
    machine_.objects().reattachReadMarks(machine_.readMarks());
  }
  services_.scriptClock.reset();
  machine_.reset();
}

void RuntimeMachine::sendStartEvent(int32_t consoleOn, int32_t loaded) {
  // The arguments are pushed for the current thread, so the main thread has to be made current
  // first. If there is none, no event is sent.
  machine_.makeCurrent(machine_.mainThread());
  if (!machine_.current()) return;
  machine_.pushInt(loaded);
  machine_.pushString("");
  machine_.pushInt(consoleOn);
  // The 3 is the number of values pushed above and has to change with them. They go on in the
  // order loaded, empty text, console flag, which leaves the console flag on top.
  vm::sendEvent(machine_, vm::kStartEvent, 3, false);
}

void RuntimeMachine::shutdown(bool) {
  // With nothing gathered or keeping switched off, the file on disk is left untouched.
  if (machine_.readMarks().empty() || !readMarksKept_) return;
  std::filesystem::path marks = services_.files.userDataPath(kReadMarkFile);
  std::error_code ignored;
  std::filesystem::create_directories(marks.parent_path(), ignored);
  writeFileAtomically(marks, machine_.readMarks().writeFile());
  // The objects let go of the marks before these are cleared, so none is left tied to emptied
  // data.
  machine_.objects().detachReadMarks();
  machine_.readMarks().clear();
}

std::vector<vm::TraceFrame> RuntimeMachine::callTrace() {
  std::vector<vm::TraceFrame> trace;
  vm::Thread* thread = machine_.current();
  if (!thread) return trace;
  // Both ends count: a depth of 2 gives three entries, innermost first.
  for (int d = thread->depth; d >= 0; --d) {
    const vm::Frame& f = thread->frames[d];
    vm::ScriptObject* object = machine_.objects().objectOfAddress(f.position);
    // A frame whose address belongs to no object stays in the trace with an empty name, so the
    // number of entries still matches the call depth.
    trace.push_back({object ? object->name : std::string(), f.line});
  }
  return trace;
}

}  // namespace sorven::shell
