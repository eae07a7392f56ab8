/*
 * Checks the save format from both sides: what encodeSave writes is read back by a separate layout
 * reader, and files built by a separate layout writer go through decodeSave and
 * restoreMachineState into a machine that then runs. Both routes use one loaded script object,
 * whose code probes four globals, so a restored save is judged by the values the script sees.
 * Positions and skip targets are absolute in the machine but relative to the object's start in a
 * save, so expectations differ by object->base.
 */
#include "persist/save_file.h"

#include <gtest/gtest.h>

#include "common/hash.h"
#include "common/whole_file.h"
#include "persist/independent_save.h"
#include "persist/machine_state.h"
#include "vm/machine_fixture.h"

namespace sorven::persist {
namespace {

using test::LayoutRecord;
using test::LayoutSave;
using vm::Op;
using vm::Scope;
using vm::Value;
using vm::ValueType;
using vm::test::Code;

class SaveFileTest : public vm::test::MachineTest {
 protected:
  SaveFileTest() {
    // Offset 0: probe the globals @a, @s and @arr[1] and @same[1]; a skip target at "skip".
    Code c;
    // Nothing in this code writes the globals, so the probed values have to come from the restored
    // save.
    c.line(3);
    c.global(Op::PushVariable, "@a").builtin("probe", 1, false);
    c.global(Op::PushVariable, "@s", ValueType::String).builtin("probe", 1, false);
    c.pushInt(1).element(Op::PushElement, Scope::Global, "@arr", ValueType::Int, 1).builtin("probe", 1, false);
    c.pushInt(1).element(Op::PushElement, Scope::Global, "@same", ValueType::Int, 1).builtin("probe", 1, false);
    // The label stands on the closing instructions, which keeps the skip target inside the
    // object's code; a target past the end makes a restore fail.
    c.label("skip").pushInt(0).ret();
    skip = c.at("skip");
    object = &load("test", c.image());
  }
  // Loaded objects outlive the reset, so the lookup by name still finds TEST.SVO while the frames
  // are rebuilt.
  bool restore(const Snapshot& s) {
    m.reset();
    return restoreMachineState(s, m, [this](const std::string& name) { return m.objects().find(name); });
  }
  void runMain() {
    // The pass limit ends the loop if the script never does. The main thread is fetched anew for
    // every pass because it can be gone once the script has returned.
    for (int pass = 0; pass < 20 && m.mainThread() && m.mainThread()->state == vm::ThreadState::Running; ++pass) {
      m.makeCurrent(m.mainThread());
      m.runSlice();
    }
  }

  vm::ScriptObject* object = nullptr;
  uint32_t skip = 0;
};

TEST_F(SaveFileTest, ARuntimeWrittenSaveReadsByTheLayout) {
  m.reset();
  vm::Heap& heap = m.heap();
  vm::Handle array = heap.newArray(ValueType::IntArray, 3, 1, 1);
  // Two globals are about to hold this handle, so a second reference is taken to match them.
  heap.retain(array);
  m.globals().records() = {{crc32("@a"), ValueType::Int, Scope::Global, 42},
                           {crc32("@arr"), ValueType::IntArray, Scope::Global, array},
                           {crc32("@same"), ValueType::IntArray, Scope::Global, array}};
  m.mainThread()->variables.records() = {{crc32("%t"), ValueType::String, Scope::Thread, heap.newString("thread")}};
  // The reset leaves one entry on the stack, so this value becomes entry 1 and the frame is saved
  // with base 1 and top 2.
  m.pushInt(9);
  vm::Frame& f = m.frame();
  f.position = object->base + 8 + 16;  // as inside a built-in call 16 bytes into the code
  f.line = 7;
  // Skip and return targets are set as absolute positions; the save must hold them without the
  // base, here as skip and 2.
  f.skipA = object->base + skip;
  f.returnTarget = object->base + 2;

  Snapshot s;
  ASSERT_TRUE(takeMachineState(m, s));
  // The text has a double-byte character on either side of the mark, and the info is expected back
  // byte for byte.
  s.info = "章∵comment";
  s.thumbnail = {2, 1, {1, 2, 3, 0, 4, 5, 6, 0}};
  s.record.musicName = "bgm01";
  s.record.musicSecond = "bgm01b";
  s.record.musicVolume = 800;
  s.record.loops[2] = {"rain", "", 500};
  s.record.consoleOn = 1;
  s.record.messageLog = {'l', 'o', 'g'};
  std::vector<uint8_t> file = encodeSave(s);

  LayoutSave read = test::readLayout(file);
  EXPECT_EQ(read.info, s.info);
  // Depth is the index of the innermost frame, not a count: one frame gives depth 0.
  EXPECT_EQ(read.depth, 0);
  EXPECT_EQ(read.width, 2);
  EXPECT_EQ(read.height, 1);
  EXPECT_EQ(read.thumbnail, s.thumbnail.pixels);
  EXPECT_EQ(read.music[0], "bgm01");
  EXPECT_EQ(read.music[1], "bgm01b");
  EXPECT_EQ(read.musicVolume, 800);
  EXPECT_EQ(read.loops[2][0], "rain");
  EXPECT_EQ(read.loopVolume[2], 500);
  EXPECT_EQ(read.consoleOn, 1);
  EXPECT_EQ(read.messageLog[2], 'g');
  ASSERT_EQ(read.frames.size(), 1u);
  EXPECT_EQ(read.frames[0].object, "TEST.SVO");
  // The live position was base + 24. With the main thread current, taking the state steps back 8
  // bytes to 16, so a restored script makes the built-in call again.
  EXPECT_EQ(read.frames[0].position, 16u);  // relative to the object, at the call's start
  EXPECT_EQ(read.frames[0].line, 7);
  EXPECT_EQ(read.frames[0].base, 1);
  EXPECT_EQ(read.frames[0].top, 2);
  EXPECT_EQ(read.frames[0].skip[0], skip);
  // A skip target that was never set stays 0 and does not have the base subtracted.
  EXPECT_EQ(read.frames[0].skip[1], 0u);
  EXPECT_EQ(read.frames[0].returnTarget, 2u);
  ASSERT_EQ(read.globals.size(), 3u);
  EXPECT_EQ(read.globals[0].value, 42u);
  EXPECT_EQ(read.globals[1].offset, read.globals[2].offset);  // one array, written once
  ASSERT_EQ(read.threads.size(), 1u);
  EXPECT_EQ(read.threads[0].type, 2u);
  // A pooled string starts with a 12-byte header; its 7 bytes here are "thread" and the closing
  // zero.
  EXPECT_EQ(test::zeroText(read.pool, read.threads[0].offset + 12, 7), "thread");
  ASSERT_EQ(read.stack.size(), 2u);
  EXPECT_EQ(read.stack[1].value, 9u);
  // The array (3 elements) then the string: 20 + 12 + 4, then 12 + 7.
  EXPECT_EQ(read.pool.size(), 36u + 19u);
  EXPECT_EQ(test::le32(read.pool, 0), 2u);  // referred to twice
}

// A save point in another thread finds the main thread parked where its next pass goes on.
TEST_F(SaveFileTest, ASavePointOfAnotherThreadKeepsTheMainThreadsPosition) {
  m.reset();
  m.frame().position = object->base + 16;
  // Thread 5 is now current, yet the single saved frame is the main thread's. Its position stays
  // 16: the 8-byte step back applies to a thread stopped inside a call, not to one parked between
  // passes.
  m.makeCurrent(&m.createThread(5));
  Snapshot s;
  ASSERT_TRUE(takeMachineState(m, s));
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.frames[0].position, 16u);
}

TEST_F(SaveFileTest, AnIndependentlyWrittenSaveLoadsAndRuns) {
  LayoutSave w;
  w.info = "made by hand";
  // Position 0 restarts the code from its first instruction, so all four probes run after the
  // restore.
  w.frames.push_back({"TEST.SVO", 0, 1, 1, 0, 3, {skip, 0, 0}, 0, 0});
  uint32_t text = test::poolString(w.pool, "hello");
  uint32_t array = test::poolIntArray(w.pool, 2, 1, 1, {5, 6});
  // Types 0, 2 and 3 are integer, string and integer array. The integer sits in the last field,
  // while the others carry a pool offset in the third; @arr and @same name the same offset.
  w.globals = {{crc32("@a"), 0, 0, 42}, {crc32("@s"), 2, text, 0}, {crc32("@arr"), 3, array, 0},
               {crc32("@same"), 3, array, 0}};
  w.stack = {{0, 0, 0, 0}};
  std::optional<Snapshot> s = decodeSave(test::writeLayout(w));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->info, "made by hand");
  ASSERT_TRUE(restore(*s));
  std::vector<Value>& globals = m.globals().records();
  ASSERT_EQ(globals.size(), 4u);
  // Equal offsets must become one handle, not two copies of the array.
  EXPECT_EQ(globals[2].word, globals[3].word);
  EXPECT_EQ(m.mainThread()->frames[0].skipA, object->base + skip);
  runMain();
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[0].i, 42);
  EXPECT_EQ(probes[1].s, "hello");
  EXPECT_EQ(probes[2].i, 5);  // indices count from 1
  EXPECT_EQ(probes[3].i, 5);
}

TEST_F(SaveFileTest, CountsAndSizesBeyondTheFileAreRefused) {
  LayoutSave w;
  w.frames.push_back({"TEST.SVO", 0, 1, 1, 0, 0, {0, 0, 0}, 0, 0});
  w.width = 1, w.height = 1, w.thumbnail = {1, 2, 3, 0};
  w.globals = {{1, 2, test::poolString(w.pool, "x"), 0}};
  w.stack = {{0, 0, 0, 0}};
  std::vector<uint8_t> good = test::writeLayout(w);
  // The undamaged file has to load first, or the refusals below would prove nothing about the
  // single field changed in each.
  ASSERT_TRUE(decodeSave(good));
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  // Some values are picked for 32-bit wraparound: width 0x40000000 times 4 bytes a pixel, or
  // 0x10000000 globals times 16 bytes a record, both give 2^32, which truncates to 0 and would
  // look like an empty section.
  for (const Case& c : {Case{"depth", 528, 256}, Case{"negative depth", 528, 0xFFFFFFFF}, Case{"width", 532, 0x40000000},
                        Case{"height", 536, 0x7FFFFFFF}, Case{"negative height", 536, 0x80000000},
                        Case{"globals", 540, 0x10000000}, Case{"thread variables", 544, 2},
                        Case{"stack", 548, 0xFFFFFFFF}, Case{"pool", 552, 1000}, Case{"magic", 0, 0}}) {
    std::vector<uint8_t> bad = good;
    test::putLe32(bad, c.offset, c.value);
    EXPECT_FALSE(decodeSave(bad)) << c.what;
  }
  // The cuts run from an empty file to one lacking just its last byte, so a partial read must be
  // noticed at the start, in the middle and at the end.
  for (size_t cut : {size_t{0}, size_t{15}, size_t{42335}, good.size() - 1}) {
    std::vector<uint8_t> shorter(good.begin(), good.begin() + cut);
    EXPECT_FALSE(decodeSave(shorter)) << cut;
  }
}

// The fuzz target's seed, made by fuzz/corpus/make_seeds.sh from the layout, must load: a seed the
// reader refuses would leave the fuzzer outside every frame check.
TEST_F(SaveFileTest, TheFuzzSeedLoadsIntoItsObject) {
  std::optional<std::vector<uint8_t>> seed =
      readWholeFile(std::string(SORVEN_SOURCE_DIR) + "/fuzz/corpus/fuzz_save_file/frame_and_pool.sav");
  ASSERT_TRUE(seed);
  std::optional<Snapshot> s = decodeSave(*seed);
  ASSERT_TRUE(s);
  // The object must be loaded before the restore, since the seed's frame refers to it as FUZZ.SVO.
  load("fuzz", Code().pushInt(1).pushInt(2).op(Op::AddInt).ret().image());
  m.reset();
  ASSERT_TRUE(restoreMachineState(*s, m, [this](const std::string& name) { return m.objects().find(name); }));
  vm::Heap& heap = m.heap();
  std::vector<Value>& globals = m.globals().records();
  ASSERT_EQ(globals.size(), 4u);
  EXPECT_EQ(heap.text(globals[0].word), "x");
  // Two of the seed's globals share one pool object and must come back as the same handle.
  EXPECT_EQ(globals[1].word, globals[2].word);
  const vm::ArrayObject* strings = heap.array(globals[3].word);
  ASSERT_EQ(strings->elements.size(), 2u);
  EXPECT_EQ(heap.text(strings->elements[0]), "");
  EXPECT_EQ(heap.text(strings->elements[1]), "y");
  // The seed stores the target as 12, and the restore adds the base of wherever the object was
  // loaded.
  EXPECT_EQ(m.mainThread()->frames[0].skipA, m.objects().find("FUZZ.SVO")->base + 12);
}

}  // namespace
}  // namespace sorven::persist
