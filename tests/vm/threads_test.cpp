// Threads, events, object calls and waits, run pass by pass as the frame loop runs them.

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <limits>
#include <new>

#include "common/format.h"
#include "vm/loader.h"
#include "vm/machine_fixture.h"
#include "vm/thread_builtins.h"
#include "vm/threads.h"
#include "vm/wait_builtins.h"

namespace sorven::vm::test {
namespace {

// Assembles small scripts with Code, runs them on the fixture's machine and checks the values they
// hand to `probe`, in order. begin() puts the main thread at the script's entry; pass() then plays
// one turn of the frame loop: clock on, thread slices, ending threads. The waits read time, input
// and frame state from fakes that a test changes between passes, so durations are counted in
// passes, not in real time. FakeTime keeps a running clock and a frozen copy of it: now() gives
// the copy while held, unheld() the running clock.
class FakeTime final : public ScriptTime {
 public:
  int32_t now() const override { return held ? heldAt : clock; }
  int32_t unheld() const override { return clock; }
  void setHold(bool hold) override {
    // Only the change from free to held takes the copy. A second setHold(true) must leave heldAt
    // alone, or the frozen time would jump forward to the running clock.
    if (hold && !held) heldAt = clock;
    held = hold;
  }
  void setRate(double r) override { rate = r; }
  // Both values move, so now() shifts by delta whether or not the clock is held.
  void addOffset(int32_t delta) override { clock += delta, heldAt += delta; }
  int32_t clock = 1000, heldAt = 0;
  bool held = false;
  double rate = 1.0;
};

// Every lookup comes back empty, so no object can be loaded through the loader. A script that a
// test needs has to be put into the machine with load() first.
class NoObjects final : public ObjectSource {
 public:
  bool exists(const std::string&) override { return false; }
  uint64_t fileTime(const std::string&) override { return 0; }
  std::optional<std::vector<uint8_t>> read(const std::string&) override { return std::nullopt; }
  void registerSets(const std::vector<std::string>&) override {}
  std::optional<std::string> locateLoose(const std::string&) override { return std::nullopt; }
};

// Functions are looked up by the CRC-32 of their full name, `$` and `@GLOBAL` included. Scripts
// push the hash as a signed int, hence the casts at the callers.
uint32_t fn(const std::string& name) { return crc32(name); }

// The input layer as the waits see it: triggers and held codes set by the test.
struct TestInput final : PlayInput {
  explicit TestInput(const FakeTime& time) : time(time) { lastPress.fill(kNever); }
  bool trigger(int code) override { return triggered[code]; }
  void consume(int code) override { triggered[code] = false; }
  bool held(int code) const override {
    // A press counts as held for 15 ms: pressed at 1003, it is still held at 1017 and no longer at
    // 1018. kNever has to be ruled out first, because subtracting the smallest int32_t from the
    // clock would overflow.
    return heldCodes[code] || (lastPress[code] != kNever && time.now() - lastPress[code] < 15);
  }
  bool isSkipping(bool) override { return skipMode; }

  static constexpr int32_t kNever = std::numeric_limits<int32_t>::min();
  const FakeTime& time;
  std::bitset<256> triggered, heldCodes;
  std::array<int32_t, 256> lastPress;
  bool skipMode = false;
};

// Joins the machine with the fakes and with hooks that only record what a script asked for. The
// builtins get pointers to time, input and frames, so a test steers a running script by changing
// these members between passes.
class ThreadTest : public MachineTest {
 protected:
  // No object is ever there: the first failed read ends the run.
  ThreadTest() : loader(m, source, [](const std::string&) { return false; }) {
    registerWaitBuiltins(m, {&time, &input, &frames, false});
    RestartHooks hooks;
    // The hooks only ever set these members, so a test that runs several scripts has to clear them
    // before each run.
    hooks.setRestartObject = [this](const std::string& name) { restartObject = name; };
    hooks.keepSound = [this] { keepSound = true; };
    registerThreadBuiltins(m, loader, hooks);
  }

  // Starts the main thread at the object's entry without running it.
  ScriptObject& begin(const Code& code, const std::map<std::string, std::string>& functions) {
    ScriptObject& o = load("main", code.image(functions));
    // The reset comes before the entry position is set, since the position belongs to the frame
    // the reset leaves current. It also drops ordinary event handlers, so a test that appends its
    // own does so after begin().
    m.reset();
    m.frame().position = o.entryAddress();
    return o;
  }
  // One frame loop pass: the clock moves on 1 ms.
  int pass() {
    // The clock moves before the slices, so from the initial 1000 the first pass runs at 1001 and
    // pass n at 1000 + n. The expected numbers in the timing tests count from there.
    ++time.clock;
    int stop = runThreadSlices(m);
    // Ending threads are handled after all slices, also when the slices reported a stop. A thread
    // asked to end during a pass is therefore still in the list until here.
    m.handleEndingThreads();
    return stop;
  }
  void passes(int n) {
    for (int i = 0; i < n; ++i) pass();
  }
  std::vector<int32_t> ints() const {
    std::vector<int32_t> out;
    for (const Probe& p : probes) out.push_back(p.i);
    return out;
  }

  FakeTime time;
  // Declared after `time`, whose reference it keeps: members are built in the order of their
  // declaration. `source` stands before `loader` for the same reason.
  TestInput input{time};
  FrameState frames;
  NoObjects source;
  ObjectLoader loader;
  std::string restartObject;
  bool keepSound = false;
};

// Shorthands for the script side.
Code& probeInt(Code& c, int32_t v) { return c.pushInt(v).builtin("probe", 1); }
Code& waitMs(Code& c, int32_t ms) { return c.pushInt(ms).builtin("wait", 1, false); }
// The new thread's id stays on the stack as the result. Callers pop it or store it in a global,
// from where another thread can pass it to thread_end.
Code& beginThread(Code& c, const std::string& function, bool child = false) {
  return c.pushInt(static_cast<int32_t>(fn(function))).builtin(child ? "thread_begin_child" : "thread_begin", 1);
}
// Arguments are pushed last to first, so the event name, the first argument, ends on top. The
// final `false` drops the result, which keeps the stack level between calls.
Code& hook(Code& c, const std::string& event, const std::string& function, bool first = false) {
  return c.pushInt(static_cast<int32_t>(fn(function))).pushString(event)
      .builtin(first ? "event_hook_first" : "event_hook", 2, false);
}

TEST_F(ThreadTest, NewThreadRunsInTheNextPassAfterTheRunningOnes) {
  Code c;
  beginThread(c, "$older@GLOBAL").op(Op::Pop);
  // Gives `older` a pass of its own to get into the list, so that `newer` is started from a pass
  // in which another thread is already running.
  waitMs(c, 1);
  beginThread(c, "$newer@GLOBAL").op(Op::Pop);
  probeInt(c, 1);
  waitMs(c, -1);
  c.ret();
  c.label("older");
  probeInt(c, 2);
  waitMs(c, -1);
  c.ret().label("newer");
  probeInt(c, 3).ret();
  begin(c, {{"$older@GLOBAL", "older"}, {"$newer@GLOBAL", "newer"}});
  pass();  // main starts `older`, waits
  EXPECT_EQ(ints(), (std::vector<int32_t>{}));
  pass();  // older runs first (newest), then main starts `newer`
  EXPECT_EQ(ints(), (std::vector<int32_t>{2, 1}));
  pass();
  EXPECT_EQ(ints(), (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(m.threads().size(), 2u);  // `newer` returned and was freed
}

// A script that starts threads without end runs out of memory at the thread limit: the
// allocation failure the runtime turns into its out-of-memory box, not the machine's memory.
TEST_F(ThreadTest, StartingThreadsWithoutEndStopsAtTheThreadLimit) {
  Code c;
  c.label("again");
  beginThread(c, "$idle@GLOBAL").op(Op::Pop);
  c.jump(Op::Jump, "again");
  c.label("idle");
  waitMs(c, -1);
  c.ret();
  begin(c, {{"$idle@GLOBAL", "idle"}});
  // The loop never waits, so the whole run up to the limit happens inside one slice and the
  // exception comes out through pass(). No `idle` thread gets to run before that.
  EXPECT_THROW(pass(), std::bad_alloc);
  EXPECT_EQ(m.threads().size(), kMaxThreads);
}

TEST_F(ThreadTest, HandlersOfOneThreadRunLastRegisteredFirstAndAtOnce) {
  Code c;
  hook(c, "ev", "$h1@GLOBAL");
  hook(c, "ev", "$h0@GLOBAL", true);
  hook(c, "ev", "$h2@GLOBAL");
  c.pushInt(5).pushString("ev").builtin("event_send", 2).builtin("probe", 1);
  c.ret();
  for (int h = 0; h < 3; ++h) {
    // Local -2 is the first argument, here the 5 that was sent; the event name is not passed on.
    // Each handler adds its own tens, so h0, h1 and h2 give 15, 25 and 35 and the order can be
    // read from the values.
    c.label("h" + std::to_string(h)).local(Op::PushVariable, -2).pushInt(10 * (h + 1))
        .op(Op::AddInt).builtin("probe", 1);
    c.pushInt(77).ret();  // a handler's result is dropped
  }
  begin(c, {{"$h0@GLOBAL", "h0"}, {"$h1@GLOBAL", "h1"}, {"$h2@GLOBAL", "h2"}});
  pass();
  // h0 h1 h2 in the list, pushed in that order: the last pushed runs first; then event_send's 0.
  EXPECT_EQ(ints(), (std::vector<int32_t>{35, 25, 15, 0}));
}

TEST_F(ThreadTest, HandlersRunInTheirOwnThreadAndAreDroppedWithIt) {
  Code c;
  beginThread(c, "$listener@GLOBAL").op(Op::Pop);
  waitMs(c, 1);
  c.pushInt(4).pushString("ev").builtin("event_send", 2, false);
  probeInt(c, 1);
  // This wait and the listener's wait of 2 both start in the second pass, at 1002. The listener is
  // done at 1004 and the second event goes out at 1005, when its handler is already gone.
  waitMs(c, 3);
  c.pushInt(6).pushString("ev").builtin("event_send", 2, false);
  waitMs(c, -1);
  c.ret();
  c.label("listener");
  hook(c, "ev", "$h@GLOBAL");
  waitMs(c, 2);
  c.pushInt(0).ret();
  c.label("h").local(Op::PushVariable, -2).builtin("probe", 1).pushInt(0).ret();
  begin(c, {{"$listener@GLOBAL", "listener"}, {"$h@GLOBAL", "h"}});
  passes(2);
  EXPECT_EQ(ints(), (std::vector<int32_t>{1}));  // the handler waits for its own thread's slice
  pass();
  EXPECT_EQ(ints(), (std::vector<int32_t>{1, 4}));
  passes(4);  // the listener has ended; its handler went with it
  EXPECT_EQ(ints(), (std::vector<int32_t>{1, 4}));
  EXPECT_TRUE(m.events().list().empty());
}

TEST_F(ThreadTest, StartEventGivesItsValuesFirstArgumentOnTop) {
  Code c;
  waitMs(c, -1);
  c.ret();
  c.label("h").local(Op::PushVariable, -2).builtin("probe", 1)
      .local(Op::PushVariable, -3, ValueType::String).builtin("probe", 1)
      .local(Op::PushVariable, -4).builtin("probe", 1).pushInt(0).ret();
  ScriptObject& o = begin(c, {});
  m.events().append({0, true, kStartEvent, o.base + c.at("h")});
  // As the main loop sends it: loaded flag, "", console state; the console state comes first.
  m.pushInt(1);
  m.pushString("");
  m.pushInt(7);
  sendEvent(m, kStartEvent, 3, false);
  // One pass is enough for both: the handler's frame lies on top of the main thread's first frame,
  // so it runs first, and then the script goes on into its wait.
  pass();
  ASSERT_EQ(probes.size(), 3u);
  EXPECT_EQ(probes[0].i, 7);
  EXPECT_EQ(probes[1].type, ValueType::String);
  EXPECT_EQ(probes[2].i, 1);
  EXPECT_EQ(m.stackTop(), 2);  // the handler's frame is gone; the wait's argument stays
}

TEST_F(ThreadTest, SystemHandlersSurviveResetsAndNothingIsRemovedInSystemMode) {
  m.reset();
  m.events().append({0, false, 1, 0x10});
  m.events().setSystemMode(true);
  // In system mode neither the reset nor the release below removes anything, although the entry
  // has not been marked as a system handler yet.
  m.reset();
  m.events().release(0, 1, 0x10);
  EXPECT_EQ(m.events().list().size(), 1u);
  // Marking comes while system mode still protects the entry. From here on the mark alone keeps it
  // when the mode is off.
  m.events().markAllSystem();
  m.events().setSystemMode(false);
  // Added after the marking, so this one is an ordinary handler. The release names entry 1 exactly
  // and still leaves it; the reset then drops only entry 2.
  m.events().append({0, false, 2, 0x20});
  m.events().release(0, 1, 0x10);
  m.reset();
  ASSERT_EQ(m.events().list().size(), 1u);
  EXPECT_EQ(m.events().list().front().eventHash, 1u);
}

// The order is the reverse of event_send: there the handler registered last runs first, here the
// one registered first does. The target -1 reaches the sender's own thread, so both handlers
// finish before the script goes on to its probe.
TEST_F(ThreadTest, EventSentToOneThreadRunsEveryMatchingHandlerThere) {
  Code c;
  hook(c, "ev", "$a@GLOBAL");
  hook(c, "ev", "$b@GLOBAL");
  // Walked from the end: b pushed first, a pushed last runs first.
  c.pushInt(9).pushString("ev").pushInt(-1).builtin("event_send_thread", 3, false);
  probeInt(c, 1).ret();
  c.label("a");
  probeInt(c, 10).pushInt(0).ret();
  c.label("b");
  probeInt(c, 20).pushInt(0).ret();
  begin(c, {{"$a@GLOBAL", "a"}, {"$b@GLOBAL", "b"}});
  pass();
  EXPECT_EQ(ints(), (std::vector<int32_t>{10, 20, 1}));
}

TEST_F(ThreadTest, ChildEndsInThePassAfterItsParent) {
  Code c;
  beginThread(c, "$parent@GLOBAL").op(Op::Pop);
  waitMs(c, -1);
  c.ret();
  c.label("parent");
  beginThread(c, "$child@GLOBAL", true).global(Op::SetIntPop, "@child@GLOBAL");
  waitMs(c, 2);
  c.pushInt(0).ret();
  // Loops without end, so the child can only disappear because its parent did, never by returning
  // on its own.
  c.label("child").label("loop");
  waitMs(c, 1000);
  c.jump(Op::Jump, "loop");
  begin(c, {{"$parent@GLOBAL", "parent"}, {"$child@GLOBAL", "child"}});
  passes(2);
  int32_t child = m.globals().find(crc32("@child@GLOBAL"))->asInt();
  ASSERT_NE(m.findThread(child), nullptr);
  // Stops at the first pass that leaves fewer than the three threads main, parent and child. The
  // bound of 10 turns a parent that never ends into a failed check instead of a hang.
  for (int i = 0; i < 10 && m.threads().size() == 3; ++i) pass();
  ASSERT_EQ(m.threads().size(), 2u);  // the parent is gone
  EXPECT_NE(m.findThread(child), nullptr);
  pass();
  EXPECT_EQ(m.findThread(child), nullptr);
  EXPECT_EQ(m.threads().size(), 1u);
}

TEST_F(ThreadTest, EndingRunsReturnTargetsInnermostFirstThenTheEndFunction) {
  Code c;
  beginThread(c, "$worker@GLOBAL").global(Op::SetIntPop, "@worker@GLOBAL");
  waitMs(c, 3);
  c.global(Op::PushVariable, "@worker@GLOBAL").builtin("thread_end", 1, false);
  waitMs(c, -1);
  c.ret();
  c.label("worker");
  c.pushInt(static_cast<int32_t>(fn("$atEnd@GLOBAL"))).builtin("thread_set_end_function", 1, false);
  // Two frames each register a return target: the worker's own frame first, then the frame of
  // `inner`, which waits forever. Ending the worker has to unwind from the inside: innerTarget
  // probes 1, its return leads to outerTarget with 2, and only after the last frame does the end
  // function give 3.
  c.jump(Op::ReturnAt, "outerTarget").call("$inner@GLOBAL", 0, false).pushInt(0).ret();
  c.label("outerTarget");
  probeInt(c, 2).ret();
  c.label("inner").jump(Op::ReturnAt, "innerTarget");
  waitMs(c, -1);
  c.pushInt(0).ret();
  c.label("innerTarget");
  probeInt(c, 1).pushInt(0).ret();
  c.label("atEnd");
  probeInt(c, 3).pushInt(0).ret();
  begin(c, {{"$worker@GLOBAL", "worker"}, {"$inner@GLOBAL", "inner"}, {"$atEnd@GLOBAL", "atEnd"}});
  int32_t worker = 0;
  for (int i = 0; i < 12; ++i) {
    pass();
    // The global does not exist until the script has stored into it, so the lookup can give null.
    // The id is kept from the first pass that has it; 0 can mean "not yet" because that is the
    // main thread's id.
    if (!worker) worker = m.globals().find(crc32("@worker@GLOBAL")) ? m.globals().find(crc32("@worker@GLOBAL"))->asInt() : 0;
  }
  EXPECT_EQ(ints(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(m.findThread(worker), nullptr);
  EXPECT_EQ(m.threads().size(), 1u);
}

// In the third pass `ender` asks for the end and returns, then the worker's slice comes. Its
// endless wait finishes because of the request and the probe of 7 runs; the thread is removed only
// in the handling after the slices.
TEST_F(ThreadTest, AThreadAskedToEndEarlierInThePassStillRunsItsSlice) {
  Code c;
  beginThread(c, "$worker@GLOBAL").global(Op::SetIntPop, "@worker@GLOBAL");
  waitMs(c, -1);
  c.ret();
  c.label("worker");
  beginThread(c, "$ender@GLOBAL");
  waitMs(c, -1);  // waits until the thread is asked to end
  probeInt(c, 7).pushInt(0).ret();
  c.label("ender");  // newer, so it runs before the worker in the same pass
  c.global(Op::PushVariable, "@worker@GLOBAL").builtin("thread_end", 1, false);
  c.pushInt(0).ret();
  begin(c, {{"$worker@GLOBAL", "worker"}, {"$ender@GLOBAL", "ender"}});
  passes(4);
  EXPECT_EQ(ints(), (std::vector<int32_t>{7}));
  EXPECT_EQ(m.threads().size(), 1u);
}

TEST_F(ThreadTest, TheMainThreadsEndFunctionReturningEndsTheScriptInThatPass) {
  Code c;
  beginThread(c, "$other@GLOBAL").op(Op::Pop);
  c.pushInt(static_cast<int32_t>(fn("$atEnd@GLOBAL"))).builtin("thread_set_end_function", 1, false);
  waitMs(c, 1);
  c.pushInt(0).ret();
  c.label("atEnd").pushInt(0).ret();
  c.label("other");
  c.pushInt(static_cast<int32_t>(fn("$otherEnd@GLOBAL"))).builtin("thread_set_end_function", 1, false);
  c.label("loop");
  waitMs(c, 1);
  c.jump(Op::Jump, "loop");
  c.label("otherEnd");
  probeInt(c, 9);
  waitMs(c, 50);
  c.pushInt(0).ret();
  begin(c, {{"$other@GLOBAL", "other"}, {"$atEnd@GLOBAL", "atEnd"}, {"$otherEnd@GLOBAL", "otherEnd"}});
  // The limit of 20 passes lies below the 50 ms of otherEnd's wait. If the script waited for that
  // function, the loop would give up with `stop` still 0.
  int stop = 0, passesRun = 0;
  while (stop == 0 && passesRun < 20) stop = pass(), ++passesRun;
  EXPECT_EQ(stop, kScriptEnded);
  EXPECT_LT(passesRun, 10);  // the other thread's end function waits 50 ms and is cut short
  EXPECT_EQ(m.mainThread(), nullptr);
}

TEST_F(ThreadTest, ThreadEndOfTheMainThreadIsReportedAndIgnored) {
  // Thread 0 is the main thread. The request leaves one report and changes nothing else, so the
  // same slice goes on to the probe.
  Code c;
  c.pushInt(0).builtin("thread_end", 1, false);
  probeInt(c, 1).ret();
  begin(c, {});
  pass();
  EXPECT_EQ(ints(), (std::vector<int32_t>{1}));
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0], message("thread(0)の終了には$system_end()を使用してください"));
}

TEST_F(ThreadTest, MainThreadEndingEndsEveryThread) {
  Code c;
  beginThread(c, "$forever@GLOBAL").op(Op::Pop);
  // Lets `forever` reach its wait in the second pass, so that exit in the third has to end a
  // thread that would never finish by itself.
  waitMs(c, 2);
  c.pushInt(0).builtin("exit", 1, false);
  probeInt(c, 99).ret();  // exit stops the slice; the thread unwinds without running on
  c.label("forever");
  waitMs(c, -1);
  c.pushInt(0).ret();
  begin(c, {{"$forever@GLOBAL", "forever"}});
  passes(6);
  EXPECT_TRUE(m.threads().empty());
  EXPECT_EQ(ints(), (std::vector<int32_t>{}));
}

struct WaitCase {
  const char* name;
  int32_t ms;
  bool skipMode;
  bool inMainThread;
  // Counted from the pass in which the wait is first called. A wait of 3 starts at 1001 and is
  // over at 1004, the fourth pass. The first call yields even for 0 ms, which makes that case 2.
  int passesUntilDone;  // -1: still waiting after 50 passes
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages in place of the raw bytes of the struct.
void PrintTo(const WaitCase& w, std::ostream* os) { *os << w.name; }

class WaitCases : public ThreadTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitCases, EndAfterTheirTime) {
  const WaitCase& w = GetParam();
  Code c;
  if (!w.inMainThread) {
    beginThread(c, "$waiter@GLOBAL").op(Op::Pop);
    c.label("idle");  // stays alive: in skip mode its own waits end
    waitMs(c, -1);
    c.jump(Op::Jump, "idle");
  }
  // For the main thread case nothing was emitted before this label, so the object's entry is the
  // waiter itself.
  c.label("waiter");
  waitMs(c, w.ms);
  probeInt(c, 1).pushInt(0).ret();
  begin(c, {{"$waiter@GLOBAL", "waiter"}});
  input.skipMode = w.skipMode;
  if (!w.inMainThread) pass();  // the waiter starts in the next pass
  int done = -1;
  for (int i = 1; i <= 50 && done < 0; ++i) {
    pass();
    if (!probes.empty()) done = i;
  }
  EXPECT_EQ(done, w.passesUntilDone);
}

// Twelve hours are 12 * 3600 * 1000 = 43,200,000 ms: from there on a wait is over in its first
// call, without yielding. One second less is an ordinary wait. Skip mode shortens only the main
// thread's waits, and these too yield once before they end.
INSTANTIATE_TEST_SUITE_P(Table, WaitCases, ::testing::Values(
    WaitCase{"ShortWait", 3, false, true, 4},
    WaitCase{"ZeroWaitYieldsOnce", 0, false, true, 2},
    WaitCase{"TwelveHoursEndsAtOnce", 43'200'000, false, true, 1},
    WaitCase{"JustBelowTwelveHoursWaits", 43'199'000, false, true, -1},
    WaitCase{"ForeverWaits", -1, false, true, -1},
    WaitCase{"SkipModeEndsMainThreadWaitInTheNextPass", 1000, true, true, 2},
    WaitCase{"SkipModeLeavesOtherThreadsWaiting", 1000, true, false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A wait that every later call answers at once (skip mode, a thread being ended) must still give
// the slice back on its first call, or a wait loop never lets the frame loop run again.
class WaitLoops : public ThreadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WaitLoops, YieldOncePerPassWhenEveryLaterCallIsDone) {
  bool inReturnTarget = GetParam();
  Code c;
  std::map<std::string, std::string> functions;
  if (inReturnTarget) {
    beginThread(c, "$worker@GLOBAL").global(Op::SetIntPop, "@worker@GLOBAL");
    waitMs(c, 2);
    c.global(Op::PushVariable, "@worker@GLOBAL").builtin("thread_end", 1, false);
    waitMs(c, -1);
    c.ret();
    // The worker waits forever until it is asked to end, and the return target then leads it into
    // the loop. From there on it is an ending thread, whose waits are over as soon as they are
    // called again.
    c.label("worker").jump(Op::ReturnAt, "loop");
    waitMs(c, -1);
    c.pushInt(0).ret();
    functions["$worker@GLOBAL"] = "worker";
  }
  c.label("loop");
  probeInt(c, 1);
  waitMs(c, 100);
  c.jump(Op::Jump, "loop");
  begin(c, functions);
  input.skipMode = !inReturnTarget;
  m.limitInstructions(100'000);  // only a guard: a loop that never yields ends here
  passes(10);
  EXPECT_GE(probes.size(), 1u);
  // Each turn of the loop probes once and then waits, so with one yield per wait there can be no
  // more probes than the 10 passes.
  EXPECT_LE(probes.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(MainThreadInSkipModeAndReturnTargetOfAnEndingThread, WaitLoops, ::testing::Bool());

// `result` is what wait_until returns: the later of its deadline and the clock minus 10 at the
// call that ends it. For time 900 and duration 20 the deadline is 920, the ending call comes at
// 1002, and 992 is returned.
struct WaitUntilCase {
  int32_t time, duration, result;
};

void PrintTo(const WaitUntilCase& w, std::ostream* os) { *os << w.time << ", " << w.duration; }

class WaitUntilCases : public ThreadTest, public ::testing::WithParamInterface<WaitUntilCase> {};

// The first call is made at clock 1001 and each pass moves the clock on by 1 ms.
TEST_P(WaitUntilCases, CountFromTheGivenTimeWhenItIsNearElseFromNow) {
  const WaitUntilCase& k = GetParam();
  Code c;
  c.pushInt(k.duration).pushInt(k.time).builtin("wait_until", 2).builtin("probe", 1);
  c.pushInt(0).ret();
  begin(c, {});
  time.clock = 1000;
  passes(10);
  EXPECT_EQ(ints(), (std::vector<int32_t>{k.result}));
}

INSTANTIATE_TEST_SUITE_P(Table, WaitUntilCases, ::testing::Values(
    WaitUntilCase{995, 5, 1000},   // near: deadline 1000, passed at the next call
    WaitUntilCase{0, 5, 1006},     // far: deadline 1001 + 5
    WaitUntilCase{900, 20, 992},   // near, long passed: the clock - 10 is later than the deadline
    WaitUntilCase{1000, -5, 996}));  // a negative duration is never near: 1001 - 5

// The first call takes the hold and the next one releases it and lets the script go on. A hold
// left behind would keep now() at 1001 for whatever runs afterwards.
TEST_F(ThreadTest, WaitMinusTwoHoldsTheClockUntilItEnds) {
  Code c;
  waitMs(c, -2);
  c.builtin("timer", 0).builtin("probe", 1).ret();
  begin(c, {});
  pass();
  EXPECT_TRUE(time.held);
  pass();
  EXPECT_FALSE(time.held);
  ASSERT_EQ(probes.size(), 1u);
}

TEST_F(ThreadTest, ClickWaitGivesTheClickBitsAndClearsTheFlags) {
  Code c;
  c.builtin("click_wait", 0).builtin("probe", 1).builtin("click_state", 0).builtin("probe", 1).ret();
  begin(c, {});
  input.triggered.set(PlayInput::kPageDown);  // pending before the wait: consumed
  passes(3);
  EXPECT_TRUE(probes.empty());
  // The 5 shows that clickB counts as set or not set: it adds just the bit 2, and the wheel
  // trigger adds 32. click_state right afterwards gives 32 alone, so the wait has cleared the flag
  // but left the trigger readable.
  m.mainThread()->clickB = 5;
  input.triggered.set(PlayInput::kWheelOrPage);
  pass();
  EXPECT_EQ(ints(), (std::vector<int32_t>{2 | 32, 32}));
}

TEST_F(ThreadTest, ClickReleaseWaitWaitsWhileAButtonIsHeldOrJustPressed) {
  Code c;
  c.builtin("click_release_wait", 0, false);
  probeInt(c, 1).ret();
  begin(c, {});
  input.heldCodes.set(PlayInput::kDecide);
  passes(3);
  input.heldCodes.reset();
  // The three passes above brought the clock to 1003, which becomes the time of the press.
  // Fourteen more end at 1017, still within the 15 ms; the next pass, at 1018, lets the wait end.
  input.lastPress[PlayInput::kDecide] = time.clock;
  passes(14);
  EXPECT_TRUE(probes.empty());
  passes(2);
  EXPECT_EQ(ints(), (std::vector<int32_t>{1}));
}

TEST_F(ThreadTest, DrawWaitEndsOnceANewFrameWasShown) {
  Code c;
  c.pushInt(0).pushInt(0).builtin("draw_wait", 2, false);
  probeInt(c, 1).ret();
  begin(c, {});
  pass();
  EXPECT_TRUE(frames.requested);
  passes(3);
  EXPECT_TRUE(probes.empty());
  // Only the counter ends the wait. The three passes before show that neither time nor the request
  // itself does, so the code that draws has to count every frame it shows.
  ++frames.counter;
  pass();
  EXPECT_EQ(ints(), (std::vector<int32_t>{1}));
}

TEST_F(ThreadTest, ClockBuiltins) {
  time.clock = 4999;  // the pass moves it to 5000
  Code c;
  // The arguments from the top are start, duration and end value. At clock 5000 a start of 4800
  // gives 200 of 1000 ms, so 20 of 100; a start of 5600 lies 600 ms ahead and gives 60. With
  // duration 0 the end value 7 comes at once, with no division.
  c.pushInt(100).pushInt(1000).pushInt(4800).builtin("timer_lerp", 3).builtin("probe", 1);
  c.pushInt(100).pushInt(1000).pushInt(5600).builtin("timer_lerp", 3).builtin("probe", 1);  // |clock - start|
  c.pushInt(7).pushInt(0).pushInt(0).builtin("timer_lerp", 3).builtin("probe", 1);
  c.pushFloat(2.0f).builtin("timer_speed", 1, false).ret();
  begin(c, {});
  pass();
  EXPECT_EQ(ints(), (std::vector<int32_t>{20, 60, 7}));
  EXPECT_EQ(time.rate, 2.0);
}

TEST_F(ThreadTest, TimerCompensateTakesBackAtMostOneSecondOfHold) {
  Code c;
  c.builtin("timer_compensate", 0, false).ret();
  begin(c, {});
  time.setHold(true);
  // The clock goes from 1000 to 2500, and the pass makes it 2501, which is 1501 ms past the held
  // time. Only 1000 of these are taken back, leaving 1501; the `+ 1` in the check is the pass's
  // own step.
  time.clock += 1500;  // the real clock ran on while held
  int32_t before = time.unheld();
  pass();
  EXPECT_EQ(before + 1 - time.unheld(), 1000);
}

TEST_F(ThreadTest, CallAndCallFunctionEnterAnotherObject) {
  Code lib;
  lib.local(Op::PushVariable, -2).pushInt(1000).op(Op::AddInt).ret();  // entry: argument + 1000
  lib.label("twice").local(Op::PushVariable, -2).pushInt(2).op(Op::MulInt).ret();
  // Loaded ahead of begin(), whose reset leaves loaded objects in place. The calls by name find it
  // in the machine; the loader could not supply it.
  load("lib", lib.image({{"$twice@LIB", "twice"}}));
  Code c;
  c.pushInt(5).pushString("lib").builtin("call", 2).builtin("probe", 1);
  c.pushInt(21).pushInt(static_cast<int32_t>(fn("$twice@LIB"))).pushString("lib").builtin("call_function", 3)
      .builtin("probe", 1);
  c.pushInt(4).pushString("$twice@LIB").pushString("lib").builtin("call_function_name", 3).builtin("probe", 1);
  c.pushInt(8).pushString("lib").builtin("call", 2, false);
  c.builtin("probe", 0);  // a dropped call leaves nothing behind
  c.ret();
  begin(c, {});
  pass();
  EXPECT_EQ(ints(), (std::vector<int32_t>{1005, 42, 8}));
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(ThreadTest, ExecFuncRestartsTheThreadWithItsArguments) {
  Code c;
  // The 111 lies below the two arguments of exec_func and must not reach `fresh`. That function
  // sees its argument count, 1, at local -1 and the 3 at local -2.
  c.pushInt(111).pushInt(3).pushInt(static_cast<int32_t>(fn("$fresh@GLOBAL"))).builtin("exec_func", 2, false);
  probeInt(c, 99).ret();
  c.label("fresh").local(Op::PushVariable, -1).builtin("probe", 1)
      .local(Op::PushVariable, -2).builtin("probe", 1).pushInt(0).ret();
  begin(c, {{"$fresh@GLOBAL", "fresh"}});
  pass();
  EXPECT_TRUE(probes.empty());  // the rest of the slice is given up
  EXPECT_EQ(m.mainThread()->depth, 0);
  pass();
  EXPECT_EQ(ints(), (std::vector<int32_t>{1, 3}));
  // Giving up the old frame and later returning from the new one must leave no heap object behind.
  EXPECT_EQ(m.heap().liveObjects(), 0u);
}

TEST_F(ThreadTest, RestartAndRestartKeepEndThreadsAndNameTheObject) {
  load("next", Code().pushInt(0).ret().image());
  for (bool keep : {false, true}) {
    restartObject.clear();
    keepSound = false;
    Code c;
    c.pushString("next").builtin(keep ? "restart_keep" : "restart", 1, false);
    probeInt(c, 1).ret();
    begin(c, {});
    int stop = pass();
    EXPECT_EQ(stop, keep ? 0 : kRestart);
    EXPECT_EQ(restartObject, "next");
    // The keepSound hook is called by plain `restart` and not by `restart_keep`. The stop code
    // differs in the same way: kRestart for the first, 0 for the second, while both name the
    // object and drop the rest of the slice.
    EXPECT_EQ(keepSound, !keep);
    EXPECT_TRUE(probes.empty());
  }
}

TEST_F(ThreadTest, ExitEndsThreadsAndANonZeroValueKeepsTheSound) {
  struct Case {
    int32_t n;
    bool keeps, ends;
  };
  // 0 ends the threads without the sound hook, 2 does both, and -1 only calls the hook: the script
  // runs on to its probe and stays in the wait.
  for (const Case& k : {Case{0, false, true}, Case{2, true, true}, Case{-1, true, false}}) {
    keepSound = false;
    probes.clear();
    Code c;
    c.pushInt(k.n).builtin("exit", 1, false);
    probeInt(c, 1);
    waitMs(c, -1);
    c.ret();
    begin(c, {});
    passes(2);
    EXPECT_EQ(keepSound, k.keeps) << k.n;
    EXPECT_EQ(m.threads().empty(), k.ends) << k.n;
    EXPECT_EQ(probes.size(), k.ends ? 0u : 1u) << k.n;
  }
}

TEST_F(ThreadTest, NativeCallLeavesTheResultOnTheCallersStack) {
  Code c;
  waitMs(c, -1);
  c.ret();
  c.label("f").local(Op::PushVariable, -2).pushInt(1).op(Op::AddInt).ret();
  begin(c, {{"$f@GLOBAL", "f"}});
  pass();  // the main thread now waits
  // The pushes and stackTop() act on the current thread, so the main thread is selected first.
  m.makeCurrent(m.mainThread());
  int32_t before = m.stackTop();
  m.pushInt(41);
  // This only enters the function: the depth goes to 1 and nothing has run yet. The slice below
  // runs it until it returns, and the 42 takes the place of the pushed 41, one entry above the old
  // top.
  callScriptFunction(m, fn("$f@GLOBAL"), 1);
  EXPECT_EQ(m.mainThread()->depth, 1);
  m.runSlice();
  EXPECT_EQ(m.mainThread()->depth, 0);
  EXPECT_EQ(m.stackTop(), before + 1);
  EXPECT_EQ(m.topEntry().asInt(), 42);
}

TEST_F(ThreadTest, ClicksAndSkipModeMoveWaitingFramesToTheirSkipTargets) {
  struct Case {
    ClickInput input;
    int32_t expected;  // 0: still waiting
  };
  for (const Case& k : {Case{{true, false, false, false}, 1}, Case{{false, false, false, true}, 1},
                        Case{{false, true, false, false}, 2}, Case{{false, false, true, false}, 3},
                        Case{{false, false, false, false}, 0}}) {
    probes.clear();
    Code c;
    // The three targets belong to the frame and have to be registered before the wait, since the
    // script gets no further until an input moves it.
    c.jump(Op::SkipA, "a").jump(Op::SkipB, "b").jump(Op::SkipC, "c");
    waitMs(c, -1);
    c.ret();
    c.label("a");
    probeInt(c, 1).ret().label("b");
    probeInt(c, 2).ret().label("c");
    probeInt(c, 3).ret();
    begin(c, {});
    pass();
    // Applied between passes, as the thread stands in its wait. It only moves the frame to the
    // target; the probe there runs in the next pass. The first and the last flag both lead to the
    // SkipA target.
    applyClickInput(m, k.input);
    Thread& t = *m.mainThread();
    EXPECT_EQ(t.clickA | t.clickB | t.clickC, 0);  // a jump in the innermost frame clears its flags
    pass();
    EXPECT_EQ(probes.empty() ? 0 : probes[0].i, k.expected);
  }
}

TEST(ThreadIds, FollowTheFirstAndRestartPastMinusThreeSkippingIdsInUse) {
  ThreadIds ids;
  auto none = [](int32_t) { return false; };
  ids.start(0);
  EXPECT_EQ(ids.next(none), 1);
  // start() derives the next id from the first one: 16389 - 16386 = 3, and 3 * 65536 is handed
  // out, then counted up by one. startAt() further down sets the next id directly.
  ids.start(16386 + 3);
  EXPECT_EQ(ids.next(none), 3 * 65536);
  EXPECT_EQ(ids.next(none), 3 * 65536 + 1);
  ids.startAt(-4);
  EXPECT_EQ(ids.next(none), -4);
  EXPECT_EQ(ids.next(none), -3);
  auto lowInUse = [](int32_t id) { return id == 1 || id == 2; };
  // After -3 the count goes on from 1: -2, -1 and 0 are not handed out, although the check calls
  // them free. Since 1 and 2 are in use, the next id is 3.
  EXPECT_EQ(ids.next(lowInUse), 3);
  EXPECT_EQ(ids.next(lowInUse), 4);
}

}  // namespace
}  // namespace sorven::vm::test
