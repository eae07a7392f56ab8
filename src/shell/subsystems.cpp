#include "shell/subsystems.h"

#include "shell/config_file.h"
#include "shell/config_keys.h"
#include "shell/config_settings.h"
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

// A character list setting, at most 255 bytes; unset, the line breaker's own.
std::string kinsokuList(const Environment& env, const EnvTextKey& key, std::string fallback) {
  std::string list = env.getString(key.name, "");
  if (list.empty()) return fallback;
  list.resize(std::min<size_t>(list.size(), 255));
  return list;
}

text::ConsoleSettings consoleSettings(const Environment& env, bool vertical) {
  text::ConsoleSettings c;
  c.vertical = vertical;
  c.kinsoku.type = envInt(env, env::KINSOKU_TYPE);
  c.kinsoku.spaceIndent = envInt(env, env::SPACEINDENT) == 1;
  c.kinsoku.indentOffset = envInt(env, env::INDENTOFFSET);
  c.kinsoku.lineStart = kinsokuList(env, env::GYOUTOUKINSOKU, text::defaultLineStartList());
  c.kinsoku.lineEnd = kinsokuList(env, env::GYOUMATUKINSOKU, text::defaultLineEndList());
  c.namePopup = envInt(env, env::NAMEPOPUP) == 1;
  c.overflowIsError = envInt(env, env::HAMIDEOUT) == 1;
  c.voiceSkipDefault = envInt(env, env::VOICESKIPDEF) != 0;
  return c;
}

TextSetup textSetup(const RuntimeServices& s) {
  Settings settings(s.env, s.registry);
  TextSetup t;
  t.render.clientWidth = std::max(envInt(s.env, env::CLIENT_WIDTH), 1);
  t.render.fontCacheSmart = t.fontCacheSmart = envInt(s.env, env::FONTCACHESMART) == 1;
  t.render.bold = settings.get(reg::FontBold) != 0;
  t.render.shadow = settings.get(reg::FontShadow) != 0;
  t.render.fuchidori = settings.get(reg::Fuchidori) != 0;
  t.savingDisabled = envInt(s.env, env::LOADSAVEDISABLE) != 0;
  t.vertical = envInt(s.env, env::TATEGAKI) != 0;
  t.antialias = settings.get(reg::FontAnti);
  t.development = s.files.developmentMode();
  t.console = consoleSettings(s.env, t.vertical);
  // Skip mode arrives with the input subsystem; until then text is always drawn at 4x.
  t.skipping = [] { return false; };
  return t;
}

}  // namespace

Subsystems::Subsystems(const RuntimeServices& s, SubsystemSetup setup, RunEnd& end) {
  window_ = &add<RuntimeWindow>(setup.makeWindow, windowSetup(s, setup), end);
  graphics_ = &add<RuntimeGraphics>(s.files, s.boxes, s.report, s.random, *window_, graphicsSetup(s, setup));
  add<RuntimeStorage>(s.files, s.report, *graphics_);
  setup.machine.restart.systemEnd = [&end] { end.endNormally(); };
  machine_ = &add<RuntimeMachine>(s, std::move(setup.machine));
  add<RuntimeText>(s.files, s.report, TextLinks{*window_, *graphics_, *machine_, s.scriptClock}, textSetup(s));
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
