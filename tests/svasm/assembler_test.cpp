/*
 * Feeds short sources to assemble(), directly or through the helpers assembleOk and codeOf, and
 * compares object bytes, image fields, errors and warnings with values written out by hand.
 * Numbers in the expected bytes are little-endian, so opcode 0x082B appears as 2B08. One-line
 * forms are gathered in tables of cases, and a failed comparison prints the source it came from.
 * The tests of errors and warnings call assemble() directly, because they need the whole result
 * and a faulty source gives no image.
 */
#include "svasm/assembler.h"

#include <gtest/gtest.h>

#include "svasm/test_util.h"

namespace sorven::svasm {
namespace {

using testing::assembleOk;
using testing::codeOf;
using testing::hexBytes;

// CRC-32 values below were computed with python3's zlib.crc32 over the Shift-JIS names.
constexpr uint32_t kInitGlobal = 0xB1BB8ADC;  // "$init@GLOBAL"
// A source writes just system_end; the "$" and "@SORVEN_INTER" are added before hashing. In the
// expected code the key shows as F0 D9 D9 AD.
constexpr uint32_t kSystemEnd = 0xADD9D9F0;   // "$system_end@SORVEN_INTER"

// The instructions start at 0, 2, 6, 12 and 20, and the code ends at 26. A jump counts from the
// end of its own instruction, so going back to main is 2 - 26 = -24, E8FFFFFF. Directives and
// labels take up no code bytes.
TEST(Assembler, WritesTheObjectLayoutByteForByte) {
  auto image = assembleOk(R"(
.entry main
.function $init@GLOBAL
    return
main:
    line 2
    push.i -1
    builtin.pop system_end, 0
    jmp main
)");
  std::vector<uint8_t> expected = hexBytes(
      "536F7276656E4F626A56312E30303000"  // "SorvenObjV1.000" and its zero
      "02000000"                          // entry: main at 2
      "03000000"                          // read marks: line 2 + 1
      "01000000 DC8ABBB1 00000000"        // one function: $init@GLOBAL at 0
      "1A000000"                          // 26 bytes of code
      "2B08"                              // return
      "3A08 0200"                         // line 2
      "0008 FFFFFFFF"                     // push.i -1
      "3508 F0D9D9AD 0000"                // builtin.pop key, 0 arguments
      "2C08 E8FFFFFF");                   // jmp: from 26 back to 2
  EXPECT_EQ(vm::serializeObject(image), expected);
  EXPECT_EQ(image.functions[0].hash, kInitGlobal);
}

TEST(Assembler, NamesAreHashedAsShiftJis) {
  // The source gives hash, argument count and an optional cache word, but the code stores the
  // cache before the count. When left out, the cache is zero.
  auto code = codeOf(R"(
    call $スタート@GLOBAL, 2
    call.pop 0x12345678, 1, 0x00001000
    builtin system_end, 3
)");
  EXPECT_EQ(code, hexBytes("0F08 1A69AE33 00000000 0200"  // CRC-32 of "$スタート@GLOBAL" in Shift-JIS
                           "1008 78563412 00100000 0100"  // hash and cache as given
                           "3408 F0D9D9AD 0300"));
  (void)kSystemEnd;
}

TEST(Assembler, VariableReferences) {
  struct Case {
    const char* source;
    const char* hex;  // flags, identifier, slot
  };
  // The flags hold the step in bits 0 to 2, the unary operator in 3 and 4, the scope in 5 to 7,
  // the type in 8 to 10 and the bracketed number from bit 11. So step=5 scope=6 type=7 give 5 +
  // 192 + 1792 = 0x07C5, and [2] adds 0x1000. A local's number is its slot, while arg n is stored
  // as -(n + 1): arg 1 gives -2, FEFF.
  const Case cases[] = {
      {"push.var #kuitan@CONFIG pre++ neg", "0208 0900 CC2194BE 0000"},
      {"set.i.pop @M_my_score@GLOBAL", "1002 2000 A86E4A11 0000"},
      {"set.s.pop local 2", "1202 6002 00000000 0200"},
      {"push.var arg 1 float", "0208 6001 00000000 FEFF"},
      {"push.var %tmp@GLOBAL post-- bnot", "0208 5C00 27D8A68F 0000"},
      {"eset.i.pop @M_dora#@GLOBAL [2]", "D002 2010 D515800E 0000"},
      {"push.el @M_dora#@GLOBAL string", "3708 200A D515800E 0000"},
      {"push.var global 0x01020304 slot=7 type=7 step=5 scope=6", "0208 C507 04030201 0700"},
      {"addset.i local -1 id=0xAABBCCDD", "D001 6000 DDCCBBAA FFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(codeOf(c.source), hexBytes(c.hex)) << c.source;
}

TEST(Assembler, LiteralsAndCountedOperands) {
  struct Case {
    const char* source;
    const char* hex;
  };
  // A quoted string gets a closing zero that its count includes, 6 + 1 = 7 for テスト; a bracketed
  // list is stored as it stands. Hexadecimal after push.f gives the bits, not the value. A jump is
  // 6 bytes long, so jmp -6 lands on itself.
  const Case cases[] = {
      // UTF-8 in the source, Shift-JIS with its zero in the code (テスト = 83 65 83 58 83 67).
      {"push.s \"テスト\"", "0108 0700 836583588367 00"},
      {"text \"a\\n\\x82\\\\\"", "4008 0500 610A825C 00"},
      {"textctl [0x63 0x31]", "4208 0200 6331"},
      {"push.s []", "0108 0000"},
      {"push.f 1.5", "0308 0000C03F"},
      {"push.f -2", "0308 000000C0"},
      {"push.f 0x7FC00001", "0308 0100C07F"},
      {"locals int, float, string, 9", "2908 0400 00010209"},
      {"params", "3608 0000"},
      {"line 65535", "3A08 FFFF"},
      {"push.i 0xFFFFFFFF", "0008 FFFFFFFF"},
      {"jmp -6", "2C08 FAFFFFFF"},
      {".op 0x0999", "9909"},
      {".byte 1, 2 0xFF", "0102FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(codeOf(c.source), hexBytes(c.hex)) << c.source;
}

TEST(Assembler, LabelsResolveForwardAndBackward) {
  // bottom is at 22, so the second jtab entry is 22 - 12 = 10. A jump may target the end of the
  // code, whereas a function or entry point there is an error.
  auto code = codeOf(R"(
top:
    jtab top, bottom, top
    jf bottom
bottom:
)");
  // jtab entries count from the end of each entry: ends at 8, 12, 16; jf ends at 22.
  EXPECT_EQ(code, hexBytes("5008 0300 F8FFFFFF 0A000000 F0FFFFFF 2E08 00000000"));
}

TEST(Assembler, FunctionTableKeepsSourceOrderAndEntryDefaults) {
  // Labels may be used before they are defined. A .function without a label starts at the next
  // instruction, here 2, after one return. With no .entry the entry is -1.
  auto image = assembleOk(R"(
.function 0x22222222, second
first:
    return
second:
.function $init@GLOBAL
    return
.function 0x33333333, first
)");
  ASSERT_EQ(image.functions.size(), 3u);
  EXPECT_EQ(image.functions[0], (vm::FunctionEntry{0x22222222, 2}));
  EXPECT_EQ(image.functions[1], (vm::FunctionEntry{kInitGlobal, 2}));
  EXPECT_EQ(image.functions[2], (vm::FunctionEntry{0x33333333, 0}));
  EXPECT_EQ(image.entry, -1);
  EXPECT_EQ(image.readMarkCount, 0u);
  EXPECT_FALSE(image.scrambled);
}

TEST(Assembler, ReadMarkCountIsHighestLinePlusOneUnlessGiven) {
  EXPECT_EQ(assembleOk("line 4\nline 9\nline 2\n").readMarkCount, 10u);
  EXPECT_EQ(assembleOk(".readmarks 3\nline 9\n").readMarkCount, 3u);
  EXPECT_EQ(assembleOk("line 0\n").readMarkCount, 1u);
}

TEST(Assembler, SourceErrorsNameFileAndLine) {
  struct Case {
    const char* source;
    int line;
    const char* message;  // part of the message
  };
  // An arg number stops at 32767 because its slot, -(n + 1), is then -32768, the lowest 16-bit
  // value.
  const Case cases[] = {
      {"return\nfrobnicate 1", 2, "unknown mnemonic 'frobnicate'"},
      {"jmp nowhere", 1, "label 'nowhere' is not defined"},
      {"a:\n\na:", 3, "already defined on line 1"},
      {"push.i 12x", 1, "expected a number"},
      {"push.i 0x100000000", 1, "outside"},
      {"push.s \"open", 1, "unterminated"},
      {"push.s \"\\q\"", 1, "unknown escape"},
      {"push.s \"😀\"", 1, "Shift-JIS"},
      {"call $init@GLOBAL", 1, "takes 2 to 3 operands"},
      {"call init, 0", 1, "named in full"},
      {"builtin $system_end@SORVEN_INTER, 0", 1, "without '$'"},
      {"push.var nothing", 1, "expected a variable"},
      {"push.var @flag", 1, "named in full"},  // no group: not the identifier of @flag@GLOBAL
      {"set.i.pop #count\nset.i.pop _x", 1, "named in full"},
      {"push.var global", 1, "followed by the variable's identifier"},
      {"set.i.pop arg", 1, "followed by a number"},
      {"set.i.pop arg 0", 1, "outside 1 to 32767"},
      {"push.var @x@GLOBAL shiny", 1, "unknown variable attribute"},
      {"return\n.function $f@GLOBAL", 2, "end of the code"},
      {".entry main\nmain:", 1, "end of the code"},
      {"return 1", 1, "takes 0 operands"},
      {".frob", 1, "unknown directive"},
      {"jmp a,", 1, "empty operand"},
  };
  for (const Case& c : cases) {
    AssemblyResult result = assemble(c.source, "scripts/game.svs");
    EXPECT_FALSE(result.image.has_value()) << c.source;
    ASSERT_FALSE(result.errors.empty()) << c.source;
    const SourceError& error = result.errors.front();
    EXPECT_EQ(error.line, c.line) << c.source;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.source << " -> " << error.message;
    EXPECT_TRUE(error.text().starts_with("scripts/game.svs:" + std::to_string(c.line) + ": ")) << error.text();
  }
}

// A name the runtime has no built-in of still assembles (a runtime may be newer), with a warning.
TEST(Assembler, WarnsOfNamesThatAreNoBuiltin) {
  AssemblyResult result = assemble("builtin.pop system_end, 0\nbuiltin.pop make_alfa_table, 3\n"
                                   "builtin.pop make_alpha_table, 3\nbuiltin 0x12345678, 0\n",
                                   "x.svs");
  ASSERT_TRUE(result.image.has_value());
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0].text(), "x.svs:3: warning: 'make_alpha_table' is no built-in of the runtime");
}

TEST(Assembler, ReportsEveryFaultyLine) {
  // Assembly goes on after a faulty line, so both mistakes show up in one run.
  AssemblyResult result = assemble("bad1\nreturn\nbad2\n", "x.svs");
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_EQ(result.errors[0].line, 1);
  EXPECT_EQ(result.errors[1].line, 3);
}

}  // namespace
}  // namespace sorven::svasm
