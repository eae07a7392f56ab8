// Threads, events, object calls and waits, run pass by pass as the frame loop runs them.

#include <gtest/gtest.h>

#include "common/format.h"
#include "platform/message_box.h"
#include "vm/loader.h"
#include "vm/machine_fixture.h"
#include "vm/thread_builtins.h"
#include "vm/threads.h"
#include "vm/wait_builtins.h"

namespace sorven::vm::test {
namespace {

class FakeTime final : public ScriptTime {
 public:
  int32_t now() const override { return held ? heldAt : clock; }
  int32_t unheld() const override { return clock; }
  void setHold(bool hold) override {
    if (hold && !held) heldAt = clock;
    held = hold;
  }
  void setRate(double r) override { rate = r; }
  void addOffset(int32_t delta) override { clock += delta, heldAt += delta; }
  int32_t clock = 1000, heldAt = 0;
  bool held = false;
  double rate = 1.0;
};

class NoObjects final : public ObjectSource {
 public:
  bool exists(const std::string&) override { return false; }
  uint64_t fileTime(const std::string&) override { return 0; }
  std::optional<std::vector<uint8_t>> read(const std::string&) override { return std::nullopt; }
  void registerSets(const std::vector<std::string>&) override {}
  std::optional<std::string> locateLoose(const std::string&) override { return std::nullopt; }
};

uint32_t fn(const std::string& name) { return crc32(name); }

class ThreadTest : public MachineTest {
 protected:
  ThreadTest() : boxes(platform::makeHeadlessMessageBoxes(false)), loader(m, source, *boxes, "t") {
    registerWaitBuiltins(m, {&time, &input, &frames, false});
    RestartHooks hooks;
    hooks.setRestartObject = [this](const std::string& name) { restartObject = name; };
    hooks.keepSound = [this] { keepSound = true; };
    registerThreadBuiltins(m, loader, hooks);
  }

  // Starts the main thread at the object's entry without running it.
  ScriptObject& begin(const Code& code, const std::map<std::string, std::string>& functions) {
    ScriptObject& o = load("main", code.image(functions));
    m.reset();
    m.frame().position = o.entryAddress();
    return o;
  }
  // One frame loop pass: the clock moves on 1 ms.
  int pass() {
    ++time.clock;
    int stop = runThreadSlices(m);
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
  PlayInput input;
  FrameState frames;
  NoObjects source;
  std::unique_ptr<platform::MessageBoxes> boxes;
  ObjectLoader loader;
  std::string restartObject;
  bool keepSound = false;
};

// Shorthands for the script side.
Code& probeInt(Code& c, int32_t v) { return c.pushInt(v).builtin("probe", 1); }
Code& waitMs(Code& c, int32_t ms) { return c.pushInt(ms).builtin("wait", 1, false); }
Code& beginThread(Code& c, const std::string& function, bool child = false) {
  return c.pushInt(static_cast<int32_t>(fn(function))).builtin(child ? "thread_begin_child" : "thread_begin", 1);
}
Code& hook(Code& c, const std::string& event, const std::string& function, bool first = false) {
  return c.pushInt(static_cast<int32_t>(fn(function))).pushString(event)
      .builtin(first ? "event_hook_first" : "event_hook", 2, false);
}

TEST_F(ThreadTest, NewThreadRunsInTheNextPassAfterTheRunningOnes) {
  Code c;
  beginThread(c, "$older@GLOBAL").op(0x82F);
  waitMs(c, 1);
  beginThread(c, "$newer@GLOBAL").op(0x82F);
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

TEST(ThreadIds, FollowTheFirstAndRestartPastMinusThreeSkippingIdsInUse) {
  ThreadIds ids;
  auto none = [](int32_t) { return false; };
  ids.start(0);
  EXPECT_EQ(ids.next(none), 1);
  ids.start(16386 + 3);
  EXPECT_EQ(ids.next(none), 3 * 65536);
  EXPECT_EQ(ids.next(none), 3 * 65536 + 1);
  ids.startAt(-4);
  EXPECT_EQ(ids.next(none), -4);
  EXPECT_EQ(ids.next(none), -3);
  auto lowInUse = [](int32_t id) { return id == 1 || id == 2; };
  EXPECT_EQ(ids.next(lowInUse), 3);
  EXPECT_EQ(ids.next(lowInUse), 4);
}

}  // namespace
}  // namespace sorven::vm::test
