/*
 * Expands the opcode list into one table sorted by code and derives two arrays from it: ordinal by
 * opcode and entry by ordinal. All three are built on first use and not changed afterwards, so the
 * entry pointers and spans handed out stay valid while the program runs. Decoding an object's code
 * looks up the ordinal at each offset first and measures the operands through the sorted table
 * only for a defined opcode.
 */
#include "vm/opcode_table.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sorven::vm {
namespace {

using K = OperandKind;

// `kinds` may hold at most kMaxOperands entries, since they are copied into a fixed array.
// valueType keeps its default, kNoValueType.
OpcodeInfo instruction(uint16_t code, OpOrdinal ordinal, std::string_view mnemonic,
                       std::initializer_list<OperandKind> kinds) {
  OpcodeInfo info{code, static_cast<uint8_t>(ordinal), mnemonic};
  for (OperandKind kind : kinds) info.operands[info.operandCount++] = kind;
  // The loads name their value type in the reference; push.el reads an element.
  info.arrayElement = code == vm::code(Op::PushElement);
  return info;
}

OpcodeInfo assignment(uint16_t code, OpOrdinal ordinal, std::string_view mnemonic, int8_t valueType, bool element,
                      bool popping) {
  OpcodeInfo info = instruction(code, ordinal, mnemonic, {K::VarRef});
  info.valueType = valueType;
  info.arrayElement = element;
  info.popping = popping;
  return info;
}

std::vector<OpcodeInfo> buildTable() {
#define SORVEN_X(name, code, mnemonic, ...) instruction(code, OpOrdinal::name, mnemonic, {__VA_ARGS__}),
// Each assignment in its keeping form and its popping form.
#define SORVEN_ASSIGN(name, code, mnemonic, type, element)            \
  assignment(code, OpOrdinal::name, mnemonic, type, element, false), \
      assignment(code + kPopFormOffset, OpOrdinal::name##Pop, mnemonic ".pop", type, element, true),
#define SORVEN_VAR(name, code, mnemonic, type) SORVEN_ASSIGN(name, code, mnemonic, type, false)
#define SORVEN_ELEMENT(name, code, mnemonic, type) SORVEN_ASSIGN(name, code, mnemonic, type, true)
  using enum OperandKind;
  // The list is in ordinal order, which the sort below loses; each entry therefore carries its own
  // ordinal.
  std::vector<OpcodeInfo> table = {SORVEN_OPCODES(SORVEN_X, SORVEN_VAR, SORVEN_ELEMENT)};
#undef SORVEN_X
#undef SORVEN_ASSIGN
#undef SORVEN_VAR
#undef SORVEN_ELEMENT
  // The binary search in findOpcode depends on this order. Pop forms stand right after their
  // keeping forms in the list, although their codes are 0x60 higher.
  std::sort(table.begin(), table.end(), [](const OpcodeInfo& a, const OpcodeInfo& b) { return a.code < b.code; });
  return table;
}

const std::vector<OpcodeInfo>& table() {
  static const std::vector<OpcodeInfo> instance = buildTable();
  return instance;
}

// Little-endian and signed: bytes 02 01 give 258, FF FF give -1. The caller checks that both bytes
// exist.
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

namespace {

// Ordinals by opcode over the whole opcode range, so that a lookup costs one load.
const std::vector<uint8_t>& ordinalsByCode() {
  static const std::vector<uint8_t> byCode = [] {
    // One entry for each 16-bit value, so an opcode read from code can index it without a range
    // check.
    std::vector<uint8_t> ordinals(0x10000, kUndefinedOpcode);
    for (const OpcodeInfo& info : table()) ordinals[info.code] = info.ordinal;
    return ordinals;
  }();
  return byCode;
}

const std::vector<const OpcodeInfo*>& infoByOrdinal() {
  static const std::vector<const OpcodeInfo*> byOrdinal = [] {
    std::vector<const OpcodeInfo*> infos(kOpcodeCount);
    for (const OpcodeInfo& info : table()) infos[info.ordinal] = &info;
    return infos;
  }();
  return byOrdinal;
}

}  // namespace

// `op` must be an opcode of the list: another value maps to kUndefinedOpcode, which lies past the
// end of the ordinal array.
const OpcodeInfo& opcodeInfo(Op op) { return *infoByOrdinal()[ordinalsByCode()[code(op)]]; }

std::span<const OpcodeInfo* const> opcodesByOrdinal() { return infoByOrdinal(); }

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
      // The size includes the count word: a count of 3 gives 2 + 3 * 4 = 14 bytes for a jump table
      // and 2 + 3 = 5 for text.
      size = 2 + static_cast<size_t>(count) * (kind == OperandKind::OffTable ? 4 : 1);
    }
    if (end + size > code.size()) return std::nullopt;
    end += size;
  }
  return end - pos;
}

std::vector<uint8_t> decodeInstructions(std::span<const uint8_t> code) {
  const std::vector<uint8_t>& ordinalOf = ordinalsByCode();
  // Offsets inside an instruction get an entry too, because jumps are byte distances and can land
  // there. The last byte cannot hold a two-byte opcode and stays kCutInstruction: with 5 bytes of
  // code the loop visits 0 to 3, entry 4 stays cut and entry 5 is kEndOfCode.
  std::vector<uint8_t> kinds(code.size() + 1, kCutInstruction);
  kinds[code.size()] = kEndOfCode;
  for (size_t pos = 0; pos + 2 <= code.size(); ++pos) {
    uint16_t opcode = static_cast<uint16_t>(code[pos] | code[pos + 1] << 8);
    uint8_t ordinal = ordinalOf[opcode];
    if (ordinal == kUndefinedOpcode) {
      kinds[pos] = kUndefinedOpcode;
      continue;
    }
    // A jump table needs at least one entry: a negative or too large index takes the last.
    bool emptyTable = opcode == vm::code(Op::JumpTable) && pos + 4 <= code.size() && readCount(code, pos + 2) == 0;
    if (instructionLength(code, pos) && !emptyTable) kinds[pos] = ordinal;
  }
  return kinds;
}

}  // namespace sorven::vm
