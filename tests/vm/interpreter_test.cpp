/*
 * Runs short bytecode programs on the virtual machine and checks what they hand to the probe
 * builtin, what is reported and what state is left. A single program goes through run(); tests
 * with several objects or passes load images, set the frame's position and step the machine
 * themselves. Operands are pushed left one first, but call arguments last one first, so the first
 * argument is on top. A probe called in the keeping form also leaves its own result on the stack,
 * which matters wherever the stack is checked.
 */
#include <cmath>

#include "common/format.h"
#include "common/sjis.h"
#include "vm/machine_fixture.h"

namespace sorven::vm::test {
namespace {

using VT = ValueType;

// The code after set.sa is no instruction.
constexpr uint16_t kUndefinedCode = code(Op::SetStringArray) + 1;

struct IntCase {
  int32_t left, right;
  Op op;
  int32_t expected;
};

class IntOperators : public MachineTest, public ::testing::WithParamInterface<IntCase> {};

// The report list must stay empty as well: division by zero and overflow have defined results here
// and are not errors.
TEST_P(IntOperators, GiveTheDefinedResult) {
  const IntCase& c = GetParam();
  run(Code().pushInt(c.left).pushInt(c.right).op(c.op).builtin("probe", 1).ret());
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].type, VT::Int);
  EXPECT_EQ(probes[0].i, c.expected);
  EXPECT_TRUE(errors.reports.empty());
}

// 7 / 0 gives 70000 and 7 % 0 gives 0. Division truncates toward zero, so -7 / 2 is -3 with
// remainder -1. INT32_MIN / -1 is undefined in C++ and has to be handled apart. Shift counts use
// their low five bits: 33 acts as 1, so 1 becomes 2 and -8 becomes -4 with its sign kept. A true
// GeInt gives -1, while GtInt, LtInt and LeInt give 1.
INSTANTIATE_TEST_SUITE_P(Table, IntOperators, ::testing::Values(
    IntCase{7, 0, Op::DivInt, 70000}, IntCase{7, 0, Op::ModInt, 0},
    IntCase{-7, 2, Op::DivInt, -3}, IntCase{-7, 2, Op::ModInt, -1},
    IntCase{INT32_MIN, -1, Op::DivInt, INT32_MIN}, IntCase{INT32_MIN, -1, Op::ModInt, 0},
    IntCase{3, 2, Op::GeInt, -1}, IntCase{2, 3, Op::GeInt, 0}, IntCase{3, 2, Op::GtInt, 1}, IntCase{2, 3, Op::LtInt, 1},
    IntCase{3, 3, Op::LeInt, 1}, IntCase{1, 33, Op::ShlInt, 2}, IntCase{-8, 33, Op::ShrInt, -4},
    IntCase{2, 0, Op::LogicalAnd, 0}, IntCase{2, 0, Op::LogicalOr, 1},
    IntCase{6, 3, Op::XorInt, 5}, IntCase{INT32_MAX, 1, Op::AddInt, INT32_MIN}));

TEST_F(MachineTest, FloatOperatorsComputeInDoubleAndCompareToMinusOne) {
  run(Code()
          .pushFloat(7.0f).pushFloat(0.0f).op(Op::DivFloat).builtin("probe", 1)
          .pushFloat(2.0f).pushFloat(3.0f).op(Op::LtFloat).builtin("probe", 1)
          .pushFloat(3.0f).pushInt(2).op(Op::GeFloat).builtin("probe", 1)
          .pushInt(1).pushFloat(0.5f).op(Op::AddFloat).builtin("probe", 1)
          .pushFloat(1.5f).op(Op::NegFloat).builtin("probe", 1)
          .pushFloat(-2.7f).op(Op::FloatToInt).builtin("probe", 1)
          .ret());
  ASSERT_EQ(probes.size(), 6u);
  // Float division by zero yields 100000 times the left operand, whereas the integer form above
  // turns 7 into 70000.
  EXPECT_EQ(probes[0].f, 700000.0f);
  // A true float comparison is the integer -1, also for LtFloat, whose integer counterpart gives
  // 1.
  EXPECT_EQ(probes[1].i, -1);
  EXPECT_EQ(probes[1].type, VT::Int);
  // The right operand was pushed as the integer 2: the float operators convert it, and 3.0 >= 2
  // holds.
  EXPECT_EQ(probes[2].i, -1);
  EXPECT_EQ(probes[3].f, 1.5f);
  EXPECT_EQ(probes[4].f, -1.5f);
  // The conversion cuts toward zero: -2.7 becomes -2, where rounding down would give -3.
  EXPECT_EQ(probes[5].i, -2);
}

TEST_F(MachineTest, StringComparisonFoldsAsciiAndFullWidthLetters) {
  std::string fullUpper = sjis::fromUtf8("ＡＢＣ"), fullLower = sjis::fromUtf8("ａｂｃ");
  run(Code()
          .pushString("ABC").pushString("abc").op(Op::EqString).builtin("probe", 1)
          .pushString(fullUpper).pushString(fullLower).op(Op::EqString).builtin("probe", 1)
          .pushString("abc").pushString("abd").op(Op::LtString).builtin("probe", 1)
          .pushString("abc").pushString("ABD").op(Op::GeString).builtin("probe", 1)
          .pushString("ab").pushString("cd").op(Op::AddString).builtin("probe", 1)
          .ret());
  ASSERT_EQ(probes.size(), 5u);
  EXPECT_EQ(probes[0].i, 1);
  EXPECT_EQ(probes[1].i, 1);
  EXPECT_EQ(probes[2].i, 1);
  // Folding applies to order too. By plain bytes "abc" is greater than "ABD", since lower-case
  // letters come later in ASCII; folded, c comes before d and the answer is 0.
  EXPECT_EQ(probes[3].i, 0);
  EXPECT_EQ(probes[4].s, "abcd");
  // Whatever the program left on the stack has to be let go before the live objects are counted.
  m.reset();
  EXPECT_EQ(m.heap().liveObjects(), 0u);  // every temporary string was released
}

// The type list needs its explicit length, because a plain literal would end at the first zero
// byte. It declares two ints and a float. Step 3 reads and then increments, step 1 increments and
// then reads, and unary 1 negates: _0 starts at 5, gives 5 and becomes 6, then gives 7, then -7
// without changing, and 7 / 0 stores 70000.
TEST_F(MachineTest, LocalsStepsAndCompoundAssignments) {
  // _0 = 5; probe(_0++); probe(++_0); probe(-_0); _0 /= 0; probe(_0); _1 = 2.5 (int local: truncated)
  run(Code()
          .locals(std::string("\0\0\1", 3))
          .pushInt(5).local(Op::SetIntPop, 0)
          .local(Op::PushVariable, 0, VT::Int, 3).builtin("probe", 1)
          .local(Op::PushVariable, 0, VT::Int, 1).builtin("probe", 1)
          .local(Op::PushVariable, 0, VT::Int, 0, 1).builtin("probe", 1)
          .pushInt(0).local(Op::DivSetIntPop, 0).local(Op::PushVariable, 0).builtin("probe", 1)
          .pushFloat(2.5f).local(Op::SetInt, 1).builtin("probe", 1)
          .pushInt(3).local(Op::AddSetFloatPop, 2).pushFloat(0.0f).local(Op::DivSetFloatPop, 2)
          .local(Op::PushVariable, 2, VT::Float).builtin("probe", 1)
          .ret());
  ASSERT_EQ(probes.size(), 6u);
  EXPECT_EQ(probes[0].i, 5);
  EXPECT_EQ(probes[1].i, 7);
  EXPECT_EQ(probes[2].i, -7);
  EXPECT_EQ(probes[3].i, 70000);
  EXPECT_EQ(probes[4].type, VT::Int);  // the kept right-hand value, converted
  EXPECT_EQ(probes[4].i, 2);
  // _2 starts at 0, so adding the integer 3 gives 3.0, and dividing that by 0.0 gives 300000.
  EXPECT_FLOAT_EQ(probes[5].f, 300000.0f);
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(MachineTest, IntCompoundAssignmentsTakeAFloatRightHandWordAsItIs) {
  // _0 = 1; _0 += 1.0 (word 0x3F800000); probe(_0); _1 = 3; probe(_1 *= 2.0 (word 0x40000000))
  run(Code()
          .locals(std::string("\0\0", 2))
          .pushInt(1).local(Op::SetIntPop, 0).pushFloat(1.0f).local(Op::AddSetIntPop, 0)
          .local(Op::PushVariable, 0).builtin("probe", 1)
          .pushInt(3).local(Op::SetIntPop, 1).pushFloat(2.0f).local(Op::MulSetInt, 1).builtin("probe", 1)
          .ret());
  ASSERT_EQ(probes.size(), 2u);
  // 0x3F800000 is 1065353216 as an integer, plus the 1 already stored. A plain assignment converts
  // its float, as the test above shows; the compound forms do not.
  EXPECT_EQ(probes[0].i, 1065353217);
  EXPECT_EQ(probes[1].type, VT::Int);
  // 3 * 0x40000000 is 3221225472, which wraps to -1073741824 in 32 bits.
  EXPECT_EQ(probes[1].i, -1073741824);
}

// Indices wrap around the length: with ten elements, -1 is element 9 and 12 is element 2. An
// assignment pushes the value first and its indices after it. With two dimensions the last index
// is on top, so element [1][2] of the 2 by 3 array is number 1 * 3 + 2 = 5, and [1][-1] reaches
// the same one.
TEST_F(MachineTest, ArrayIndicesWrapAndAssignmentShares) {
  // @a = array_create_int(10); @a[-1] = 9; probe(@a[9], @a[12] after @a[2] = 22)
  const VT E = VT::Int;
  run(Code()
          .pushInt(10).builtin("array_create_int", 1).global(Op::SetIntArrayPop, "@a#@GLOBAL", VT::IntArray)
          .pushInt(99).pushInt(-1).element(Op::ElementSetIntPop, Scope::Global, "@a#@GLOBAL", E, 1)
          .pushInt(22).pushInt(2).element(Op::ElementSetIntPop, Scope::Global, "@a#@GLOBAL", E, 1)
          .pushInt(9).element(Op::PushElement, Scope::Global, "@a#@GLOBAL", E, 1).builtin("probe", 1)
          .pushInt(12).element(Op::PushElement, Scope::Global, "@a#@GLOBAL", E, 1).builtin("probe", 1)
          // @b = @a shares; @c = array_copy_int(@a) does not
          .global(Op::PushVariable, "@a#@GLOBAL", VT::IntArray).global(Op::SetIntArrayPop, "@b#@GLOBAL", VT::IntArray)
          .global(Op::PushVariable, "@a#@GLOBAL", VT::IntArray).builtin("array_copy_int", 1)
          .global(Op::SetIntArrayPop, "@c#@GLOBAL", VT::IntArray)
          .pushInt(5).pushInt(0).element(Op::ElementSetIntPop, Scope::Global, "@b#@GLOBAL", E, 1)
          .pushInt(7).pushInt(0).element(Op::ElementSetIntPop, Scope::Global, "@c#@GLOBAL", E, 1)
          .pushInt(0).element(Op::PushElement, Scope::Global, "@a#@GLOBAL", E, 1).builtin("probe", 1)
          // two dimensions: array_create_int(2, 3) is row-major [i1][i2]
          .pushInt(3).pushInt(2).builtin("array_create_int", 2).global(Op::SetIntArrayPop, "@m#@GLOBAL", VT::IntArray)
          .pushInt(42).pushInt(1).pushInt(2).element(Op::ElementSetIntPop, Scope::Global, "@m#@GLOBAL", E, 2)
          .pushInt(1).pushInt(-1).element(Op::PushElement, Scope::Global, "@m#@GLOBAL", E, 2).builtin("probe", 1)
          .pushInt(0).pushInt(2).element(Op::PushElement, Scope::Global, "@m#@GLOBAL", E, 2).builtin("probe", 1)
          .ret());
  ASSERT_EQ(probes.size(), 5u);
  // Element [0][2] must be untouched; a mix-up of rows and columns could show here.
  EXPECT_EQ(probes[4].i, 0);
  EXPECT_EQ(probes[0].i, 99);
  EXPECT_EQ(probes[1].i, 22);
  // The 5 was written through @b and is read through @a, so both name one array. A 7 here would
  // mean that array_copy_int shares as well, and a 0 that assignment copies.
  EXPECT_EQ(probes[2].i, 5);
  EXPECT_EQ(probes[3].i, 42);
  EXPECT_TRUE(errors.reports.empty());
}

// The two keeping forms differ in what they leave on the stack. Appending to a plain variable
// leaves the joined string, "abcd"; appending to an array element leaves only the right-hand side,
// "y", although the element itself has become "xy".
TEST_F(MachineTest, StringAppendReplacesTheVariablesStringAndTheKeepingFormLeavesIt) {
  const VT S = VT::String;
  run(Code()
          .pushString("ab").global(Op::SetStringPop, "@s@GLOBAL", S)
          .pushString("cd").global(Op::AddSetString, "@s@GLOBAL", S).builtin("probe", 1)  // the new string
          .pushString("ef").global(Op::AddSetStringPop, "@s@GLOBAL", S)
          .global(Op::PushVariable, "@s@GLOBAL", S).builtin("probe", 1)
          .pushInt(2).builtin("array_create_string", 1).global(Op::SetStringArrayPop, "@a#@GLOBAL", VT::StringArray)
          .pushString("x").pushInt(1).element(Op::ElementSetStringPop, Scope::Global, "@a#@GLOBAL", S, 1)
          .pushString("y").pushInt(1).element(Op::ElementAddSetString, Scope::Global, "@a#@GLOBAL", S, 1)
          .builtin("probe", 1)  // the right-hand value
          .pushInt(1).element(Op::PushElement, Scope::Global, "@a#@GLOBAL", S, 1).builtin("probe", 1)
          .ret());
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[0].s, "abcd");
  EXPECT_EQ(probes[1].s, "abcdef");
  EXPECT_EQ(probes[2].s, "y");
  EXPECT_EQ(probes[3].s, "xy");
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(MachineTest, CopiedStringArrayHasItsOwnStrings) {
  // Large enough that the copy's new strings outgrow the object table while it copies.
  const VT E = VT::String;
  Value* source = m.persistent().create(m.heap(), crc32("#s#@GLOBAL"), Scope::Persistent, VT::StringArray);
  // The new variable already holds an array, and its reference must be given up before the word is
  // overwritten, or that array would stay alive with no owner.
  m.heap().release(source->word);
  source->word = m.heap().newArray(VT::StringArray, 1, 1, 3000);
  for (uint32_t& e : m.heap().array(source->word)->elements) {
    // The same rule for each element: the old string is released before the slot takes over the
    // reference to the new one.
    m.heap().release(e);
    e = m.heap().newString("element");
  }
  run(Code()
          .var(Op::PushVariable, varFlags(Scope::Persistent, VT::StringArray), crc32("#s#@GLOBAL"))
          .builtin("array_copy_string", 1).global(Op::SetStringArrayPop, "@t#@GLOBAL", VT::StringArray)
          .pushString("changed").pushInt(0).element(Op::ElementSetStringPop, Scope::Global, "@t#@GLOBAL", E, 1)
          .pushInt(0).element(Op::PushElement, Scope::Persistent, "#s#@GLOBAL", E, 1).builtin("probe", 1)
          .pushInt(0).element(Op::PushElement, Scope::Global, "@t#@GLOBAL", E, 1).builtin("probe", 1)
          .ret());
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].s, "element");
  EXPECT_EQ(probes[1].s, "changed");
  const auto& copied = m.heap().array(m.globals().find(crc32("@t#@GLOBAL"))->word)->elements;
  // Starts at 1 because the script changed element 0. ASSERT stops at the first wrong element and
  // so avoids thousands of messages.
  for (size_t i = 1; i < copied.size(); ++i) ASSERT_EQ(m.heap().text(copied[i]), "element") << i;
  EXPECT_TRUE(errors.reports.empty());
}

// Reading through a variable that does not exist gives one report, then goes on with the default
// of the element type asked for, here an empty string. Index 3 into the array just made must not
// add a second report.
TEST_F(MachineTest, MissingArrayIsReportedAndCreated) {
  run(Code().pushInt(3).element(Op::PushElement, Scope::Global, "@none#@GLOBAL", VT::String, 1)
              .builtin("probe", 1).ret());
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0], message("Array : イニシャライズされていない配列を参照しました"));
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].type, VT::String);
  EXPECT_EQ(probes[0].s, "");
}

// With three entries, selectors 0 and 1 take the first two. Both 7 and -5 go to the last: a
// negative selector does not clamp to the first entry.
TEST_F(MachineTest, JumpTableClampsToItsLastEntry) {
  for (auto [selector, expected] : {std::pair{-5, 3}, {7, 3}, {1, 2}, {0, 1}}) {
    // The fixture keeps collecting over the loop's runs, so the probes of the previous selector
    // must go first.
    probes.clear();
    run(Code()
            .pushInt(selector).op(Op::JumpTable).u16(3).offset("a").offset("b").offset("c")
            .label("a").pushInt(1).builtin("probe", 1).ret()
            .label("b").pushInt(2).builtin("probe", 1).ret()
            .label("c").pushInt(3).builtin("probe", 1).ret());
    ASSERT_EQ(probes.size(), 1u) << selector;
    EXPECT_EQ(probes[0].i, expected) << selector;
  }
}

// Switch stores a value, and each case compares the value pushed for it with the stored one,
// jumping only when the test fails. "b" matches "B" because letter case is folded. For CaseGt the
// case's own value is on the left: 5 > 3 holds and falls through, whereas 3 > 5 would have jumped
// to the end and left one probe.
TEST_F(MachineTest, SwitchAndCasesCompareWithTheStoredValue) {
  // switch ("B") { case "b": probe(1) } ; then int cases: 5 > 3 falls into "greater"
  run(Code()
          .pushString("B").jump(Op::Switch, "cases")
          .label("cases").pushString("b").jump(Op::CaseEq, "next").op(Op::Pop).pushInt(1).builtin("probe", 1)
          .label("next").pushInt(3).jump(Op::Switch, "ints")
          .label("ints").pushInt(5).jump(Op::CaseGt, "end").op(Op::Pop).pushInt(2).builtin("probe", 1)
          .label("end").ret());
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].i, 1);
  EXPECT_EQ(probes[1].i, 2);
}

TEST_F(MachineTest, CallsPassArgumentsAndReturnResults) {
  // f(a, b) = a - b, with a parameter check; probe(f(10, 3)); f dropped leaves the stack as it was
  run(Code()
          .pushInt(3).pushInt(10).call("$f@GLOBAL", 2).builtin("probe", 1)
          .pushInt(1).pushInt(2).call("$f@GLOBAL", 2, false)
          .op(Op::Pop).pushInt(77).builtin("probe", 1)  // the pop drops the first probe's kept result
          .ret()
          .label("f").op(Op::Params).bytes(std::string("\0\0", 2))
          .local(Op::PushVariable, -2).local(Op::PushVariable, -3).op(Op::SubInt).ret(),
      {{"$f@GLOBAL", "f"}});
  ASSERT_EQ(probes.size(), 2u);
  // Slot -2 is the first argument and -3 the second, so this is 10 - 3. With the order confused it
  // would be -7.
  EXPECT_EQ(probes[0].i, 7);
  EXPECT_EQ(probes[1].i, 77);
  EXPECT_TRUE(errors.reports.empty());
}

// Each level reads its n again from slot -2 after the first inner call has returned, so the inner
// frames must leave the caller's arguments alone.
TEST_F(MachineTest, RecursiveCallsReturnALocalOrASum) {
  // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2); probe(fib(10)); a dropped fib(6) leaves nothing behind
  run(Code()
          .pushInt(10).call("$fib@GLOBAL", 1).builtin("probe", 1)
          .pushInt(6).call("$fib@GLOBAL", 1, false).pushInt(77).builtin("probe", 1)
          .ret()
          .label("fib").op(Op::Params).bytes(std::string("\0", 1))
          .local(Op::PushVariable, -2).pushInt(2).op(Op::LtInt).jump(Op::JumpIfFalse, "recurse")
          .local(Op::PushVariable, -2).ret()
          .label("recurse")
          .local(Op::PushVariable, -2).pushInt(1).op(Op::SubInt).call("$fib@GLOBAL", 1)
          .local(Op::PushVariable, -2).pushInt(2).op(Op::SubInt).call("$fib@GLOBAL", 1)
          .op(Op::AddInt).ret(),
      {{"$fib@GLOBAL", "fib"}});
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].i, 55);
  EXPECT_EQ(probes[1].i, 77);
  // One value more than the two would mean that the dropped call had left its result behind.
  EXPECT_EQ(m.mainThread()->frames[0].top, m.mainThread()->frames[0].base + 2);  // the two probes' results
  EXPECT_TRUE(errors.reports.empty());
}

// The program passes the load twice. The first pass runs it as a load, creates the fourth global
// and probes the integer 0. The second pass jumps into its identifier and runs the bytes there as
// push.s with count 0, which gives an empty string. A slot hint written over that count would make
// push.s swallow the bytes of the probe that follows.
TEST_F(MachineTest, ASlotHintIsNotWrittenOverTheCountOfAnInstructionInsideIt) {
  // The global load's identifier ends in the bytes of push.s, whose count is the load's slot
  // word: the hint the load would write there (the global is the fourth) must leave it at 0.
  Code c;
  for (const char* name : {"@a@GLOBAL", "@b@GLOBAL", "@c@GLOBAL"}) c.pushInt(1).global(Op::SetIntPop, name);
  c.label("load").var(Op::PushVariable, varFlags(Scope::Global, VT::Int), 0x08010000u | 0x1234u, 0);
  // Two bytes of opcode, two of flags and the lower half of the identifier come before the bytes
  // of the push.s.
  uint32_t inside = c.at("load") + 6;
  // The dropping form of probe keeps the stack level over both passes. @once is 0 the first time
  // and 1 the second, which ends the loop.
  c.builtin("probe", 1, false).global(Op::PushVariable, "@once@GLOBAL").jump(Op::JumpIfTrue, "end");
  c.pushInt(1).global(Op::SetIntPop, "@once@GLOBAL");
  // A label can only be set where the builder stands, not inside an instruction, so the distance
  // is worked out by hand. Since C++17 op() is evaluated before the argument, so here() is already
  // behind the opcode and + 4 is the end of the operand.
  c.op(Op::Jump).i32(static_cast<int32_t>(inside) - static_cast<int32_t>(c.here() + 4));
  c.label("end").ret();
  run(c);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].type, VT::Int);
  EXPECT_EQ(probes[1].type, VT::String);
  EXPECT_EQ(probes[1].s, "");
}

// In the type list 0 stands for int and 2 for string, and the first entry belongs to slot -2. The
// first call passes 4 and 3, so its second argument should have been a string and is reported as
// number 2 of 2. The function runs all the same and returns slot -2.
TEST_F(MachineTest, AnArgumentOfAnotherTypeIsReportedAndTheCallGoesOn) {
  // f(string, int) returns its int; the check reads the arguments from the last pushed down.
  run(Code()
          .pushInt(3).pushInt(4).call("$f@GLOBAL", 2).builtin("probe", 1)
          .pushString("s").pushInt(5).call("$f@GLOBAL", 2).builtin("probe", 1)
          .ret()
          .label("f").op(Op::Params).bytes(std::string("\0\2", 2)).local(Op::PushVariable, -2).ret(),
      {{"$f@GLOBAL", "f"}});
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0], message("関数のパラメータが(%d個中、%d番目)間違っています。", 2, 2));
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].i, 4);
  EXPECT_EQ(probes[1].i, 5);
}

// Both parameters are missing, yet there is one report and not one for each. Slot -2 is declared a
// string and must read as one even though nothing was pushed for it.
TEST_F(MachineTest, MissingParametersGetDefaults) {
  run(Code()
          .call("$g@GLOBAL", 0).builtin("probe", 1).ret()
          .label("g").op(Op::Params).bytes(std::string("\2\0", 2)).local(Op::PushVariable, -2, VT::String).ret(),
      {{"$g@GLOBAL", "g"}});
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0], message("関数のパラメータが不足しています。"));
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].type, VT::String);
}

TEST_F(MachineTest, CallCacheKeepsItsTargetAndCallerObjectWins) {
  // Object A defines $h and calls it; object B (newer) defines $h too.
  Code a;
  a.call("$h@GLOBAL", 0).builtin("probe", 1).ret().label("h").pushInt(1).ret();
  ScriptObject& objA = load("a", a.image({{"$h@GLOBAL", "h"}}));
  Code b;
  b.call("$h@GLOBAL", 0).builtin("probe", 1).ret().label("h").pushInt(2).ret();
  Code c;
  c.call("$h@GLOBAL", 0).builtin("probe", 1).ret();
  // This run has to come before b is loaded: it resolves the call while no other $h exists.
  start(objA);
  ScriptObject& objB = load("b", b.image({{"$h@GLOBAL", "h"}}));
  // c is loaded after both definitions and has no $h itself, so its call has to search the others,
  // where the newest, b, comes first.
  ScriptObject& objC = load("c", c.image());
  start(objA);  // cached: still A's
  start(objB);  // B's own
  start(objC);  // a third object: the newer of the two
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[0].i, 1);
  EXPECT_EQ(probes[1].i, 1);
  EXPECT_EQ(probes[2].i, 2);
  EXPECT_EQ(probes[3].i, 2);
}

// Exactly the two bytes of the unknown opcode are skipped. With any other width the push.i behind
// it would be read from the wrong place and 4 would not arrive.
TEST_F(MachineTest, UndefinedOpcodeIsReportedOnceAndSkipped) {
  run(Code().word(kUndefinedCode).pushInt(4).builtin("probe", 1).ret());
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0], message("コード[%04X]は定義されていません", kUndefinedCode));
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].i, 4);
}

// Jump targets need not be the start of an instruction as it was emitted: the machine decodes
// whatever bytes it lands on. In the first program these are a return inside the operand of
// push.i, so the probe of 9 is not reached.
TEST_F(MachineTest, AJumpIntoAnOperandRunsTheBytesThereAsAnInstruction) {
  // The immediate of a push.i that holds a return opcode: the jump returns at once.
  run(Code().jump(Op::Jump, "in").op(Op::PushInt).label("in").word(code(Op::Return)).word(0)
          .pushInt(9).builtin("probe", 1).ret());
  EXPECT_TRUE(probes.empty());
  EXPECT_TRUE(errors.reports.empty());
  // The operand of the last line instruction, which holds a push.i cut off by the end.
  run(Code().jump(Op::Jump, "in").pushInt(9).builtin("probe", 1).ret().op(Op::Line).label("in")
          .word(code(Op::PushInt)));
  EXPECT_TRUE(probes.empty());
  // The second program lands on the last two bytes of the object, a push.i with no room for its
  // four operand bytes. It must be reported and not read past the end.
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0], sjis::fromUtf8("Bytecode : 命令がオブジェクトの終わりを越えています"));
}

TEST_F(MachineTest, MalformedBytecodeIsReportedNotExecuted) {
  struct Case {
    const char* what;
    Code code;
  };
  std::vector<Case> cases;
  cases.push_back({"jump outside", Code().op(Op::Jump).i32(1000).pushInt(1).builtin("probe", 1).ret()});
  // push.i needs four bytes of operand, and only two follow.
  cases.push_back({"truncated operand", Code().op(Op::PushInt).u16(1)});
  // The stack starts with a single entry, so the second pop already goes below it.
  cases.push_back({"pop below the stack", Code().op(Op::Pop).op(Op::Pop).op(Op::AddInt).ret()});
  // Nothing ends the code after the push, so the next fetch is past its last byte.
  cases.push_back({"runs off the end", Code().pushInt(1)});
  // No locals are declared, so slot 300 lies far above the top of the stack.
  cases.push_back({"local off the stack", Code().local(Op::PushVariable, 300).ret()});
  // A table with no entries has no last one to clamp to.
  cases.push_back({"jump table without entries", Code().pushInt(0).op(Op::JumpTable).u16(0).ret()});
  for (auto& c : cases) {
    errors.reports.clear();
    probes.clear();
    run(c.code);
    EXPECT_FALSE(errors.reports.empty()) << c.what;
    // A report alone is not enough: a thread still marked as running would go on with the broken
    // code in the next slice.
    EXPECT_NE(m.mainThread()->state, ThreadState::Running) << c.what;
  }
}

TEST_F(MachineTest, GlobalsAreSharedAcrossObjectsAndClearedByReset) {
  Code a;
  a.pushInt(5).global(Op::SetIntPop, "@flag@GLOBAL").ret();
  Code b;
  b.global(Op::PushVariable, "@flag@GLOBAL").builtin("probe", 1).ret();
  ScriptObject& objA = load("a", a.image());
  ScriptObject& objB = load("b", b.image());
  m.reset();
  m.frame().position = objA.entryAddress();
  m.runSlice();
  // The return in the first object has ended the thread, so it is set running again by hand. Using
  // start() here would reset the machine and lose the global that the second object is to read.
  m.mainThread()->state = ThreadState::Running;
  m.frame().position = objB.entryAddress();
  m.runSlice();
  start(objB);  // after a reset the variable is created again with 0
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].i, 5);
  EXPECT_EQ(probes[1].i, 0);
}

// A name without a scope part gets "@GLOBAL" added, which is why "#count" finds "#count@GLOBAL"
// and the reports show "_x@GLOBAL". A name that has its own, such as "%s@X", is used as it stands.
// The name is the first argument, so the value is pushed before it.
TEST_F(MachineTest, VariableBuiltinsByName) {
  m.persistent().create(m.heap(), crc32("#count@GLOBAL"), Scope::Persistent, VT::Int)->word = 12;
  run(Code()
          .pushString("#count").builtin("get_variable", 1).builtin("probe", 1)
          .pushInt(1).pushString("_x").builtin("set_variable", 2, false)
          .pushInt(1).pushString("x").builtin("set_variable", 2, false)
          .pushFloat(2.5f).pushString("@f").builtin("set_variable", 2, false)
          .pushString("@f").builtin("get_variable", 1).builtin("probe", 1)
          .pushString("hello").pushString("%s@X").builtin("set_variable", 2, false)
          .pushString("%s@X").builtin("get_variable$", 1).builtin("probe", 1)
          .pushString("@missing").builtin("get_variable_quiet", 1).builtin("probe", 1)
          .ret());
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[0].i, 12);
  EXPECT_EQ(probes[1].i, 0);
  EXPECT_EQ(probes[2].s, "hello");
  EXPECT_EQ(probes[3].i, 0);
  // Only the two refused names are reported: the quiet lookup of a missing variable gives 0 and
  // says nothing.
  ASSERT_EQ(errors.reports.size(), 2u);
  EXPECT_EQ(errors.reports[0], message("set_variable : [ %s ]ローカル変数は設定できません", "_x@GLOBAL"));
  EXPECT_EQ(errors.reports[1], message("set_variable : [ %s ]変数名が間違っています", "x@GLOBAL"));
}

TEST_F(MachineTest, DroppedBuiltinResultLeavesTheStackAsBefore) {
  m.addPlain("len", [](BuiltinCall& c) { c.returnInt(static_cast<int32_t>(c.stringArg(0).size())); });
  Code code;
  code.pushInt(123).pushString("abc").builtin("len", 1, false).builtin("probe", 1)
      .pushString("abcd").builtin("len", 1).builtin("probe", 1).builtin("nothing_here", 0).builtin("probe", 1).ret();
  run(code);
  ASSERT_EQ(probes.size(), 3u);
  // The string and the dropped length are both gone, so the 123 pushed before them is on top
  // again.
  EXPECT_EQ(probes[0].i, 123);
  EXPECT_EQ(probes[1].i, 4);
  // An unknown builtin called for its result still leaves a 0, so the code after it finds the
  // stack it expects.
  EXPECT_EQ(probes[2].i, 0);
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0], message("組み込み関数[%08X]は定義されていません", builtinKey("nothing_here")));
}

TEST_F(MachineTest, WaitingBuiltinKeepsItsArgumentsAcrossPasses) {
  int calls = 0;
  // The function runs again from its beginning on every pass until it returns true. The
  // expectations inside check that its arguments are still in place each time; the last pushed, 1,
  // is argument 0.
  m.addWaiting("wait3", [&](BuiltinCall& c) {
    EXPECT_EQ(c.argCount(), 3);
    EXPECT_EQ(c.intArg(0), 1);
    EXPECT_EQ(c.intArg(2), 3);
    // The deadline starts at 0 and is kept between passes: 10, 20, then 30, which is the result
    // that counts because the third pass finishes.
    c.returnInt(c.waitDeadline() += 10);
    return ++calls == 3;
  });
  ScriptObject& o = load("w", Code().pushInt(3).pushInt(2).pushInt(1).builtin("wait3", 3).builtin("probe", 1).ret().image());
  m.reset();
  m.frame().position = o.entryAddress();
  m.runSlice();
  EXPECT_EQ(m.stopCode(), kWaiting);
  EXPECT_EQ(m.stackTop(), 4);  // entry 0 and the three arguments
  m.runSlice();
  m.runSlice();
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].i, 30);
}

// The function calls itself without end, and each call takes a frame. Running out of them is
// fatal: a single fatal message, then RuntimeExit, not an ordinary report after which the script
// goes on.
TEST_F(MachineTest, NestingBeyondTheFrameLimitEndsTheRuntime) {
  Code code;
  code.label("f").call("$f@GLOBAL", 0).ret();
  ScriptObject& o = load("deep", code.image({{"$f@GLOBAL", "f"}}));
  m.reset();
  m.frame().position = o.entryAddress();
  EXPECT_THROW(m.runSlice(), RuntimeExit);
  ASSERT_EQ(errors.fatals.size(), 1u);
  EXPECT_EQ(errors.fatals[0], message("スタックオーバーフロー : ネストが深すぎます"));
  // The call that would need one frame more is refused before the depth is raised.
  EXPECT_EQ(m.mainThread()->depth, kMaxFrames - 1);
}

TEST_F(MachineTest, MissingFunctionIsReportedUntilCancelled) {
  ScriptObject& o = load("x", Code().call("$nowhere@GLOBAL", 0).ret().image());
  m.reset();
  m.frame().position = o.entryAddress();
  EXPECT_THROW(m.runSlice(), RuntimeExit);
  ASSERT_FALSE(errors.reports.empty());
  // Only the start of the message is compared, so more text may follow the function's identifier.
  EXPECT_EQ(errors.reports[0].find(message("関数 [%08X] がメモリ上に発見できませんでした。", crc32("$nowhere@GLOBAL"))), 0u);
}

TEST_F(MachineTest, SkipTargetJumpsAtOnceWhenItsClickFlagIsSet) {
  ScriptObject& o = load("s", Code().jump(Op::SkipA, "skipped").pushInt(1).builtin("probe", 1).ret()
                                   .label("skipped").pushInt(2).builtin("probe", 1).ret().image());
  m.reset();
  // Set after reset() and before the slice, so the flag is in place when the first instruction
  // runs.
  m.mainThread()->clickA = 5;
  m.frame().position = o.entryAddress();
  m.runSlice();
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].i, 2);
  // Taking the jump uses up the click, so a later skip instruction does not see it again.
  EXPECT_EQ(m.mainThread()->clickA, 0);
}

// The strings get explicit lengths because they contain zero bytes. The x after the zero must not
// appear, yet the instruction is still as long as its count says, so the return behind it is
// found. Text from both instructions collects in one pending string.
TEST_F(MachineTest, TextEndsAtItsTerminatingZero) {
  run(Code().op(Op::Text).bytes(std::string("ab\0", 3)).op(Op::Text).bytes(std::string("cd\0x", 4)).ret());
  EXPECT_EQ(text.pending(), "abcd");
}

// BreakAt only notes the target; Break goes there. The jump back to "loop" is not reached, and a
// Break without effect would make this program run forever.
TEST_F(MachineTest, BreakMovesTheFrameToItsBreakTarget) {
  run(Code().jump(Op::BreakAt, "out").label("loop").pushInt(1).builtin("probe", 1).op(Op::Break).jump(Op::Jump, "loop")
          .label("out").pushInt(2).builtin("probe", 1).ret());
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[1].i, 2);
}

TEST_F(MachineTest, LineInstructionSetsReadMarksInTheMainThread) {
  ScriptObject& o = load("story", Code().line(3).builtin("probe", 0).line(3).ret().image({}, 10));
  ASSERT_NE(o.readMarks, nullptr);
  std::vector<int> flags;
  m.addPlain("flag", [&](BuiltinCall&) { flags.push_back(m.readMarkFlag()); });
  ScriptObject& o2 = load("story2", Code().line(3).builtin("flag", 0).line(3).builtin("flag", 0).ret().image({}, 10));
  start(o2);
  // The flag tells whether the line had been read before it was entered now: 0 at the first visit,
  // 1 at the second.
  EXPECT_EQ(flags, (std::vector<int>{0, 1}));
  start(o2);
  // The marks outlive a new start of the object, so both visits now find the line read.
  EXPECT_EQ(flags, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(o2.readMarks->bitmap[0], 0x08);
  // For ten lines this is 2 + 16 = 18 bytes.
  EXPECT_EQ(o2.readMarks->bitmap.size(), (10u + 7) / 8 + 16);
}

TEST_F(MachineTest, LinesOfObjectsWithoutReadMarksAndTheForcedReadName) {
  std::vector<int> flags;
  m.addPlain("flag", [&](BuiltinCall&) { flags.push_back(m.readMarkFlag()); });
  // A library without read marks, called from a frame above the bottom: the flag stays as it was.
  ScriptObject& library = load("library", Code().label("f").line(1).builtin("flag", 0).pushInt(0).ret()
                                               .label("bottom").line(2).builtin("flag", 0).ret()
                                               .image({{"$f@GLOBAL", "f"}, {"$bottom@GLOBAL", "bottom"}}));
  ScriptObject& story = load("story", Code().line(4).line(4).builtin("flag", 0).call("$f@GLOBAL", 0, false)
                                           .line(5).builtin("flag", 0).ret().image({}, 10));
  ScriptObject& tortoise = load("tortoise", Code().line(7).builtin("flag", 0).pushInt(0).op(Op::Pop).ret().image({}, 10));
  ASSERT_EQ(library.readMarks, nullptr);
  start(story);
  EXPECT_EQ(flags, (std::vector<int>{1, 1, 0}));

  // In the bottom frame an object without read marks clears the flag.
  start(story);  // every line read now: the flag is left at 1
  ASSERT_EQ(m.readMarkFlag(), 1);
  flags.clear();
  // A new thread runs the library in a bottom frame without a reset in between, so the flag is
  // still 1 and the clearing can be seen.
  m.makeCurrent(&m.createThread(0));
  m.frame().position = library.findFunction(crc32("$bottom@GLOBAL"));
  m.runSlice();
  EXPECT_EQ(flags, (std::vector<int>{0}));
  // A forced-read name contained in the object's name reads an unread line as read.
  flags.clear();
  m.reset();
  // "TOR" is found in "tortoise", so upper and lower case do not matter here.
  m.setForcedReadName("TOR");
  m.frame().position = tortoise.entryAddress();
  m.runSlice();
  EXPECT_EQ(flags, (std::vector<int>{1}));
  EXPECT_EQ(tortoise.readMarks->bitmap[0], 0x80);
}

}  // namespace
}  // namespace sorven::vm::test
