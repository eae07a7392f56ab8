// The runtime's side of the debugger link over a real socket pair: the break check with its
// step depth rules, breakpoints, the handshake, and the socket's refusals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <thread>

#include "common/format.h"
#include "common/hash.h"
#include "common/little_endian.h"
#include "support/scripted_boxes.h"
#include "vm/desktop/debugger_messages.h"
#include "vm/desktop/debugger_session.h"
#include "vm/machine.h"

namespace sorven::vm {
namespace {

namespace msg = debugger;
using platform::DebugFrame;
using platform::DebugSocket;

// A debugger on its own thread: it answers each break with the next of its scripted messages
// (default: continue) and records where the breaks stood.
class ScriptedDebugger {
 public:
  explicit ScriptedDebugger(std::unique_ptr<DebugSocket> socket) : socket_(std::move(socket)) {
    // Started in the body, not in the initializer list: serve() uses the mutex and the two
    // containers declared after thread_, which must be constructed first.
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedDebugger() {
    ::shutdown(socket_->descriptor(), SHUT_RDWR);  // wakes the thread's wait, as a close would not
    // Must finish before the members go, as serve() uses them until its receive returns nothing.
    // Destroying a thread that is still joinable would end the process.
    thread_.join();
  }
  // Replaces any answers left over. Once the list is used up, further breaks get kContinue.
  void answerBreaksWith(std::deque<uint32_t> messages) {
    std::lock_guard lock(mutex_);
    answers_ = std::move(messages);
  }
  // Returns a copy made under the lock, as serve() may append while the test compares.
  std::vector<std::string> breaks() {
    std::lock_guard lock(mutex_);
    return breaks_;
  }

 private:
  void serve() {
    while (std::optional<DebugFrame> frame = socket_->receive(-1)) {
      // Answered here because connect() waits for it. The handshake then falls through to the next
      // test, which drops it.
      if (frame->kind == DebugFrame::Kind::Message && frame->message == msg::kHandshake)
        socket_->send(DebugFrame::of(msg::kAcknowledge));
      // Only copy data marked kBreakData is a break. Other frames, such as kConnected and kExited,
      // are passed over unanswered.
      if (frame->message != msg::kCopyData || frame->lParam != msg::kBreakData) continue;
      uint32_t answer = msg::kContinue;
      {
        std::lock_guard lock(mutex_);
        auto line = static_cast<int32_t>(loadLe32(reinterpret_cast<const uint8_t*>(frame->data.data()) + 68));
        breaks_.push_back(std::string(frame->data.c_str()) + "(" + std::to_string(line) + ")");
        if (!answers_.empty()) {
          answer = answers_.front();
          answers_.pop_front();
        }
      }
      // Sent only after the break is recorded, so once atLine returns from a break, breaks()
      // already holds it. The lock is released first, so a slow send does not hold up the test
      // thread.
      socket_->send(DebugFrame::of(answer));
    }
  }
  std::unique_ptr<DebugSocket> socket_;
  std::thread thread_;
  std::mutex mutex_;
  std::deque<uint32_t> answers_;
  std::vector<std::string> breaks_;
};

// Puts a DebuggerSession on one end of a real socket pair. A test plays the debugger by hand
// through debuggerSends and debuggerReceives, or hands that end to a ScriptedDebugger when a break
// must be answered while the test thread is inside atLine.
class DebuggerSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The debugger's end comes as an owned socket, the runtime's end as a bare descriptor that is
    // wrapped below.
    auto [debuggerEnd, runtimeEnd] = platform::makeDebugSocketPair();
    ASSERT_TRUE(debuggerEnd);
    debuggerEnd_ = std::move(debuggerEnd);
    debuggerEndDescriptor_ = debuggerEnd_->descriptor();
    DebuggerSessionSetup setup;
    setup.boxes = &boxes_;
    setup.caption = "TEST";
    setup.windowId = 77;
    // Kept small so that a debugger that never answers brings up the question soon.
    setup.idleRoundsBeforeAsking = 5;
    session_ = std::make_unique<DebuggerSession>(std::make_unique<DebugSocket>(runtimeEnd), setup);
  }

  // Sends what the debugger asks without waiting for the runtime to look.
  void debuggerSends(uint32_t message, uint32_t wParam = 0, int32_t lParam = 0) {
    // A failed assertion leaves only this helper; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(debuggerEnd_->send(DebugFrame::of(message, wParam, lParam)));
  }
  // Gives up after a second, so a message that never comes fails the test instead of hanging it.
  std::optional<DebugFrame> debuggerReceives() { return debuggerEnd_->receive(1000); }
  // The results the runtime sent for the debugger's messages, in order.
  std::vector<int32_t> results() {
    std::vector<int32_t> out;
    // A zero wait drains what has already arrived. Frames of other kinds are read and lost, so
    // take the messages a test needs before calling this.
    while (std::optional<DebugFrame> frame = debuggerEnd_->receive(0))
      if (frame->kind == DebugFrame::Kind::Result) out.push_back(frame->lParam);
    return out;
  }
  // The debugger's thread reads and answers breaks; the test thread keeps a second descriptor
  // of the same end to send from while no break waits.
  ScriptedDebugger& startDebuggerThread() {
    // Duplicated before the move below, which leaves debuggerEnd_ null. After that debuggerSends,
    // debuggerReceives and results must not be used, and tests send through control_.
    control_ = std::make_unique<DebugSocket>(::dup(debuggerEndDescriptor_));
    debugger_ = std::make_unique<ScriptedDebugger>(std::move(debuggerEnd_));
    return *debugger_;
  }
  // Arms a stop at the next line of any thread. It needs startDebuggerThread first, since control_
  // is null until then, and dispatches at once so the step is in force before the next atLine.
  void stepIntoAnyThread() {
    ASSERT_TRUE(control_->send(DebugFrame::of(msg::kStepIntoAnyThread)));
    session_->dispatchPending();
  }

  // Declared before session_, which is given its address, so it is destroyed later.
  testing::ScriptedBoxes boxes_;
  std::unique_ptr<DebugSocket> debuggerEnd_, control_;
  int debuggerEndDescriptor_ = -1;
  std::unique_ptr<DebuggerSession> session_;
  // Declared last and so destroyed first: its thread is joined while the session still exists.
  std::unique_ptr<ScriptedDebugger> debugger_;
};

const std::string kStart = "START.SVO";
const std::string kOther = "OTHER.SVO";

// Both messages are queued before connect(), which blocks the only thread here. It finds the
// acknowledgement already waiting, so no debugger thread is needed.
TEST_F(DebuggerSessionTest, ConnectionAnnouncesTheWindowAndWaitsForTheHandshake) {
  debuggerSends(msg::kAddBreakpoint, crc32(kStart), 3);  // kept: sent after the table is cleared
  debuggerSends(msg::kAcknowledge);
  session_->connect();
  std::optional<DebugFrame> connected = debuggerReceives();
  ASSERT_TRUE(connected);
  EXPECT_EQ(connected->message, msg::kConnected);
  EXPECT_EQ(connected->wParam, 77u);
  std::optional<DebugFrame> handshake = debuggerReceives();
  ASSERT_TRUE(handshake);
  EXPECT_EQ(handshake->message, msg::kHandshake);
  EXPECT_EQ(results(), (std::vector<int32_t>{0, 0}));
  session_->disconnect();
  std::optional<DebugFrame> exited = debuggerReceives();
  ASSERT_TRUE(exited);
  EXPECT_EQ(exited->message, msg::kExited);
  EXPECT_FALSE(session_->connected());
}

// Nothing is sent, so every spell of idle rounds ends in a question. Yes starts another wait and
// No throws RuntimeExit, which makes two boxes.
TEST_F(DebuggerSessionTest, ASilentDebuggerAsksWhetherToWaitAndNoEndsWithStatusOne) {
  boxes_.answers = {platform::BoxAnswer::Yes, platform::BoxAnswer::No};
  try {
    session_->connect();
    FAIL() << "the runtime should have ended";
  } catch (const RuntimeExit& exit) {
    EXPECT_EQ(exit.code, 1);
  }
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[0].text, message("デバッガが応答していません。もう１０秒待ちますか？"));
  EXPECT_EQ(boxes_.shown[0].icon, platform::BoxIcon::Error);
  EXPECT_EQ(boxes_.shown[0].buttons, platform::BoxButtons::YesNo);
}

// Both calls must notice the closed link; a wait that missed it would hang the test.
TEST_F(DebuggerSessionTest, ADebuggerThatGoesAwayEndsEveryWait) {
  debuggerEnd_->close();
  session_->connect();
  EXPECT_FALSE(session_->connected());
  session_->atLine({0, 0, kStart, 1});  // returns: nobody is left to continue it
}

TEST_F(DebuggerSessionTest, BreakpointsAreAddedOnceRemovedAndLimitedToSixtyFour) {
  debuggerSends(msg::kAddBreakpoint, crc32(kStart), 5);
  debuggerSends(msg::kAddBreakpoint, crc32(kStart), 5);
  debuggerSends(msg::kRemoveBreakpoint, crc32(kStart), 5);
  debuggerSends(msg::kRemoveBreakpoint, crc32(kStart), 5);
  for (int line = 0; line < 65; ++line) debuggerSends(msg::kAddBreakpoint, crc32(kOther), line);
  session_->dispatchPending();
  // 0 means done and 1 refused: added, duplicate, removed, already gone; then 64 additions and the
  // one that does not fit.
  std::vector<int32_t> expected{0, 1, 0, 1};
  expected.insert(expected.end(), 64, 0);
  expected.push_back(1);
  EXPECT_EQ(results(), expected);
  // Only the full table shows a box. The duplicate and the missing breakpoint are refused by their
  // result alone.
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, message("BreakPointが多すぎます。"));
}

TEST_F(DebuggerSessionTest, ContinuesCountOnlyAtABreak) {
  debuggerSends(msg::kContinue);
  debuggerSends(msg::kContinueOver);
  // Handled while no break waits, so kContinueOver must not arm a step. connect() is left out
  // because its own step into would stop the first line.
  session_->dispatchPending();
  ScriptedDebugger& debugger = startDebuggerThread();
  // No step was recorded: only a breakpoint stops.
  session_->atLine({0, 0, kStart, 1});
  EXPECT_TRUE(debugger.breaks().empty());
}

// Each case: the break that starts it (after a step into for any thread), the step given there,
// and the lines that follow with whether they stop.
struct StepCase {
  const char* name;
  // Positions are thread, call depth, object and line, so {1, 4, kStart, 20} is one level deeper
  // than {1, 3, kStart, 10} in the same thread.
  LinePosition first;
  uint32_t step;
  std::vector<std::pair<LinePosition, bool>> then;
};

TEST_F(DebuggerSessionTest, StepsStopByThreadAndDepth) {
  ScriptedDebugger& debugger = startDebuggerThread();
  // The debugger thread must already run, as it acknowledges the handshake that connect() waits
  // for.
  session_->connect();
  // Over stops at the break's depth or a shallower one, out only at a shallower one, into at any
  // depth, and each only in the thread of the break. After a break at depth 3, the next line at
  // depth 3 stops an over but not an out.
  const std::vector<StepCase> cases = {
      {"over at depth 3: not at 4, at 3", {1, 3, kStart, 10}, msg::kContinueOver,
       {{{1, 4, kStart, 20}, false}, {{1, 3, kStart, 11}, true}}},
      {"over at depth 3: at 2", {1, 3, kStart, 10}, msg::kContinueOver, {{{1, 2, kStart, 30}, true}}},
      {"over ignores other threads", {1, 3, kStart, 10}, msg::kContinueOver,
       {{{2, 0, kStart, 5}, false}, {{1, 3, kStart, 12}, true}}},
      {"out at depth 3: not at 3 or 4, at 2", {1, 3, kStart, 10}, msg::kContinueOut,
       {{{1, 3, kStart, 11}, false}, {{1, 4, kStart, 21}, false}, {{1, 2, kStart, 31}, true}}},
      {"into: the very next line of the thread", {1, 3, kStart, 10}, msg::kContinueInto, {{{1, 4, kStart, 20}, true}}},
      {"into is for the same thread", {1, 3, kStart, 10}, msg::kContinueInto,
       {{{2, 0, kStart, 5}, false}, {{1, 0, kStart, 1}, true}}},
      {"continue: no step", {1, 3, kStart, 10}, msg::kContinue, {{{1, 3, kStart, 11}, false}}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One answer only: a later stop in the same case gets kContinue, which leaves no step armed
    // for the next case.
    debugger.answerBreaksWith({c.step});
    // Breaks pile up over the cases, so stops are counted as differences.
    size_t before = debugger.breaks().size();
    // Needed for each case, since the one before ended with nothing armed and the first line would
    // pass.
    stepIntoAnyThread();
    session_->atLine(c.first);
    ASSERT_EQ(debugger.breaks().size(), before + 1) << "the first line must stop";
    for (const auto& [position, stops] : c.then) {
      size_t count = debugger.breaks().size();
      session_->atLine(position);
      EXPECT_EQ(debugger.breaks().size(), count + (stops ? 1 : 0)) << "line " << position.line;
    }
  }
}

TEST_F(DebuggerSessionTest, ABreakpointStopsAnotherThreadWhileAStepWaitsForItsOwn) {
  ScriptedDebugger& debugger = startDebuggerThread();
  session_->connect();
  ASSERT_TRUE(control_->send(DebugFrame::of(msg::kAddBreakpoint, crc32(kOther), 7)));
  session_->dispatchPending();
  debugger.answerBreaksWith({msg::kContinueOver});
  session_->atLine({1, 2, kStart, 10});  // the connection's step into stops the first line
  session_->atLine({2, 0, kOther, 7});
  session_->atLine({2, 0, kOther, 8});
  EXPECT_EQ(debugger.breaks(), (std::vector<std::string>{"START.SVO(10)", "OTHER.SVO(7)"}));
}

TEST(DebugSocket, OnlyALocalSocketFromTheParentIsAdopted) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  platform::DebugSocketAdoption pipe = platform::adoptDebugSocket(pipeEnds[0]);
  EXPECT_FALSE(pipe.socket);
  EXPECT_EQ(pipe.refusal, "descriptor " + std::to_string(pipeEnds[0]) + " is not a local stream socket");
  EXPECT_EQ(::fcntl(pipeEnds[0], F_GETFD), 0) << "what is not a socket stays open";
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);

  // This process made the pair, and its parent did not.
  auto [own, otherEnd] = platform::makeDebugSocketPair();
  // The peer is compared with the parent process. Here the peer is this process itself, so the
  // socket is refused.
  platform::DebugSocketAdoption mine = platform::adoptDebugSocket(otherEnd);
  EXPECT_FALSE(mine.socket);
  EXPECT_EQ(mine.refusal, "the socket's peer is not the process that started the runtime");
  // Unlike the pipe, a refused socket is closed, so the other end sees the link end and is no
  // longer open.
  EXPECT_FALSE(own->receive(1000)) << "the refused end is closed";
  EXPECT_FALSE(own->open());

  // A child adopts the end its parent made.
  auto [parentEnd, childEnd] = platform::makeDebugSocketPair();
  pid_t child = ::fork();
  // The pair was made before the fork, so the peer of childEnd is the child's parent. _exit hands
  // back the outcome as a status without running the test program's exit handlers in the child.
  if (child == 0) ::_exit(platform::adoptDebugSocket(childEnd).socket ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DebugSocket, FramesKeepTheirWordsAndDataAndAMalformedOneEndsTheLink) {
  auto [a, bEnd] = platform::makeDebugSocketPair();
  DebugSocket b(bEnd);
  // The length is given because the data has a NUL inside; a plain literal would be cut to the
  // four bytes of "name".
  std::string data("name\0\xff", 6);
  ASSERT_TRUE(a->send(DebugFrame::of(msg::kCopyData, 0xFFFFFFFF, -2, data)));
  ASSERT_TRUE(a->send(DebugFrame::resultOf(msg::kSendLocal, -1)));
  std::optional<DebugFrame> first = b.receive(1000), second = b.receive(1000);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->kind, DebugFrame::Kind::Message);
  EXPECT_EQ(first->message, msg::kCopyData);
  EXPECT_EQ(first->wParam, 0xFFFFFFFFu);
  EXPECT_EQ(first->lParam, -2);
  EXPECT_EQ(first->data, data);
  EXPECT_EQ(second->kind, DebugFrame::Kind::Result);
  EXPECT_EQ(second->lParam, -1);
  // An empty wait and an ended link both return nothing; open() below tells them apart.
  EXPECT_FALSE(b.receive(0)) << "nothing more";
  EXPECT_TRUE(b.open());

  // Written past send() as 20 raw bytes, a 7 followed by zeros, since the frame makers used above
  // build only valid kinds.
  const uint8_t badKind[20] = {7};
  ASSERT_EQ(::write(a->descriptor(), badKind, sizeof badKind), 20);
  EXPECT_FALSE(b.receive(1000));
  EXPECT_FALSE(b.open());
}

}  // namespace
}  // namespace sorven::vm
