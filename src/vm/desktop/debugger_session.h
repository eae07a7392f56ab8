#pragma once
// The debugger link on the runtime's side: breakpoints, the three kinds of step with their
// depth rules, variable inquiries, and the waits at the handshake and at a break, during which
// the debugger's requests are answered and the window keeps its events.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_socket.h"
#include "platform/message_box.h"
#include "vm/machine_links.h"
#include "vm/value.h"

namespace sorven::vm {

class Machine;

struct DebuggerSessionSetup {
  platform::MessageBoxes* boxes = nullptr;
  std::string caption;             // the window title, for the boxes
  uint32_t windowId = 0;           // what the messages name as the runtime's window
  std::function<void()> quit;      // the debugger's quit: the normal shutdown, does not return
  std::function<void()> pumpWindow;  // the window's own events while the link waits
  int idleRoundsBeforeAsking = 10000;  // 1 ms each, at the handshake
};

class DebuggerSession final : public DebuggerLink {
 public:
  DebuggerSession(std::unique_ptr<platform::DebugSocket> socket, DebuggerSessionSetup setup);
  ~DebuggerSession() override;

  // The machine whose threads and variables the debugger inspects; before any line runs.
  void attach(Machine& machine) { machine_ = &machine; }
  // Announces the runtime, waits for the handshake and steps into the first line. Ends the
  // runtime (status 1) when the player stops waiting for a silent debugger.
  void connect();
  // The break check of every line.
  void atLine(const LinePosition& position) override;
  // What the debugger sent meanwhile, without waiting: the frame loop's message pump.
  void dispatchPending();
  // The exit message, once; the link is closed afterwards.
  void disconnect();

  bool connected() const { return socket_ && socket_->open(); }
  bool waiting() const { return waiting_; }

 private:
  struct Breakpoint {
    uint32_t objectHash;
    int32_t line;
    bool operator==(const Breakpoint&) const = default;
  };
  enum class Step { None, Into, Over, Out };

  bool shouldBreak(const LinePosition& position) const;
  void stopAt(const LinePosition& position);
  // Dispatches until an acknowledgement arrives or the link closes; `idleLimit` > 0 asks the
  // player after that many idle rounds whether to wait on.
  void waitForAcknowledgement(int idleLimit);
  // Handles one frame if one arrives within `timeoutMs`; false when none did.
  bool dispatchOne(int timeoutMs);
  int32_t handle(const platform::DebugFrame& frame);
  int32_t addBreakpoint(Breakpoint breakpoint);
  int32_t removeBreakpoint(Breakpoint breakpoint);
  void continueWith(Step step);
  int32_t sendRecord(const Value* record);
  const Value* local(uint32_t slot);
  void send(uint32_t message, uint32_t wParam = 0, int32_t lParam = 0, std::string data = {});

  std::unique_ptr<platform::DebugSocket> socket_;
  DebuggerSessionSetup setup_;
  Machine* machine_ = nullptr;
  std::vector<Breakpoint> breakpoints_;
  int acknowledgements_ = 0;
  bool waiting_ = false;
  Step step_ = Step::None;
  int32_t stepDepth_ = 0;
  int32_t stepThread_ = -1;  // -1: any thread
  int32_t stopThread_ = 0, stopDepth_ = 0;  // where the current break stands
  bool disconnected_ = false;
};

}  // namespace sorven::vm
