#include "persist/machine_state.h"

#include <gtest/gtest.h>

#include "persist/persistence.h"
#include "vm/machine_fixture.h"

namespace sorven::persist {
namespace {

using vm::Op;
using vm::test::Code;

// A main thread five calls deep when it reaches `snap`: each function returns its callee's
// result plus one, the innermost 100 (104 in all), and the entry hands the result to `probe`.
class MachineStateTest : public vm::test::MachineTest {
 protected:
  MachineStateTest() {
    m.addPlain("snap", [this](vm::BuiltinCall&) {
      ++snaps;
      if (snaps == 1) {
        ASSERT_TRUE(takeMachineState(m, snapshot));
        m.createThread(77);  // another thread: never part of a save
      }
    });
    Code c;
    c.call("$f1@T", 0).builtin("probe", 1, false).pushInt(0).ret();
    for (int i = 1; i <= 4; ++i)
      c.label("f" + std::to_string(i)).call("$f" + std::to_string(i + 1) + "@T", 0).pushInt(1).op(Op::AddInt).ret();
    c.label("f5").line(42).builtin("snap", 0, false).pushInt(100).ret();
    std::map<std::string, std::string> functions;
    for (int i = 1; i <= 5; ++i) functions["$f" + std::to_string(i) + "@T"] = "f" + std::to_string(i);
    object = &load("test", c.image(functions));
  }
  // Runs the main thread's passes until it has ended.
  void runMain() {
    for (int pass = 0; pass < 50 && m.mainThread() && m.mainThread()->state == vm::ThreadState::Running; ++pass) {
      m.makeCurrent(m.mainThread());
      m.runSlice();
    }
  }
  bool restore(const Snapshot& s) {
    m.reset();
    return restoreMachineState(s, m, [this](const std::string& name) { return m.objects().find(name); });
  }

  vm::ScriptObject* object = nullptr;
  Snapshot snapshot;
  int snaps = 0;
};

TEST_F(MachineStateTest, ASaveFiveCallsDeepRestoresSixFramesAndReturnsThroughThem) {
  start(*object);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].i, 104);
  ASSERT_EQ(snapshot.frames.size(), 6u);
  EXPECT_EQ(snapshot.frames[5].object, "TEST.SVO");
  EXPECT_EQ(snapshot.frames[5].line, 42);

  std::optional<Snapshot> read = decodeSave(encodeSave(snapshot));
  ASSERT_TRUE(read);
  ASSERT_TRUE(restore(*read));
  EXPECT_EQ(m.threads().size(), 1u);  // only the main thread comes back
  EXPECT_EQ(m.mainThread()->depth, 5);
  runMain();
  EXPECT_EQ(snaps, 2);  // the call that took the snapshot runs again
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[1].i, 104);
}

TEST_F(MachineStateTest, FramesOutsideTheirObjectsAreRefusedAndTheMachineIsLeftAsItWas) {
  start(*object);
  uint32_t size = static_cast<uint32_t>(object->code.size());
  std::vector<std::pair<const char*, std::function<void(Snapshot&)>>> cases{
      {"missing object", [](Snapshot& s) { s.frames[2].object = "GONE.SVO"; }},
      {"position past the code", [&](Snapshot& s) { s.frames[5].position = size; }},
      {"skip target past the code", [&](Snapshot& s) { s.frames[1].skipA = size + 4; }},
      {"return target past the code", [&](Snapshot& s) { s.frames[0].returnTarget = 0xFFFFFFF0; }},
      {"base beyond the stack", [](Snapshot& s) { s.frames[3].base = 5000; }},
      {"top below the first entry", [](Snapshot& s) { s.frames[4].top = 0; }},
      {"no stack", [](Snapshot& s) { s.stack = {}; }},
  };
  for (auto& [what, damage] : cases) {
    Snapshot s = snapshot;
    damage(s);
    EXPECT_FALSE(restore(s)) << what;
    EXPECT_EQ(m.mainThread()->depth, 0) << what;
    EXPECT_EQ(m.mainThread()->top(), 1) << what;
  }
  // A negative skip target counts as unset, as 0 does.
  Snapshot s = snapshot;
  s.frames[1].skipA = 0xFFFFFFFF;
  EXPECT_TRUE(restore(s));
  EXPECT_EQ(m.mainThread()->frames[1].skipA, 0u);
}

// With snapshots disabled a save point still takes its info text, and the snapshot stays the
// one taken before; a forbidden save takes none either.
TEST_F(MachineStateTest, ASavePointWithSnapshotsDisabledKeepsTheOldSnapshot) {
  Persistence persistence(m, {});
  m.addPlain("point", [&](vm::BuiltinCall& call) { persistence.savePoint(call.stringArg(0)); });
  Code c;
  c.line(1).pushString("first").builtin("point", 1, false);
  c.line(2).pushString("second").builtin("point", 1, false);
  c.line(3).pushString("third").builtin("point", 1, false).pushInt(0).ret();
  start(load("points", c.image()), 1);  // one slice runs it to the end
  EXPECT_EQ(persistence.snapshot().info, "third");
  ASSERT_EQ(persistence.snapshot().frames.size(), 1u);
  EXPECT_EQ(persistence.snapshot().frames[0].line, 3);

  persistence.setSnapshotsEnabled(false);
  persistence.savePoint(std::string("fourth"));
  EXPECT_EQ(persistence.snapshot().info, "fourth");
  EXPECT_EQ(persistence.snapshot().frames[0].line, 3);
  persistence.setSnapshotsEnabled(true);
  persistence.setSaveAllowed(false);
  persistence.savePoint(std::nullopt);
  EXPECT_EQ(persistence.snapshot().info, "fourth");
  EXPECT_EQ(persistence.snapshot().frames[0].line, 3);
}

}  // namespace
}  // namespace sorven::persist
