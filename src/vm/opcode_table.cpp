#include "vm/opcode_table.h"

#include <algorithm>
#include <vector>

namespace sorven::vm {
namespace {

using K = OperandKind;

OpcodeInfo plain(uint16_t code, std::string_view mnemonic) { return {code, mnemonic, 0, {}, kNoValueType, false}; }

OpcodeInfo with(uint16_t code, std::string_view mnemonic, std::initializer_list<OperandKind> kinds) {
  OpcodeInfo info = plain(code, mnemonic);
  for (OperandKind kind : kinds) info.operands[info.operandCount++] = kind;
  return info;
}

OpcodeInfo varRef(uint16_t code, std::string_view mnemonic, int8_t valueType, bool element) {
  OpcodeInfo info = with(code, mnemonic, {K::VarRef});
  info.valueType = valueType;
  info.arrayElement = element;
  return info;
}

// An assignment exists as a keeping form and, 0x60 higher, a popping form named "<keep>.pop".
struct Assignment {
  uint16_t keep;
  std::string_view keepName;
  std::string_view popName;
  int8_t valueType;
};

constexpr Assignment kVariableAssignments[] = {
    {0x1B0, "set.i", "set.i.pop", kTypeInt},          {0x1B1, "set.f", "set.f.pop", kTypeFloat},
    {0x1B2, "set.s", "set.s.pop", kTypeString},       {0x1B3, "set.ia", "set.ia.pop", kTypeIntArray},
    {0x1B4, "set.fa", "set.fa.pop", kTypeFloatArray}, {0x1B5, "set.sa", "set.sa.pop", kTypeStringArray},
    {0x1B8, "mulset.i", "mulset.i.pop", kTypeInt},    {0x1B9, "mulset.f", "mulset.f.pop", kTypeFloat},
    {0x1C0, "divset.i", "divset.i.pop", kTypeInt},    {0x1C1, "divset.f", "divset.f.pop", kTypeFloat},
    {0x1C8, "modset.i", "modset.i.pop", kTypeInt},    {0x1D0, "addset.i", "addset.i.pop", kTypeInt},
    {0x1D1, "addset.f", "addset.f.pop", kTypeFloat},  {0x1D2, "addset.s", "addset.s.pop", kTypeString},
    {0x1D8, "subset.i", "subset.i.pop", kTypeInt},    {0x1D9, "subset.f", "subset.f.pop", kTypeFloat},
    {0x1E0, "shlset.i", "shlset.i.pop", kTypeInt},    {0x1E8, "shrset.i", "shrset.i.pop", kTypeInt},
    {0x1F0, "andset.i", "andset.i.pop", kTypeInt},    {0x1F8, "xorset.i", "xorset.i.pop", kTypeInt},
    {0x200, "orset.i", "orset.i.pop", kTypeInt},
};

constexpr Assignment kElementAssignments[] = {
    {0x270, "eset.i", "eset.i.pop", kTypeInt},          {0x271, "eset.f", "eset.f.pop", kTypeFloat},
    {0x272, "eset.s", "eset.s.pop", kTypeString},       {0x278, "emulset.i", "emulset.i.pop", kTypeInt},
    {0x279, "emulset.f", "emulset.f.pop", kTypeFloat},  {0x280, "edivset.i", "edivset.i.pop", kTypeInt},
    {0x281, "edivset.f", "edivset.f.pop", kTypeFloat},  {0x288, "emodset.i", "emodset.i.pop", kTypeInt},
    {0x290, "eaddset.i", "eaddset.i.pop", kTypeInt},    {0x291, "eaddset.f", "eaddset.f.pop", kTypeFloat},
    {0x292, "eaddset.s", "eaddset.s.pop", kTypeString}, {0x298, "esubset.i", "esubset.i.pop", kTypeInt},
    {0x299, "esubset.f", "esubset.f.pop", kTypeFloat},  {0x2A0, "eshlset.i", "eshlset.i.pop", kTypeInt},
    {0x2A8, "eshrset.i", "eshrset.i.pop", kTypeInt},    {0x2B0, "eandset.i", "eandset.i.pop", kTypeInt},
    {0x2B8, "exorset.i", "exorset.i.pop", kTypeInt},    {0x2C0, "eorset.i", "eorset.i.pop", kTypeInt},
};

std::vector<OpcodeInfo> buildTable() {
  std::vector<OpcodeInfo> table = {
      // Operators: pop the right operand, then the left, push the result.
      plain(0x100, "mul.i"),
      plain(0x101, "mul.f"),
      plain(0x108, "div.i"),
      plain(0x109, "div.f"),
      plain(0x110, "mod.i"),
      plain(0x118, "add.i"),
      plain(0x119, "add.f"),
      plain(0x11A, "add.s"),
      plain(0x120, "sub.i"),
      plain(0x121, "sub.f"),
      plain(0x128, "shr.i"),
      plain(0x130, "shl.i"),
      plain(0x138, "le.i"),
      plain(0x139, "le.f"),
      plain(0x13A, "le.s"),
      plain(0x140, "lt.i"),
      plain(0x141, "lt.f"),
      plain(0x142, "lt.s"),
      plain(0x148, "ge.i"),
      plain(0x149, "ge.f"),
      plain(0x14A, "ge.s"),
      plain(0x150, "gt.i"),
      plain(0x151, "gt.f"),
      plain(0x152, "gt.s"),
      plain(0x158, "eq.i"),
      plain(0x159, "eq.f"),
      plain(0x15A, "eq.s"),
      plain(0x15B, "eq.ia"),
      plain(0x15C, "eq.fa"),
      plain(0x15D, "eq.sa"),
      plain(0x160, "ne.i"),
      plain(0x161, "ne.f"),
      plain(0x162, "ne.s"),
      plain(0x163, "ne.ia"),
      plain(0x164, "ne.fa"),
      plain(0x165, "ne.sa"),
      plain(0x168, "xor.i"),
      plain(0x170, "land"),
      plain(0x178, "lor"),
      plain(0x180, "and.i"),
      plain(0x188, "or.i"),
      plain(0x190, "lnot"),
      plain(0x198, "not.i"),
      plain(0x1A0, "neg.i"),
      plain(0x1A1, "neg.f"),
      plain(0x191, "nop"),
      plain(0x1A8, "nop2"),
      plain(0x1A9, "nop3"),
      // Loads and constants.
      with(0x800, "push.i", {K::Imm32}),
      with(0x801, "push.s", {K::Bytes}),
      varRef(0x802, "push.var", kNoValueType, false),
      with(0x803, "push.f", {K::Float32}),
      varRef(0x837, "push.el", kNoValueType, true),
      plain(0x82F, "pop"),
      plain(0x83E, "ftoi"),
      plain(0x83F, "itof"),
      // Control flow.
      with(0x82C, "jmp", {K::Off32}),
      with(0x82D, "jt", {K::Off32}),
      with(0x82E, "jf", {K::Off32}),
      with(0x850, "jtab", {K::OffTable}),
      with(0x830, "switch", {K::Off32}),
      with(0x831, "case.eq", {K::Off32}),
      with(0x832, "case.gt", {K::Off32}),
      with(0x833, "case.lt", {K::Off32}),
      with(0x838, "case.le", {K::Off32}),
      with(0x839, "case.ge", {K::Off32}),
      // Calls and frames.
      with(0x80F, "call", {K::Hash32, K::Imm32, K::Count16}),
      with(0x810, "call.pop", {K::Hash32, K::Imm32, K::Count16}),
      plain(0x82B, "return"),
      with(0x829, "locals", {K::TypeBytes}),
      with(0x836, "params", {K::TypeBytes}),
      with(0x834, "builtin", {K::Hash32, K::Count16}),
      with(0x835, "builtin.pop", {K::Hash32, K::Count16}),
      // Skip, break and return targets.
      with(0x83B, "skip.a", {K::Off32}),
      with(0x83D, "skip.b", {K::Off32}),
      with(0x83C, "skip.c", {K::Off32}),
      with(0x843, "skip.abc", {K::Off32}),
      plain(0x844, "skip.clear"),
      with(0x845, "break.at", {K::Off32}),
      plain(0x846, "break"),
      with(0x847, "return.at", {K::Off32}),
      // Lines and text.
      with(0x83A, "line", {K::Line16}),
      with(0x840, "text", {K::Bytes}),
      plain(0x841, "show"),
      with(0x842, "textctl", {K::Bytes}),
  };
  for (const Assignment& a : kVariableAssignments) {
    table.push_back(varRef(a.keep, a.keepName, a.valueType, false));
    table.push_back(varRef(a.keep + 0x60, a.popName, a.valueType, false));
  }
  for (const Assignment& a : kElementAssignments) {
    table.push_back(varRef(a.keep, a.keepName, a.valueType, true));
    table.push_back(varRef(a.keep + 0x60, a.popName, a.valueType, true));
  }
  std::sort(table.begin(), table.end(), [](const OpcodeInfo& a, const OpcodeInfo& b) { return a.code < b.code; });
  return table;
}

const std::vector<OpcodeInfo>& table() {
  static const std::vector<OpcodeInfo> instance = buildTable();
  return instance;
}

int16_t readCount(std::span<const uint8_t> code, size_t pos) {
  return static_cast<int16_t>(code[pos] | code[pos + 1] << 8);
}

}  // namespace

std::span<const OpcodeInfo> opcodeTable() { return table(); }

const OpcodeInfo* findOpcode(uint16_t code) {
  const auto& all = table();
  auto it = std::lower_bound(all.begin(), all.end(), code,
                             [](const OpcodeInfo& info, uint16_t value) { return info.code < value; });
  return it != all.end() && it->code == code ? &*it : nullptr;
}

const OpcodeInfo* findMnemonic(std::string_view mnemonic) {
  for (const OpcodeInfo& info : table())
    if (info.mnemonic == mnemonic) return &info;
  return nullptr;
}

std::optional<size_t> instructionLength(std::span<const uint8_t> code, size_t pos) {
  if (pos + 2 > code.size()) return std::nullopt;
  const OpcodeInfo* info = findOpcode(static_cast<uint16_t>(code[pos] | code[pos + 1] << 8));
  if (!info) return std::nullopt;
  size_t end = pos + 2;
  for (OperandKind kind : info->operandKinds()) {
    size_t size = fixedOperandSize(kind);
    if (size == 0) {
      if (end + 2 > code.size()) return std::nullopt;
      int16_t count = readCount(code, end);
      if (count < 0) return std::nullopt;
      size = 2 + static_cast<size_t>(count) * (kind == OperandKind::OffTable ? 4 : 1);
    }
    if (end + size > code.size()) return std::nullopt;
    end += size;
  }
  return end - pos;
}

}  // namespace sorven::vm
