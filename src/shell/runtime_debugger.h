#pragma once
// The debugger link as the runtime owns it, when `/DEBUG:` named a socket from the process that
// started the runtime: connected once the window exists, its requests answered in each pass's
// message pump, and the exit message sent at shutdown.

#include <memory>

#include "shell/runtime_services.h"
#include "shell/subsystem.h"
#include "vm/desktop/debugger_session.h"

namespace sorven::shell {

class RuntimeDebugger final : public Subsystem {
 public:
  RuntimeDebugger(std::unique_ptr<platform::DebugSocket> socket, const RuntimeServices& services, RunEnd& end);

  vm::DebuggerSession& session() { return session_; }

  void registerBuiltins(vm::BuiltinRegistry&) override {}  // the link offers scripts nothing
  void reset(const ResetRequest&) override {}              // breakpoints and steps survive resets
  void pollInput() override { session_.dispatchPending(); }
  void shutdown(bool) override { session_.disconnect(); }

 private:
  vm::DebuggerSession session_;
};

}  // namespace sorven::shell
