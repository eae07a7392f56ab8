// Common instructions run inline in the dispatch loop, each falling back to the general handler
// for operands it does not take (other types, slots off the stack, targets outside the object).
// Each program here runs twice: as written, and with a no-operation after every instruction;
// both must agree with the values worked out by hand.

#include <functional>

#include "vm/machine_fixture.h"

namespace sorven::vm::test {
namespace {

using Step = std::function<void(Code&)>;

Step pushInt(int32_t v) { return [=](Code& c) { c.pushInt(v); }; }
Step pushFloat(float v) { return [=](Code& c) { c.pushFloat(v); }; }
Step op(Op code) { return [=](Code& c) { c.op(code); }; }
Step local(Op opcode, int16_t slot, ValueType type = ValueType::Int, int step = 0) {
  return [=](Code& c) { c.local(opcode, slot, type, step); };
}
Step global(Op opcode) { return [=](Code& c) { c.global(opcode, "@g@GLOBAL"); }; }
Step jump(Op opcode, const std::string& target) { return [=](Code& c) { c.jump(opcode, target); }; }
Step label(const std::string& name) { return [=](Code& c) { c.label(name); }; }
Step probe() { return [](Code& c) { c.builtin("probe", 1); }; }

constexpr Op kAssign = Op::SetIntPop, kAddAssign = Op::AddSetIntPop, kPushVar = Op::PushVariable, kNop = Op::Nop;
constexpr Op kJumpIfTrue = Op::JumpIfTrue, kJumpIfFalse = Op::JumpIfFalse, kJump = Op::Jump;

// Locals: _0 = 7 (int), _1 = 0 (int), _2 = 2.5 (float); @g = 5.
std::vector<Step> prologue() {
  return {[](Code& c) { c.locals(std::string("\0\0\1", 3)); },
          pushInt(7), local(kAssign, 0), pushInt(5), global(kAssign),
          pushFloat(2.5f), local(Op::SetFloatPop, 2, ValueType::Float)};
}

Code assemble(const std::vector<Step>& body, bool separated) {
  Code c;
  std::vector<Step> steps = prologue();
  steps.insert(steps.end(), body.begin(), body.end());
  for (const Step& s : steps) {
    s(c);
    if (separated) c.op(kNop);
  }
  c.ret();
  return c;
}

class PairedInstructions : public MachineTest {
 protected:
  // The probed ints of the program, checked to be the same with and without pairing, as is the
  // number of live strings and arrays afterwards.
  std::vector<int32_t> ints(const std::vector<Step>& body) {
    std::vector<int32_t> results[2];
    size_t liveObjects[2];
    for (bool separated : {false, true}) {
      probes.clear();
      run(assemble(body, separated));
      for (const Probe& p : probes) results[separated].push_back(p.i);
      liveObjects[separated] = m.heap().liveObjects();
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(liveObjects[0], liveObjects[1]);
    EXPECT_TRUE(errors.reports.empty());
    return results[0];
  }
};

TEST_F(PairedInstructions, OperatorsWithTheRightOperandOnTheStackAVariableOrAConstant) {
  struct Case {
    Op op;
    int32_t sevenFive, fiveSeven;  // 7 op 5, 5 op 7
  };
  const Case cases[] = {{Op::AddInt, 12, 12}, {Op::SubInt, 2, -2}, {Op::MulInt, 35, 35},
                        {Op::LeInt, 0, 1}, {Op::LtInt, 0, 1},
                        {Op::GeInt, -1, 0},  {Op::GtInt, 1, 0},  {Op::EqInt, 0, 0},   {Op::NeInt, 1, 1}};
  for (const Case& c : cases) {
    std::vector<int32_t> got = ints({
        local(kPushVar, 0), global(kPushVar), op(c.op), probe(),                             // variable
        local(kPushVar, 0), pushInt(5), op(c.op), probe(),                                   // constant
        local(kPushVar, 0), pushInt(5), pushInt(0), op(Op::AddInt), op(c.op), probe(),            // both stacked
        global(kPushVar), local(kPushVar, 0), op(c.op), probe(),
        pushInt(5), pushInt(7), op(c.op), probe(),
    });
    EXPECT_EQ(got, (std::vector<int32_t>{c.sevenFive, c.sevenFive, c.sevenFive, c.fiveSeven, c.fiveSeven}))
        << opcodeInfo(c.op).mnemonic;
  }
}

TEST_F(PairedInstructions, ResultsFeedJumpsAndAssignments) {
  EXPECT_EQ(ints({
                local(kPushVar, 0), pushInt(10), op(Op::LtInt), jump(kJumpIfFalse, "a"),  // 7 < 10: falls through
                pushInt(1), probe(), label("a"),
                local(kPushVar, 0), global(kPushVar), op(Op::GeInt), jump(kJumpIfTrue, "b"),  // 7 >= 5 is -1: jumps
                pushInt(2), probe(), label("b"),
                local(kPushVar, 0), pushInt(3), op(Op::MulInt), global(kAssign),             // @g = 21
                local(kPushVar, 0), global(kPushVar), op(Op::AddInt), local(kAddAssign, 0),  // _0 += 28
                pushInt(4), local(kAddAssign, 0),                                       // _0 = 39
                global(kPushVar), local(kAssign, 1),                                    // _1 = 21
                local(kPushVar, 1), global(kAddAssign),                                 // @g = 42
                local(kPushVar, 0), probe(), local(kPushVar, 1), probe(), global(kPushVar), probe(),
            }),
            (std::vector<int32_t>{1, 39, 21, 42}));
}

TEST_F(PairedInstructions, FloatOperatorsWithLocalsAndConstants) {
  const ValueType kFloat = ValueType::Float;
  EXPECT_EQ(ints({
                local(kPushVar, 2, kFloat), pushFloat(2.0f), op(Op::MulFloat), op(Op::FloatToInt), probe(),  // 5
                local(kPushVar, 2, kFloat), local(kPushVar, 2, kFloat), op(Op::AddFloat),
                pushFloat(0.5f), op(Op::SubFloat), op(Op::FloatToInt), probe(),                        // 4
                local(kPushVar, 2, kFloat), pushFloat(2.5f), op(Op::LtFloat), probe(),                 // 0
                pushFloat(1.0f), local(kPushVar, 2, kFloat), op(Op::LtFloat), probe(),                 // -1
                local(kPushVar, 2, kFloat), pushFloat(3.0f), op(Op::GtFloat), jump(kJumpIfFalse, "a"),
                pushInt(1), probe(), label("a"),                                                       // skipped
                local(kPushVar, 2, kFloat), pushFloat(2.0f), op(Op::SubFloat), jump(kJumpIfTrue, "b"),
                pushInt(2), probe(), label("b"),                                                       // jumps: 0.5
                pushFloat(1.5f), local(Op::AddSetFloatPop, 2, kFloat),                                 // _2 = 4
                local(kPushVar, 2, kFloat), local(Op::MulSetFloatPop, 2, kFloat),                      // _2 = 16
                local(kPushVar, 2, kFloat), op(Op::FloatToInt), probe(),
                pushFloat(0.25f), local(Op::SetFloatPop, 2, kFloat),
                local(kPushVar, 2, kFloat), pushFloat(4.0f), op(Op::MulFloat), op(Op::FloatToInt), probe(),  // 1
                local(kPushVar, 0, kFloat), pushFloat(0.5f), op(Op::AddFloat), op(Op::FloatToInt), probe(),  // int _0 read as a float
            }),
            (std::vector<int32_t>{5, 4, 0, -1, 16, 1, 7}));
}

TEST_F(PairedInstructions, ADroppedLoadKeepsItsStep) {
  EXPECT_EQ(ints({
                local(kPushVar, 0, ValueType::Int, 3), op(Op::Pop),                  // _0++
                local(kPushVar, 0, ValueType::Int, 2), op(Op::Pop),                  // --_0
                local(kPushVar, 0, ValueType::Int, 1), op(Op::Pop),                  // ++_0
                local(kPushVar, 2, ValueType::Float, 4), op(Op::Pop),                // _2--
                local(kPushVar, 0), probe(), local(kPushVar, 2, ValueType::Float), op(Op::FloatToInt), probe(),
            }),
            (std::vector<int32_t>{8, 1}));
}

TEST_F(PairedInstructions, StringConstantsConcatenatedComparedAndAppended) {
  auto text = [](const std::string& t) -> Step { return [=](Code& c) { c.pushString(t); }; };
  auto stringGlobal = [](Op opcode) -> Step { return [=](Code& c) { c.global(opcode, "@s@GLOBAL", ValueType::String); }; };
  EXPECT_EQ(ints({
                text("abc"), text("ABD"), op(Op::LtString), probe(),                               // folded: 1
                text("A\x82\x60"), text("a\x82\x81"), op(Op::EqString), probe(),                  // full-width A folds: 1
                text("ab"), stringGlobal(Op::SetStringPop), text("cd"), stringGlobal(Op::AddSetStringPop),
                stringGlobal(kPushVar), text("ABCD"), op(Op::EqString), probe(),                    // 1
                stringGlobal(kPushVar), text("e"), op(Op::AddString), text("abcdf"), op(Op::GeString), probe(),  // 0
                pushInt(5), text("x"), op(Op::AddString), text("x"), op(Op::NeString), probe(),    // "" + "x": 0
                pushInt(1), text("a"), op(Op::EqString), probe(),                                 // an int is no string: 0
            }),
            (std::vector<int32_t>{1, 1, 1, 0, 0, 0}));
}

TEST_F(PairedInstructions, StringsComparedWithConstantsFeedJumps) {
  // "abc" is pushed first, so it is local 3, the entry just above the locals.
  auto text = [](const std::string& t) -> Step { return [=](Code& c) { c.pushString(t); }; };
  Step abc = local(kPushVar, 3, ValueType::String);
  EXPECT_EQ(ints({
                text("abc"),
                abc, text("ABC"), op(Op::EqString), probe(),                                            // 1
                abc, text("abd"), op(Op::LtString), jump(kJumpIfFalse, "x"), pushInt(1), probe(), label("x"),  // 1
                abc, text("abc"), op(Op::NeString), jump(kJumpIfTrue, "y"), pushInt(2), probe(), label("y"),   // 2
                text("b"), text("a"), op(Op::GtString), jump(kJumpIfFalse, "z"), pushInt(3), probe(), label("z"),  // 3
                abc, text("zzz"), op(Op::GeString), jump(kJumpIfFalse, "w"), pushInt(4), probe(), label("w"),  // jumps
            }),
            (std::vector<int32_t>{1, 1, 2, 3}));
}

TEST_F(PairedInstructions, CasesAgainstConstants) {
  // switch (_0 = 7), each case laid out as the compiler does: the constant is pushed, the case
  // jumps past its body unless it holds, and both ways begin by popping the constant.
  struct Case {
    Op op;
    int32_t constant;
  };
  const Case cases[] = {{Op::CaseEq, 5}, {Op::CaseEq, 7}, {Op::CaseGt, 9}, {Op::CaseLt, 9},
                        {Op::CaseLe, 7}, {Op::CaseGe, 8}, {Op::CaseGe, 6}};
  std::vector<Step> body = {local(kPushVar, 0), jump(Op::Switch, "cases"), label("cases")};
  for (int i = 0; i < 7; ++i) {
    std::string skip = "skip" + std::to_string(i), end = "end" + std::to_string(i);
    for (const Step& s : {pushInt(cases[i].constant), jump(cases[i].op, skip), op(Op::Pop), pushInt(i + 1), probe(),
                          jump(kJump, end), label(skip), op(Op::Pop), label(end)})
      body.push_back(s);
  }
  EXPECT_EQ(ints(body), (std::vector<int32_t>{2, 3, 5, 6}));
}

TEST_F(PairedInstructions, CountingLoop) {
  // _1 = 0; _0 = 0; while (_0 < 5) { _1 = _1 + _0; _0 += 1 }
  EXPECT_EQ(ints({
                pushInt(0), local(kAssign, 1), pushInt(0), local(kAssign, 0), label("loop"),
                local(kPushVar, 0), pushInt(5), op(Op::LtInt), jump(kJumpIfFalse, "end"),
                local(kPushVar, 1), local(kPushVar, 0), op(Op::AddInt), local(kAssign, 1),
                pushInt(1), local(kAddAssign, 0), jump(kJump, "loop"), label("end"),
                local(kPushVar, 1), probe(), local(kPushVar, 0), probe(),
            }),
            (std::vector<int32_t>{10, 5}));
}

TEST_F(PairedInstructions, ASecondPushMayReadTheEntryTheFirstFilled) {
  // Slot 3 lies just above the three locals: the entry the push of _0 fills (an old 100 is
  // left there first).
  EXPECT_EQ(ints({pushInt(100), op(Op::Pop), local(kPushVar, 0), local(kPushVar, 3), op(Op::AddInt), probe()}),
            (std::vector<int32_t>{14}));
}

TEST_F(PairedInstructions, OperandsOfOtherTypesTakeTheGeneralPath) {
  EXPECT_EQ(ints({
                local(kPushVar, 0), local(kPushVar, 2, ValueType::Float), op(Op::AddInt), probe(),  // 7 + (int)2.5
                pushFloat(1.5f), pushInt(2), op(Op::LtInt), probe(),                              // (int)1.5 < 2
                pushFloat(2.5f), local(kAddAssign, 0), local(kPushVar, 0), probe(),           // _0 += word of 2.5
                pushFloat(1.0f), op(Op::Pop), [](Code& c) { c.pushString("dropped"); }, op(Op::Pop),
                local(kPushVar, 0), probe(),
            }),
            (std::vector<int32_t>{9, 1, 7 + 0x40200000, 7 + 0x40200000}));
}

TEST_F(PairedInstructions, MalformedPairsAreReportedNotExecuted) {
  // A compare feeding a jump out of the object: the jump is reported and not taken.
  run(Code().pushInt(1).pushInt(2).op(Op::LtInt).op(kJumpIfTrue).i32(1000).pushInt(9).builtin("probe", 1).ret());
  ASSERT_EQ(errors.reports.size(), 1u);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].i, 9);

  // A compare whose jump is cut off by the end of the object (the sanitizers see any read past it).
  errors.reports.clear();
  run(Code().pushInt(1).pushInt(2).op(Op::LtInt).op(kJumpIfFalse).u16(0));
  EXPECT_EQ(errors.reports.size(), 1u);

  // A pop with nothing above entry 0: the frame is abandoned.
  errors.reports.clear();
  probes.clear();
  run(Code().op(Op::Pop).pushInt(0).op(Op::Pop).pushInt(9).builtin("probe", 1).ret());
  EXPECT_EQ(errors.reports.size(), 1u);
  EXPECT_TRUE(probes.empty());

  // A constant assigned to a local beyond the stack top: the frame is abandoned.
  errors.reports.clear();
  probes.clear();
  run(Code().pushInt(1).local(kAssign, 300).pushInt(9).builtin("probe", 1).ret());
  EXPECT_EQ(errors.reports.size(), 1u);
  EXPECT_TRUE(probes.empty());
}

TEST_F(PairedInstructions, PushesBeyondTheStackCapacityGrowTheStack) {
  // _0 = 0; while (_0 < 3000) { push _0 * 2; _0 += 1 }: 3000 entries stay on the stack.
  std::vector<Step> body = {
      pushInt(0), local(kAssign, 0), label("loop"),
      local(kPushVar, 0), pushInt(3000), op(Op::LtInt), jump(kJumpIfFalse, "end"),
      local(kPushVar, 0), pushInt(2), op(Op::MulInt), pushInt(1), local(kAddAssign, 0), jump(kJump, "loop"),
      label("end"), [](Code& c) {
        c.builtin("probe", 1, false).builtin("probe", 1, false).builtin("probe", 2998, false);
      }};
  for (bool separated : {false, true}) {
    probes.clear();
    run(assemble(body, separated));
    ASSERT_EQ(probes.size(), 3000u);
    EXPECT_EQ(probes[0].i, 5998);
    EXPECT_EQ(probes[1].i, 5996);
    EXPECT_EQ(probes[2].i, 5994);  // the last probe's first argument is the top entry
    EXPECT_EQ(probes.back().i, 0);
    EXPECT_GE(m.mainThread()->stack.size(), 3000u);
  }
}

TEST_F(PairedInstructions, TheInstructionBudgetCountsEveryInstructionOfASequence) {
  // The slice's start takes one count, `locals` one, and each `_0 += 1` two: a budget of b
  // leaves _0 at (b - 2) / 2, with the last constant pushed when b is odd.
  Code c;
  c.locals(std::string(1, '\0'));
  for (int i = 0; i < 6; ++i) c.pushInt(1).local(kAddAssign, 0);
  c.ret();
  ScriptObject& object = load("budget", c.image());
  for (int budget = 2; budget <= 12; ++budget) {
    m.reset();
    m.frame().position = object.entryAddress();
    m.limitInstructions(budget);
    m.runSlice();
    const Frame& frame = m.mainThread()->frames[0];
    EXPECT_EQ(m.mainThread()->stack[static_cast<size_t>(frame.base)].asInt(), (budget - 2) / 2) << budget;
    EXPECT_EQ(frame.top - frame.base, 1 + (budget - 2) % 2) << budget;
  }
}

TEST_F(PairedInstructions, LoopsStillYieldWhenTheInstructionBudgetRunsOut) {
  Code loop;
  loop.label("loop").pushInt(1).pushInt(1).op(Op::EqInt).jump(kJumpIfTrue, "loop").ret();
  ScriptObject& object = load("loop", loop.image());
  m.reset();
  m.frame().position = object.entryAddress();
  m.limitInstructions(1000);
  m.runSlice();
  EXPECT_EQ(m.stopCode(), kYield);
  EXPECT_EQ(m.mainThread()->state, ThreadState::Running);
}

}  // namespace
}  // namespace sorven::vm::test
