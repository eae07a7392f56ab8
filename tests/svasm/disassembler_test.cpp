#include <gtest/gtest.h>

#include <random>

#include "svasm/assembler.h"
#include "svasm/test_util.h"
#include "vm/opcode_table.h"

namespace sorven::svasm {
namespace {

using testing::assembleOk;
using testing::hexBytes;

// Object file bytes -> text -> object file bytes.
std::string expectRoundTrip(const std::vector<uint8_t>& file) {
  auto image = vm::parseObject(file);
  EXPECT_TRUE(image.has_value());
  if (!image) return {};
  std::string text = disassemble(*image);
  AssemblyResult again = assemble(text, "disassembly");
  for (const SourceError& error : again.errors) ADD_FAILURE() << error.text() << "\n" << text;
  if (again.image) {
    EXPECT_EQ(vm::serializeObject(*again.image), file) << text;
  }
  return text;
}

// One instruction of every opcode, with operands that fill every field.
std::string everyOpcodeSource() {
  std::string source = ".entry back\n.function $init@GLOBAL, fwd\nback:\n";
  for (const vm::OpcodeInfo& info : vm::opcodeTable()) {
    std::string line = "    " + std::string(info.mnemonic);
    auto kinds = info.operandKinds();
    if (kinds.size() == 3) {
      line += " $init@GLOBAL, 3, 0x10";
    } else if (kinds.size() == 2) {
      line += " get_variable$, 1";
    } else if (!kinds.empty()) {
      switch (kinds[0]) {
        case vm::OperandKind::Imm32:
          line += " -123456";
          break;
        case vm::OperandKind::Float32:
          line += " 0.1";
          break;
        case vm::OperandKind::Off32:
          line += " back";
          break;
        case vm::OperandKind::OffTable:
          line += " back, fwd, +5";
          break;
        case vm::OperandKind::Line16:
          line += " 77";
          break;
        case vm::OperandKind::Bytes:
          line += " \"全角ＡＢ\\x00\\x81\"";
          break;
        case vm::OperandKind::TypeBytes:
          line += " int, stringarray, 200";
          break;
        case vm::OperandKind::VarRef:
          line += " @M_dora#@GLOBAL string pre-- not [3] slot=5";
          break;
        default:
          break;
      }
    }
    source += line + "\n";
  }
  return source + "fwd:\n    return\n";
}

TEST(Disassembler, EveryOpcodeRoundTripsPlainAndScrambled) {
  vm::ObjectImage image = assembleOk(everyOpcodeSource());
  // The code holds the opcodes in table order, each as long as its operands say.
  size_t pos = 0;
  for (const vm::OpcodeInfo& info : vm::opcodeTable()) {
    ASSERT_LT(pos + 1, image.code.size());
    EXPECT_EQ(image.code[pos] | image.code[pos + 1] << 8, info.code) << info.mnemonic;
    auto length = vm::instructionLength(image.code, pos);
    ASSERT_TRUE(length.has_value()) << info.mnemonic;
    pos += *length;
  }
  for (bool scrambled : {false, true}) {
    image.scrambled = scrambled;
    std::vector<uint8_t> file = vm::serializeObject(image);
    std::string text = expectRoundTrip(file);
    EXPECT_EQ(text.find(".op"), std::string::npos) << text;
    EXPECT_EQ(text.find(".byte"), std::string::npos) << text;
    EXPECT_EQ(text.starts_with(".scrambled\n"), scrambled);
  }
}

TEST(Disassembler, ScrambledFileXorsOnlyTheCodeBlock) {
  vm::ObjectImage image = assembleOk(".scrambled\n.function $init@GLOBAL\n    push.i 7\n    return\n");
  ASSERT_TRUE(image.scrambled);
  std::vector<uint8_t> file = vm::serializeObject(image);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 16), std::string("SorvenObjX1.000\0", 16));
  const auto& key = vm::scrambleKey();
  std::vector<uint8_t> plainCode = hexBytes("0008 07000000 2B08");
  ASSERT_EQ(file.size(), 40u + plainCode.size());
  for (size_t i = 0; i < plainCode.size(); ++i) EXPECT_EQ(file[40 + i], plainCode[i] ^ key[i]) << i;
  expectRoundTrip(file);
}

TEST(Disassembler, HandWrittenObjectWithBytesNoAssemblerWrites) {
  std::vector<uint8_t> file = hexBytes(
      "536F7276656E4F626A56312E30303000"
      "20000000"  // entry 32: inside the push.i at 30
      "05000000"  // read-mark count 5
      "03000000"  // three functions, out of order, one twice
      "22222222 18000000  11111111 0E000000  22222222 18000000"
      "33000000"                     // 51 bytes of code
      "0A01"                         //  0 undefined opcode
      "0F08 DC8ABBB1 00100000 0000"  //  2 call with a filled cache
      "0208 2000 A86E4A11 0300"      // 14 push.var with a slot word
      "0108 0200 4142"               // 24 push.s without a zero byte
      "0008 01000000"                // 30 push.i, cut by the entry point
      "2C08 F6FFFFFF"                // 36 jmp to 32
      "2C08 00010000"                // 42 jmp out of the code
      "0008 01");                    // 48 push.i cut by the end of the code
  std::string text = expectRoundTrip(file);
  EXPECT_EQ(text,
            ".entry L0020\n"
            ".readmarks 5\n"
            ".function 0x22222222, L0018\n"
            ".function 0x11111111, L000E\n"
            ".function 0x22222222, L0018\n"
            "\n"
            "    .op 0x010A\n"
            "    call 0xB1BB8ADC, 0, 0x00001000\n"
            "L000E:\n"
            "    push.var global 0x114A6EA8 slot=3 int\n"
            "L0018:\n"
            "    push.s [0x41 0x42]\n"
            "    .op 0x0800\n"
            "L0020:\n"
            "    .op 0x0001\n"
            "    .op 0x0000\n"
            "    jmp L0020\n"
            "    jmp +256\n"
            "    .op 0x0800\n"
            "    .byte 0x01\n");
}

TEST(Disassembler, OperandsReadBackAsWritten) {
  struct Case {
    const char* code;
    const char* line;
  };
  const Case cases[] = {
      // テ, an undecodable pair, a quote and a line break.
      {"0108 0700 8365 8540 22 0A 00", "push.s \"テ\\x85@\\\"\\n\""},
      {"0308 0100C07F", "push.f 0x7FC00001"},  // a NaN keeps its bits
      {"0308 00000080", "push.f -0.0"},
      {"0308 CDCCCC3D", "push.f 0.1"},
      {"3608 0300 0005 06", "params int, stringarray, 6"},
      {"0208 6001 00000000 FEFF", "push.var arg 1 float"},
      {"1202 6002 44332211 0200", "set.s.pop local 2 id=0x11223344"},
      {"D002 C52F 04030201 0700", "eset.i.pop global 0x01020304 scope=6 slot=7 type=7 step=5 [5]"},
      {"3508 F0D9D9AD FFFF", "builtin.pop system_end, -1"},  // the runtime's built-ins by name
      {"3408 44332211 0100", "builtin 0x11223344, 1"},        // any other key as written
      {"5008 0000", "jtab"},
  };
  for (const Case& c : cases) {
    vm::ObjectImage image;
    image.code = hexBytes(c.code);
    std::string text = expectRoundTrip(vm::serializeObject(image));
    EXPECT_NE(text.find("    " + std::string(c.line) + "\n"), std::string::npos) << text;
  }
}

// Random objects: fragments of real instructions with random operands, mixed with random bytes,
// random function tables and entry points.
TEST(Disassembler, RandomObjectsRoundTrip) {
  std::mt19937 random(20261231);
  auto table = vm::opcodeTable();
  for (int round = 0; round < 400; ++round) {
    vm::ObjectImage image;
    int pieces = std::uniform_int_distribution(1, 12)(random);
    for (int i = 0; i < pieces; ++i) {
      if (random() % 4 == 0) {
        image.code.push_back(static_cast<uint8_t>(random()));
        continue;
      }
      const vm::OpcodeInfo& info = table[random() % table.size()];
      image.code.push_back(static_cast<uint8_t>(info.code));
      image.code.push_back(static_cast<uint8_t>(info.code >> 8));
      for (vm::OperandKind kind : info.operandKinds()) {
        size_t size = vm::fixedOperandSize(kind);
        if (size == 0) {
          int count = static_cast<int>(random() % 5) - (random() % 8 == 0 ? 3 : 0);
          image.code.push_back(static_cast<uint8_t>(count));
          image.code.push_back(static_cast<uint8_t>(count >> 8));
          size = count < 0 ? 0 : static_cast<size_t>(count) * (kind == vm::OperandKind::OffTable ? 4 : 1);
        }
        for (size_t b = 0; b < size; ++b) {
          // Small jump distances land inside the code now and then.
          bool small = kind == vm::OperandKind::OffTable || kind == vm::OperandKind::Off32;
          image.code.push_back(small && b > 0 ? (random() % 2 ? 0xFF : 0x00) : static_cast<uint8_t>(random()));
        }
      }
    }
    int functions = static_cast<int>(random() % 4);
    for (int i = 0; i < functions; ++i)
      image.functions.push_back({static_cast<uint32_t>(random()), static_cast<uint32_t>(random() % image.code.size())});
    image.entry = random() % 3 == 0 ? -1 : static_cast<int32_t>(random() % image.code.size());
    image.readMarkCount = static_cast<uint32_t>(random());
    image.scrambled = random() % 2 == 0;
    expectRoundTrip(vm::serializeObject(image));
    if (::testing::Test::HasFailure()) FAIL() << "round " << round;
  }
}

TEST(Disassembler, WritesKnownNamesInsteadOfHashes) {
  NameBook names;
  EXPECT_EQ(names.addLines("$init@GLOBAL\nget_variable$  ; a built-in\n\n@M_dora#@GLOBAL\n_local\nx y\n12ab\n%count\n"), 4);
  vm::ObjectImage image = assembleOk(everyOpcodeSource());
  std::string text = disassemble(image, &names);
  for (const char* expected :
       {".function $init@GLOBAL, L", "    call $init@GLOBAL, 3, 0x00000010\n", "    builtin.pop get_variable$, 1\n",
        "    push.el @M_dora#@GLOBAL slot=5 string pre-- not [3]\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  AssemblyResult again = assemble(text, "named");
  ASSERT_TRUE(again.image.has_value());
  EXPECT_EQ(*again.image, image);

  // A name is only written where its sigil gives the reference's scope.
  vm::ObjectImage persistent = assembleOk("push.var persistent 0x0E8015D5");  // CRC-32 of "@M_dora#@GLOBAL"
  EXPECT_NE(disassemble(persistent, &names).find("push.var persistent 0x0E8015D5 int"), std::string::npos);
}

// The loader reads exact sizes, so bytes after the code block do not stop a file from loading;
// they are never scrambled.
TEST(Disassembler, BytesAfterTheCodeBlockAreKept) {
  for (const char* signature : {"536F7276656E4F626A56312E30303000", "536F7276656E4F626A58312E30303000"}) {
    std::vector<uint8_t> file = hexBytes(std::string(signature) +
                                         "FFFFFFFF 00000000 00000000"  // no entry, marks or functions
                                         "02000000 2B08"               // return
                                         "00 0D0A1A 0102030405060708090A0B0C0D0E0F10");
    std::string text = expectRoundTrip(file);
    EXPECT_NE(text.find(".trailer 0x00 0x0D 0x0A 0x1A"), std::string::npos) << text;
  }
}

TEST(Disassembler, EmptyObject) {
  vm::ObjectImage image;
  EXPECT_EQ(expectRoundTrip(vm::serializeObject(image)), ".readmarks 0\n\n");
}

}  // namespace
}  // namespace sorven::svasm
