// The built-in contract: argument lists, and the dispatcher converting what a script pushed into
// the kinds a table declares.

#include <gtest/gtest.h>

#include <cmath>

#include "support/builtin_runner.h"

namespace sorven::vm {
namespace {

using sorven::testing::BuiltinRunner;
using sorven::testing::DefaultArray;
using sorven::testing::IntArray;
using sorven::testing::ScriptValue;
using Kind = ParameterKind;

// A suffix picks the kind: $ is a string, % a float, # an int array, ? any type, and a bare name
// an int. Brackets mark the optional part, and "..." repeats the last parameter without end.
TEST(BuiltinSignature, ReadsKindsOptionalPartsAndRepetition) {
  struct Case {
    const char* text;
    int required;
    // Lists that do not repeat are checked one position past their end, where the kind is Any: "n"
    // gives Int at 0 and Any at 1.
    std::vector<Kind> kinds;  // at 0, 1, ...
  };
  const Case cases[] = {
      {"", 0, {Kind::Any}},
      {"n", 1, {Kind::Int, Kind::Any}},
      {"source, x, y, xl, yl, destination [, dx, dy]", 6, {Kind::Int, Kind::Int, Kind::Int, Kind::Int, Kind::Int,
                                                           Kind::Int, Kind::Int, Kind::Int, Kind::Any}},
      {"file$ [, x, y, xl, yl [, destination]]", 1, {Kind::String, Kind::Int, Kind::Int, Kind::Int, Kind::Int,
                                                     Kind::Int, Kind::Any}},
      {"angle%, table#, value?", 3, {Kind::Float, Kind::IntArray, Kind::Any, Kind::Any}},
      {"values...", 0, {Kind::Int, Kind::Int, Kind::Int}},
      {"object$, arguments?...", 1, {Kind::String, Kind::Any, Kind::Any}},
      {"[rate%]", 0, {Kind::Float, Kind::Any}},
  };
  for (const Case& c : cases) {
    // required() counts the parameters before the first bracket and leaves out a repeated one, so
    // "object$, arguments?..." requires 1.
    BuiltinSignature signature(c.text);
    EXPECT_EQ(signature.required(), c.required) << c.text;
    for (size_t i = 0; i < c.kinds.size(); ++i)
      EXPECT_EQ(signature.kindAt(static_cast<int>(i)), c.kinds[i]) << c.text << " " << i;
  }
  // The rejected forms are a repetition that is not last, a character outside names and suffixes,
  // empty entries, and two names without a comma.
  for (const char* malformed : {"a..., b", "x-y", ", , %", "page table"})
    EXPECT_THROW(BuiltinSignature{malformed}, std::logic_error) << malformed;
}

// What one probe call saw.
struct Seen {
  std::vector<int32_t> ints;
  std::vector<float> reals;
  std::vector<std::string> texts;
  std::vector<std::vector<int32_t>> arrays;
};

// Each row holds a name, a parameter list and a body. The suffix of the name matches the type the
// body returns. probe_misread declares an int but reads a string, which the test of table faults
// relies on.
constexpr BuiltinDef<Seen> kProbes[] = {
    {"probe_int", "a, b",
     [](Seen& s, BuiltinCall& c) { s.ints = {c.intArg(0), c.intArg(1)}; }},
    {"probe_float%", "a%, b%",
     [](Seen& s, BuiltinCall& c) {
       s.reals = {c.floatArg(0), c.floatArg(1)};
       c.returnFloat(s.reals[0] + s.reals[1]);
     }},
    {"probe_text$", "a$ [, b$]",
     [](Seen& s, BuiltinCall& c) {
       // The fallback stands in for an argument that was not passed, not for one of the wrong
       // type.
       s.texts = {c.stringArg(0), c.stringArgOr(1, "fallback")};
       c.returnString(s.texts[0] + s.texts[1]);
     }},
    {"probe_array", "table#", [](Seen& s, BuiltinCall& c) { s.arrays = {c.intArrayArg(0)}; }},
    {"probe_misread", "a", [](Seen&, BuiltinCall& c) { c.returnString(c.stringArg(0)); }},
};

// The table is bound to `seen`, so a test reads there what the last probe call received. Each
// probe overwrites only its own field.
class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() { runner.machine.addTable<Seen>(kProbes, seen); }
  Seen seen;
  BuiltinRunner runner;
};

TEST_F(DispatchTest, IntParametersTruncateFloatsAndReadOtherTypesAsZero) {
  // probe_int returns nothing, and the caller then sees the int 0. Truncation goes toward zero:
  // -2.9 becomes -2, not -3.
  EXPECT_EQ(runner.call("probe_int", {2.9f, -2.9f}), ScriptValue(int32_t{0}));
  EXPECT_EQ(seen.ints, (std::vector<int32_t>{2, -2}));
  // Out of range and NaN give INT_MIN, as the instruction set converts; the largest float
  // below 2^31 still fits.
  runner.call("probe_int", {1e30f, std::string("12")});
  // The string "12" is not parsed; it reads as 0 like other types that are not numbers.
  EXPECT_EQ(seen.ints, (std::vector<int32_t>{INT32_MIN, 0}));
  runner.call("probe_int", {NAN, IntArray{{5}}});
  EXPECT_EQ(seen.ints, (std::vector<int32_t>{INT32_MIN, 0}));
  runner.call("probe_int", {2147483520.0f, -2147483648.0f});
  // 2147483520 is 2^31 - 128. The second value, -2^31, is exactly representable, so here INT32_MIN
  // is the true result and not the mark of an overflow.
  EXPECT_EQ(seen.ints, (std::vector<int32_t>{2147483520, INT32_MIN}));
  runner.call("probe_int", {7});  // a missing argument reads as 0
  EXPECT_EQ(seen.ints, (std::vector<int32_t>{7, 0}));
}

TEST_F(DispatchTest, FloatAndStringParameters) {
  // The int 3 is widened to 3.0, and 3.0 + 0.25 gives 3.25.
  EXPECT_EQ(runner.callFloat("probe_float%", {3, 0.25f}), 3.25f);
  // The string reads as 0.0 and so does the missing second argument.
  EXPECT_EQ(runner.callFloat("probe_float%", {std::string("1.5")}), 0.0f);
  EXPECT_EQ(runner.callString("probe_text$", {std::string("ab")}), "abfallback");
  // The int 5 reads as an empty string, so the concatenation is just "x". The second argument is
  // present and the fallback stays unused.
  EXPECT_EQ(runner.callString("probe_text$", {5, std::string("x")}), "x");
  EXPECT_TRUE(runner.wrongResults.empty());
}

TEST_F(DispatchTest, ArrayParametersReadTheScriptsArray) {
  std::vector<int32_t> elements(256);
  // The values run from -100 to 665 and are all different, so a shifted or shortened copy would
  // show.
  for (int i = 0; i < 256; ++i) elements[i] = i * 3 - 100;
  runner.call("probe_array", {IntArray{elements}});
  ASSERT_EQ(seen.arrays.size(), 1u);
  EXPECT_EQ(seen.arrays[0], elements);
  // Another type gives no elements, so the built-in's own check on the count reports it.
  for (const ScriptValue& other : {ScriptValue(int32_t{256}), ScriptValue(DefaultArray{ValueType::FloatArray}),
                                   ScriptValue(std::string("table"))}) {
    runner.call("probe_array", {other});
    EXPECT_TRUE(seen.arrays[0].empty());
  }
  // An int array left at its default has one element, 0, unlike an argument of another type, which
  // gives none.
  runner.call("probe_array", {DefaultArray{ValueType::IntArray}});
  EXPECT_EQ(seen.arrays[0], std::vector<int32_t>{0});
}

TEST_F(DispatchTest, ReadingAnotherKindThanDeclaredIsAFaultOfTheTable) {
  EXPECT_THROW(runner.call("probe_misread", {std::string("text")}), std::logic_error);
}

TEST_F(DispatchTest, TheDispatcherLeavesOneResultOrNoneAndReleasesTheArguments) {
  // Counted before anything is pushed, so an equal count at the end shows that the arguments, the
  // results and "kept" were all released.
  const size_t objects = runner.machine.heap().liveObjects();
  vm::Machine& m = runner.machine;
  const int32_t top = m.stackTop();
  m.pushString("kept");
  m.pushInt(4);
  m.pushString("a");
  // The two arguments are 4, which reads as an empty string, and "a". The result "a" replaces them
  // both, leaving "kept" and the result: top + 2.
  m.dispatch(builtinKey("probe_text$"), 2, true);
  ASSERT_EQ(m.stackTop(), top + 2);
  EXPECT_EQ(m.heap().text(m.topEntry().word), "a");
  m.pop();
  m.pushString("b");
  // With false the result "bfallback" is dropped as well, so only "kept" remains above the
  // starting level.
  m.dispatch(builtinKey("probe_text$"), 1, false);
  EXPECT_EQ(m.stackTop(), top + 1);
  m.pop();
  EXPECT_EQ(m.heap().liveObjects(), objects);
}

}  // namespace
}  // namespace sorven::vm
