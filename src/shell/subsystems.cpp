#include "shell/subsystems.h"

#include "shell/config_file.h"
#include "shell/config_keys.h"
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
  return w;
}

GraphicsSetup graphicsSetup(const RuntimeServices& s, const SubsystemSetup& setup) {
  GraphicsSetup g;
  g.width = envInt(s.env, env::CLIENT_WIDTH);
  g.height = envInt(s.env, env::CLIENT_HEIGHT);
  g.distributionMode = !s.files.developmentMode();
  g.cacheCapacity = setup.pictureCacheCapacity;
  g.caption = s.title;
  g.quit = [] { throw vm::RuntimeExit{-1, true}; };
  g.dumpScreen = setup.dumpScreen;
  return g;
}

}  // namespace

Subsystems::Subsystems(const RuntimeServices& s, SubsystemSetup setup, RunEnd& end) {
  window_ = &add<RuntimeWindow>(setup.makeWindow, windowSetup(s, setup), end);
  graphics_ = &add<RuntimeGraphics>(s.files, s.boxes, s.report, s.random, *window_, graphicsSetup(s, setup));
  add<RuntimeStorage>(s.files, s.report, *graphics_);
  setup.machine.restart.systemEnd = [&end] { end.endNormally(); };
  if (setup.debugger) {
    debugger_ = &add<RuntimeDebugger>(std::move(setup.debugger), s, end);
    setup.machine.debugger = &debugger_->session();
  }
  machine_ = &add<RuntimeMachine>(s, std::move(setup.machine));
  if (debugger_) debugger_->session().attach(machine_->vm());
}

// Last built goes first, while what it was built on still exists.
Subsystems::~Subsystems() {
  while (!order_.empty()) order_.pop_back();
}

void Subsystems::registerBuiltins() {
  vm::Machine& registry = machine_->vm();
  walk([&](Subsystem& s) { s.registerBuiltins(registry); });
}

void Subsystems::afterGlobalInit() {
  walk([](Subsystem& s) { s.afterGlobalInit(); });
}

void Subsystems::reset(const ResetRequest& request) {
  walk([&request](Subsystem& s) { s.reset(request); });
}

int Subsystems::runThreadSlices() { return vm::runThreadSlices(machine_->vm()); }
void Subsystems::finishEndingThreads() { machine_->vm().handleEndingThreads(); }
void Subsystems::composeFrame() { walk([](Subsystem& s) { s.composeFrame(); }); }
void Subsystems::presentFrame() { walk([](Subsystem& s) { s.presentFrame(); }); }
void Subsystems::pollInput() { walk([](Subsystem& s) { s.pollInput(); }); }
void Subsystems::applyInput() { walk([](Subsystem& s) { s.applyInput(); }); }
void Subsystems::serviceMedia() { walk([](Subsystem& s) { s.serviceMedia(); }); }

void Subsystems::shutdown(bool normal) {
  if (shutDown_) return;
  shutDown_ = true;
  window_->beginCleanup();
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) (*it)->shutdown(normal);
}

}  // namespace sorven::shell
