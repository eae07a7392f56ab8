/*
 * Runs the runtime's end of the debugger link over a frame socket. The machine reports each line
 * to atLine, which either returns at once or announces a break and blocks in a dispatch loop until
 * a continue request raises the acknowledgement count. Requests are served by the same dispatcher
 * in the handshake, at a break and between passes, so breakpoints can change while the script
 * runs. Variable inquiries need an attached machine; without one they find nothing.
 */
#include "vm/desktop/debugger_session.h"

#include <algorithm>
#include <limits>

#include "common/format.h"
#include "common/hash.h"
#include "common/little_endian.h"
#include "vm/desktop/debugger_messages.h"
#include "vm/machine.h"

namespace sorven::vm {
namespace {

using platform::DebugFrame;

// Lays the record out as four little-endian 32-bit fields at offsets 0, 4, 8 and 12, independent
// of how Value is arranged in memory.
std::string recordBytes(const Value& record) {
  std::string bytes(16, '\0');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  storeLe32(p, record.id);
  storeLe32(p + 4, static_cast<uint32_t>(record.type));
  storeLe32(p + 8, static_cast<uint32_t>(record.scope));
  storeLe32(p + 12, record.word);
  return bytes;
}

// A reference the debugger can hand back, never an address: the scope (plus one) in the top
// byte and the record's place in its table or stack (plus one) below.
int32_t referenceTo(Scope scope, size_t index) {
  // Adding one to both parts keeps 0 free to mean "not found". Scope value 1 with index 4 gives 2
  // << 24 | 5 = 0x02000005. The index part holds 24 bits; higher bits are masked off so they
  // cannot spill into the scope byte.
  return static_cast<int32_t>((static_cast<uint32_t>(scope) + 1) << 24 | (static_cast<uint32_t>(index + 1) & 0xFFFFFF));
}

}  // namespace

DebuggerSession::DebuggerSession(std::unique_ptr<platform::DebugSocket> socket, DebuggerSessionSetup setup)
    : socket_(std::move(socket)), setup_(std::move(setup)) {}

DebuggerSession::~DebuggerSession() { disconnect(); }

void DebuggerSession::send(uint32_t message, uint32_t wParam, int32_t lParam, std::string data) {
  if (socket_) socket_->send(DebugFrame::of(message, wParam, lParam, std::move(data)));
}

void DebuggerSession::connect() {
  send(debugger::kConnected, setup_.windowId);
  // Cleared before the handshake wait, since breakpoints the debugger sends during that wait must
  // survive it.
  breakpoints_.clear();
  send(debugger::kHandshake);
  acknowledgements_ = 0;
  waitForAcknowledgement(setup_.idleRoundsBeforeAsking);
  // Set after the wait so that the first line reported by any thread stops, whatever step requests
  // came in meanwhile.
  step_ = Step::Into;
  stepThread_ = -1;
}

void DebuggerSession::disconnect() {
  // The destructor calls this again after an explicit disconnect; the flag keeps the exit message
  // from being sent twice.
  if (disconnected_) return;
  disconnected_ = true;
  send(debugger::kExited);
  if (socket_) socket_->close();
}

void DebuggerSession::atLine(const LinePosition& position) {
  if (!connected() || !shouldBreak(position)) return;
  stopAt(position);
}

// A pending step is tested first, then the breakpoints, so a breakpoint still stops a thread that
// the step does not concern or a call being stepped over. After a break at depth 3, Over stops at
// depth 3 or less, and Out only at 2 or less.
bool DebuggerSession::shouldBreak(const LinePosition& at) const {
  if (step_ != Step::None && (stepThread_ == -1 || stepThread_ == at.threadId)) {
    if (step_ == Step::Into) return true;
    if (step_ == Step::Over && at.depth <= stepDepth_) return true;
    if (step_ == Step::Out && at.depth < stepDepth_) return true;
  }
  if (breakpoints_.empty()) return false;
  Breakpoint here{crc32(at.objectName), at.line};
  return std::find(breakpoints_.begin(), breakpoints_.end(), here) != breakpoints_.end();
}

void DebuggerSession::stopAt(const LinePosition& at) {
  std::string data(debugger::kBreakDataSize, '\0');
  // At most 63 bytes are copied into the zeroed block, so the 64-byte name field keeps its
  // terminator; a longer name is cut. The line number follows the unused bytes, at offset 68.
  at.objectName.copy(data.data(), std::min(at.objectName.size(), debugger::kBreakNameSize - 1));
  storeLe32(reinterpret_cast<uint8_t*>(data.data()) + 68, static_cast<uint32_t>(at.line));
  send(debugger::kCopyData, setup_.windowId, debugger::kBreakData, std::move(data));
  acknowledgements_ = 0;
  // The finished step is dropped before waiting; the continue request that ends the wait chooses
  // the next one.
  step_ = Step::None;
  stopThread_ = at.threadId;
  stopDepth_ = at.depth;
  waiting_ = true;
  // A limit of 0 never asks the player: a break may last as long as the debugger likes, and ends
  // early only when the link closes.
  waitForAcknowledgement(0);
  waiting_ = false;
}

void DebuggerSession::waitForAcknowledgement(int idleLimit) {
  int idleRounds = 0;
  while (acknowledgements_ == 0 && connected()) {
    if (setup_.pumpWindow) setup_.pumpWindow();
    // A handled frame skips the idle count but does not reset it. Only empty 1 ms rounds count, so
    // the default limit of 10000 asks after about ten seconds, and again after as many more.
    if (dispatchOne(1)) continue;
    if (idleLimit <= 0 || ++idleRounds < idleLimit) continue;
    idleRounds = 0;
    if (!setup_.boxes->askYesNo(setup_.caption, message("デバッガが応答していません。もう１０秒待ちますか？"),
                                platform::BoxIcon::Error))
      throw RuntimeExit{1, true};
  }
}

void DebuggerSession::dispatchPending() {
  while (connected() && dispatchOne(0)) {
  }
}

bool DebuggerSession::dispatchOne(int timeoutMs) {
  std::optional<DebugFrame> frame = socket_->receive(timeoutMs);
  if (!frame) return false;
  if (frame->kind != DebugFrame::Kind::Message) return true;  // the debugger answers nothing here
  int32_t result = handle(*frame);
  // The result goes out before the quit callback runs, because that callback does not return and
  // the debugger would get no answer.
  socket_->send(DebugFrame::resultOf(frame->message, result));
  if (frame->message == debugger::kQuit && setup_.quit) setup_.quit();
  return true;
}

int32_t DebuggerSession::handle(const DebugFrame& frame) {
  Breakpoint breakpoint{frame.wParam, frame.lParam};
  switch (frame.message) {
    case debugger::kAcknowledge: ++acknowledgements_; return 0;
    case debugger::kAddBreakpoint: return addBreakpoint(breakpoint);
    case debugger::kClearBreakpoints: breakpoints_.clear(); return 0;
    case debugger::kRemoveBreakpoint: return removeBreakpoint(breakpoint);
    case debugger::kStepIntoAnyThread:
      step_ = Step::Into;
      stepThread_ = -1;
      return 0;
    case debugger::kContinueOver: continueWith(Step::Over); return 0;
    case debugger::kContinueInto: continueWith(Step::Into); return 0;
    case debugger::kContinueOut: continueWith(Step::Out); return 0;
    case debugger::kContinue: continueWith(Step::None); return 0;
    case debugger::kSendVariable:
      return sendRecord(machine_ ? machine_->findVariableByName(frame.wParam) : nullptr);
    case debugger::kSendLocal: return sendRecord(local(frame.wParam));
    case debugger::kSendString: {
      // Without a machine the text is empty and the debugger receives just the terminating zero
      // byte.
      std::string text(machine_ ? machine_->heap().text(frame.wParam) : std::string_view());
      send(debugger::kCopyData, setup_.windowId, debugger::kStringData, text + '\0');
      return 0;
    }
    case debugger::kLocalReference: {
      const Value* record = local(frame.wParam);
      if (!record) return 0;
      return referenceTo(Scope::Local, static_cast<size_t>(record - machine_->current()->stack.data()));
    }
    case debugger::kVariableReference: {
      if (!machine_) return 0;
      VariableTable* tables[] = {&machine_->persistent(), &machine_->globals(),
                                 machine_->current() ? &machine_->current()->variables : nullptr};
      // Persistent variables are searched first, then globals, then those of the current thread,
      // if there is one; the first matching identifier wins.
      for (int scope = 0; scope < 3; ++scope) {
        if (!tables[scope]) continue;
        const std::vector<Value>& records = tables[scope]->records();
        for (size_t i = 0; i < records.size(); ++i)
          if (records[i].id == frame.wParam) return referenceTo(static_cast<Scope>(scope), i);
      }
      return 0;
    }
    default: return 0;  // the quit is carried out once its result is sent
  }
}

// Returns 0 when the breakpoint was added, and 1 for a duplicate or when 64 are already set.
int32_t DebuggerSession::addBreakpoint(Breakpoint breakpoint) {
  if (std::find(breakpoints_.begin(), breakpoints_.end(), breakpoint) != breakpoints_.end()) return 1;
  if (breakpoints_.size() >= static_cast<size_t>(debugger::kMaxBreakpoints)) {
    setup_.boxes->error(setup_.caption, message("BreakPointが多すぎます。"));
    return 1;
  }
  breakpoints_.push_back(breakpoint);
  return 0;
}

int32_t DebuggerSession::removeBreakpoint(Breakpoint breakpoint) {
  auto found = std::find(breakpoints_.begin(), breakpoints_.end(), breakpoint);
  if (found == breakpoints_.end()) return 1;
  breakpoints_.erase(found);
  return 0;
}

// Only a runtime standing at a break takes a continue; a step remembers the thread and depth of
// the break.
void DebuggerSession::continueWith(Step step) {
  // Outside a break, the handshake included, a continue changes nothing and does not count as an
  // acknowledgement.
  if (!waiting_) return;
  ++acknowledgements_;
  step_ = step;
  stepThread_ = stopThread_;
  stepDepth_ = stopDepth_;
}

const Value* DebuggerSession::local(uint32_t slot) {
  // The slot travels unsigned but is signed: 0xFFFFFFFF means -1. The range check comes before the
  // narrowing, which would otherwise turn 65536 into slot 0.
  auto index = static_cast<int32_t>(slot);
  if (!machine_ || !machine_->current() || index < std::numeric_limits<int16_t>::min() ||
      index > std::numeric_limits<int16_t>::max())
    return nullptr;
  return machine_->findVariable(Scope::Local, 0, nullptr, static_cast<int16_t>(index));
}

int32_t DebuggerSession::sendRecord(const Value* record) {
  if (!record) return -1;
  // The record leaves as a frame of its own, ahead of the request's result, which the dispatcher
  // sends afterwards.
  send(debugger::kCopyData, setup_.windowId, debugger::kVariableData, recordBytes(*record));
  return 0;
}

}  // namespace sorven::vm
