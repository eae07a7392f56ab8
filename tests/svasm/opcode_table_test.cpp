#include "vm/opcode_table.h"

#include <gtest/gtest.h>

#include <set>

#include "common/format.h"
#include "common/sjis.h"
#include "svasm/test_util.h"
#include "vm/machine_fixture.h"

namespace sorven::vm {
namespace {

using svasm::testing::hexBytes;

TEST(OpcodeTable, CodesAndMnemonicsAreUniqueAndInsideTheOpcodeRanges) {
  std::set<uint16_t> codes;
  std::set<std::string_view> mnemonics;
  for (const OpcodeInfo& info : opcodeTable()) {
    EXPECT_TRUE(codes.insert(info.code).second) << std::hex << info.code;
    EXPECT_TRUE(mnemonics.insert(info.mnemonic).second) << info.mnemonic;
    bool inRange = (info.code >= 0x100 && info.code <= 0x1A9) || (info.code >= 0x1B0 && info.code <= 0x320) ||
                   (info.code >= 0x800 && info.code <= 0x850);
    EXPECT_TRUE(inRange) << std::hex << info.code;
    EXPECT_EQ(findOpcode(info.code), &info);
    EXPECT_EQ(findMnemonic(info.mnemonic), &info);
  }
  // 48 operators, 8 loads, 10 jumps, 7 calls, 8 target instructions, 4 line and text
  // instructions, 21 variable and 18 element assignments in two forms each.
  EXPECT_EQ(codes.size(), 48u + 8 + 10 + 7 + 8 + 4 + 2 * (21 + 18));
  EXPECT_EQ(findOpcode(0x1A2), nullptr);
  EXPECT_EQ(findOpcode(0x851), nullptr);
}

TEST(OpcodeTable, EveryAssignmentHasItsPoppingFormSixtyHigher) {
  for (const OpcodeInfo& info : opcodeTable()) {
    if (info.code < 0x1B0 || info.code > 0x320) continue;
    ASSERT_EQ(info.operandKinds().size(), 1u);
    EXPECT_EQ(info.operands[0], OperandKind::VarRef);
    bool keepForm = (info.code >= 0x1B0 && info.code < 0x210) || (info.code >= 0x270 && info.code < 0x2D0);
    if (!keepForm) continue;
    const OpcodeInfo* pop = findOpcode(static_cast<uint16_t>(info.code + 0x60));
    ASSERT_NE(pop, nullptr) << std::hex << info.code;
    EXPECT_EQ(pop->mnemonic, std::string(info.mnemonic) + ".pop");
    EXPECT_EQ(pop->valueType, info.valueType);
    EXPECT_EQ(pop->arrayElement, info.arrayElement);
    EXPECT_EQ(info.arrayElement, info.code >= 0x270);
  }
}

TEST(OpcodeTable, SpotChecksAgainstTheOpcodeList) {
  struct Case {
    uint16_t code;
    std::string_view mnemonic;
    std::vector<OperandKind> operands;
    int8_t valueType;
  };
  using K = OperandKind;
  const Case cases[] = {
      {0x11A, "add.s", {}, kNoValueType},
      {0x141, "lt.f", {}, kNoValueType},
      {0x1D2, "addset.s", {K::VarRef}, kTypeString},
      {0x2F1, "eaddset.f.pop", {K::VarRef}, kTypeFloat},
      {0x1B5, "set.sa", {K::VarRef}, kTypeStringArray},
      {0x801, "push.s", {K::Bytes}, kNoValueType},
      {0x803, "push.f", {K::Float32}, kNoValueType},
      {0x80F, "call", {K::Hash32, K::Imm32, K::Count16}, kNoValueType},
      {0x835, "builtin.pop", {K::Hash32, K::Count16}, kNoValueType},
      {0x836, "params", {K::TypeBytes}, kNoValueType},
      {0x83A, "line", {K::Line16}, kNoValueType},
      {0x83C, "skip.c", {K::Off32}, kNoValueType},
      {0x850, "jtab", {K::OffTable}, kNoValueType},
  };
  for (const Case& c : cases) {
    const OpcodeInfo* info = findOpcode(c.code);
    ASSERT_NE(info, nullptr) << std::hex << c.code;
    EXPECT_EQ(info->mnemonic, c.mnemonic);
    EXPECT_EQ(std::vector<OperandKind>(info->operandKinds().begin(), info->operandKinds().end()), c.operands);
    EXPECT_EQ(info->valueType, c.valueType) << c.mnemonic;
  }
}

TEST(OpcodeTable, InstructionLengthFollowsTheOperands) {
  struct Case {
    const char* hex;
    std::optional<size_t> length;
  };
  const Case cases[] = {
      {"0001", 2},                           // mul.i
      {"0008 01000000", 6},                  // push.i
      {"0108 0300 414200", 7},               // push.s "AB"
      {"0108 0000", 4},                      // push.s with no bytes
      {"0208 2000 11223344 0000", 10},       // push.var
      {"0F08 11223344 00000000 0200", 12},   // call
      {"3408 11223344 0000", 8},             // builtin
      {"5008 0200 00000000 00000000", 12},   // jtab, two entries
      {"2908 0300 000102", 7},               // locals
      {"3A08 0500", 4},                      // line
      {"0108 FFFF", std::nullopt},           // negative count
      {"5008 0200 00000000", std::nullopt},  // jump table cut short
      {"0008 0100", std::nullopt},           // imm32 past the end
      {"0A01", std::nullopt},                // undefined opcode
      {"00", std::nullopt},                  // half an opcode
  };
  for (const Case& c : cases) {
    auto bytes = hexBytes(c.hex);
    EXPECT_EQ(instructionLength(bytes, 0), c.length) << c.hex;
  }
}

TEST(OpcodeTable, DecodedInstructionsMarkEveryOffset) {
  // push.i 0x0829, then jtab with no entries: offset 2 is the imm32, whose bytes 29 08 start a
  // locals instruction with a count (00 00) of no bytes, and offset 3 is the undefined code 0x0008.
  auto code = hexBytes("0008 2908 0000 5008 0000");
  auto kinds = decodeInstructions(code);
  ASSERT_EQ(kinds.size(), code.size() + 1);
  EXPECT_EQ(kinds[0], static_cast<uint8_t>(OpOrdinal::PushInt));
  EXPECT_EQ(kinds[1], kUndefinedOpcode);                        // 08 29
  EXPECT_EQ(kinds[2], static_cast<uint8_t>(OpOrdinal::Locals));  // 29 08 00 00
  EXPECT_EQ(kinds[3], kUndefinedOpcode);                        // 08 00
  EXPECT_EQ(kinds[6], kCutInstruction);                         // jtab without entries
  EXPECT_EQ(kinds[9], kCutInstruction);                         // half an opcode
  EXPECT_EQ(kinds[10], kEndOfCode);
}

TEST(OpcodeTable, VariableReferenceFlagsWord) {
  // step post++ (3), negate (1), global (1), string (2), two indices: 3 | 8 | 0x20 | 0x200 | 0x1000
  VarRefFlags flags{3, 1, kScopeGlobal, kTypeString, 2};
  EXPECT_EQ(flags.encode(), 0x122B);
  EXPECT_EQ(VarRefFlags::decode(0x122B), flags);
  EXPECT_EQ(VarRefFlags::decode(0xFFFF), (VarRefFlags{7, 3, 7, 7, 31}));
  EXPECT_EQ(VarRefFlags::decode(0xFFFF).encode(), 0xFFFF);
}

// The interpreter decodes instructions with its own dispatch; it must know exactly the opcodes of
// the table, and which of them take operands. Each object holds a lone opcode word: an operand
// it needs is missing, so the interpreter must say so for exactly those.
class InterpreterAgreesWithTheTable : public test::MachineTest {};

TEST_F(InterpreterAgreesWithTheTable, OnDefinedOpcodesAndOperands) {
  const std::string truncated = sjis::fromUtf8("Bytecode : 命令がオブジェクトの終わりを越えています");
  auto contains = [this](const std::string& text) {
    return std::find(errors.reports.begin(), errors.reports.end(), text) != errors.reports.end();
  };
  std::vector<uint32_t> codes;
  for (uint32_t code = 0; code < 0x1000; ++code) codes.push_back(code);
  for (uint32_t code : {0x1000u, 0x7FFFu, 0x8000u, 0x8800u, 0xFFFFu}) codes.push_back(code);
  for (uint32_t code : codes) {
    errors.reports.clear();
    ObjectImage image;
    image.code = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8)};
    image.entry = 0;
    start(load("agree", image), 3);
    const OpcodeInfo* info = findOpcode(static_cast<uint16_t>(code));
    EXPECT_EQ(contains(message("コード[%04X]は定義されていません", code)), info == nullptr) << std::hex << code;
    if (info) {
      EXPECT_EQ(contains(truncated), info->operandCount > 0) << info->mnemonic;
    }
  }
}

}  // namespace
}  // namespace sorven::vm
