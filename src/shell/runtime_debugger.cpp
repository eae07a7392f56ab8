#include "shell/runtime_debugger.h"

#include <unistd.h>

#include "platform/application.h"

namespace sorven::shell {
namespace {

vm::DebuggerSessionSetup sessionSetup(const RuntimeServices& services, RunEnd& end) {
  vm::DebuggerSessionSetup setup;
  setup.boxes = &services.boxes;
  setup.caption = services.title;
  // The runtime has no window handle to give: its process id names it instead.
  setup.windowId = static_cast<uint32_t>(::getpid());
  setup.quit = [&end] { end.endNormally(); };
  setup.pumpWindow = platform::processPendingEvents;
  return setup;
}

}  // namespace

RuntimeDebugger::RuntimeDebugger(std::unique_ptr<platform::DebugSocket> socket, const RuntimeServices& services,
                                 RunEnd& end)
    : session_(std::move(socket), sessionSetup(services, end)) {}

}  // namespace sorven::shell
