#include "shell/runtime_machine.h"

#include <cstdio>

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/input_dialogs.h"
#include "shell/config_registry.h"
#include "shell/script_clock.h"
#include "storage/file_access.h"
#include "vm/error_report.h"
#include "vm/events.h"
#include "vm/loader.h"
#include "vm/machine.h"
#include "vm/threads.h"

namespace sorven::shell {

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

RuntimeMachine::RuntimeMachine(RuntimeMachineParts parts)
    : p_(std::move(parts)),
      time_(std::make_unique<Time>(*p_.scriptClock, *p_.clock)),
      debugLog_(std::make_unique<vm::DebugLog>(p_.files->userDataPath("debugout.log"), p_.files->developmentMode())),
      clipboard_(p_.headless ? std::make_unique<platform::MemoryClipboard>() : platform::makeQtClipboard()),
      dialogs_(p_.headless ? platform::makeHeadlessInputDialogs() : platform::makeQtInputDialogs()) {
  vm::ErrorReportHooks& hooks = p_.report->hooks();
  hooks.debugLog = [this](const std::string& text) { debugLog_->write(text); };
  hooks.playModesOff = [this] { input_.skipMode = input_.autoMode = false; };
  p_.machine->skipModeOn = [this] { return input_.skipMode; };
  p_.machine->threadIds.start(static_cast<uint32_t>(p_.random->next()));
}

RuntimeMachine::~RuntimeMachine() = default;

vm::MachineServices RuntimeMachine::machineServices() {
  vm::MachineServices s = vm::desktopMachineServices();
  s.developmentMode = p_.files->developmentMode();
  s.boxes = p_.boxes;
  s.clipboard = clipboard_.get();
  s.dialogs = dialogs_.get();
  s.errors = p_.report;
  s.debugLog = debugLog_.get();
  s.windowTitle = [title = p_.title] { return title; };
  s.callTrace = [this] { return callTrace(); };
  s.playModesOff = [this] { input_.skipMode = input_.autoMode = false; };
  s.readResource = [files = p_.files](const std::string& name) -> std::optional<std::string> {
    std::optional<std::vector<uint8_t>> bytes = files->readResource(name);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
  };
  s.random = [random = p_.random] { return random->next(); };
  // A headless run never starts the desktop's browser: the address goes to standard error.
  if (p_.headless)
    s.openUrl = [](const std::string& url) {
      std::fprintf(stderr, "[open_url] %s\n", url.c_str());
      return true;
    };
  s.readRegistry = [registry = p_.registry](const std::string& name) { return registry->find(name); };
  s.writeRegistry = [registry = p_.registry](const std::string& name, const std::string& value) {
    registry->setString(name, value);
  };
  return s;
}

void RuntimeMachine::registerBuiltins() {
  vm::Machine& m = *p_.machine;
  vm::registerThreadBuiltins(m, *p_.loader, p_.restart);
  vm::registerWaitBuiltins(m, {time_.get(), &input_, &frames_, p_.noUpdateOnWait0});
  builtins_ = std::make_unique<vm::MachineBuiltins>(machineServices());
  builtins_->registerIn(m);
}

void RuntimeMachine::beginGlobalInit() { p_.machine->events.setSystemMode(true); }

void RuntimeMachine::endGlobalInit() {
  p_.machine->events.markAllSystem();
  p_.machine->events.setSystemMode(false);
}

void RuntimeMachine::sendStartEvent(int32_t consoleOn, int32_t loaded) {
  vm::Machine& m = *p_.machine;
  m.makeCurrent(m.mainThread());
  if (!m.current()) return;
  m.pushInt(loaded);
  m.pushString("");
  m.pushInt(consoleOn);
  vm::sendEvent(m, vm::kStartEvent, 3, false);
}

void RuntimeMachine::applyInput() {
  vm::ClickInput clicks;
  clicks.decide = input_.trigger(vm::PlayInput::kDecide);
  clicks.cancel = input_.trigger(vm::PlayInput::kCancel);
  clicks.middle = input_.trigger(vm::PlayInput::kMiddle);
  clicks.skipMode = input_.skipMode;
  vm::applyClickInput(*p_.machine, clicks);
}

std::vector<vm::TraceFrame> RuntimeMachine::callTrace() const {
  std::vector<vm::TraceFrame> trace;
  vm::Machine& m = *p_.machine;
  vm::Thread* thread = m.current();
  if (!thread) return trace;
  for (int d = thread->depth; d >= 0; --d) {
    const vm::Frame& f = thread->frames[d];
    vm::ScriptObject* object = m.objects.objectOfAddress(f.position);
    trace.push_back({object ? object->name : std::string(), f.line});
  }
  return trace;
}

}  // namespace sorven::shell
