#pragma once
// The table of every bytecode instruction, made from the opcode list: its 16-bit opcode, its
// assembler mnemonic and the operands that follow it in the code. The assembler, disassembler
// and interpreter read it.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vm/opcode_list.h"

namespace sorven::vm {

enum class OperandKind : uint8_t {
  Imm32,      // signed 32-bit integer (also the call-cache word)
  Float32,    // imm32 holding the bits of a float
  Off32,      // signed jump distance, counted from the end of the operand
  Hash32,     // CRC-32 of a function name or a built-in key
  Count16,    // signed 16-bit count (argument counts)
  Line16,     // unsigned line number
  Bytes,      // count16 n, then n bytes (string, text, control code)
  TypeBytes,  // count16 n, then n type-code bytes (reserve locals, check parameters)
  VarRef,     // flags16, identifier32, slot16
  OffTable,   // count16 n, then n off32 (jump table)
};

// Size in bytes of an operand of fixed size; 0 for the counted kinds.
constexpr size_t fixedOperandSize(OperandKind kind) {
  switch (kind) {
    case OperandKind::Imm32:
    case OperandKind::Float32:
    case OperandKind::Off32:
    case OperandKind::Hash32:
      return 4;
    case OperandKind::Count16:
    case OperandKind::Line16:
      return 2;
    case OperandKind::VarRef:
      return 8;
    case OperandKind::Bytes:
    case OperandKind::TypeBytes:
    case OperandKind::OffTable:
      return 0;
  }
  return 0;
}

enum ScopeCode : uint8_t { kScopePersistent = 0, kScopeGlobal = 1, kScopeThread = 2, kScopeLocal = 3 };
enum TypeCode : uint8_t {
  kTypeInt = 0,
  kTypeFloat = 1,
  kTypeString = 2,
  kTypeIntArray = 3,
  kTypeFloatArray = 4,
  kTypeStringArray = 5
};

// An assignment's popping form lies this far above its keeping form.
inline constexpr uint16_t kPopFormOffset = 0x60;

// Every opcode by name.
enum class Op : uint16_t {
#define SORVEN_OP_ENUM(name, code, ...) name = code,
#define SORVEN_ASSIGN_ENUM(name, code, ...) name = code, name##Pop = code + kPopFormOffset,
  SORVEN_OPCODES(SORVEN_OP_ENUM, SORVEN_ASSIGN_ENUM, SORVEN_ASSIGN_ENUM)
#undef SORVEN_OP_ENUM
#undef SORVEN_ASSIGN_ENUM
};

// Position of each opcode in the list (pop forms right after their keeping forms): the dense
// numbering that dispatch tables are indexed by.
enum class OpOrdinal : uint8_t {
#define SORVEN_OP_ORDINAL(name, ...) name,
#define SORVEN_ASSIGN_ORDINAL(name, ...) name, name##Pop,
  SORVEN_OPCODES(SORVEN_OP_ORDINAL, SORVEN_ASSIGN_ORDINAL, SORVEN_ASSIGN_ORDINAL)
#undef SORVEN_OP_ORDINAL
#undef SORVEN_ASSIGN_ORDINAL
  kCount
};
inline constexpr size_t kOpcodeCount = static_cast<size_t>(OpOrdinal::kCount);

constexpr uint16_t code(Op op) { return static_cast<uint16_t>(op); }

inline constexpr size_t kMaxOperands = 3;
inline constexpr int8_t kNoValueType = -1;

struct OpcodeInfo {
  uint16_t code = 0;
  uint8_t ordinal = 0;  // OpOrdinal
  std::string_view mnemonic;
  uint8_t operandCount = 0;
  OperandKind operands[kMaxOperands] = {};
  // For variable-reference instructions: the value type the instruction works on (for element
  // instructions the element type), or kNoValueType when the reference alone decides (loads).
  int8_t valueType = kNoValueType;
  bool arrayElement = false;  // the reference names an array element (indices on the stack)
  bool popping = false;       // the popping form of an assignment

  std::span<const OperandKind> operandKinds() const { return {operands, operandCount}; }
};

// Every defined opcode, in ascending order of code.
std::span<const OpcodeInfo> opcodeTable();
const OpcodeInfo* findOpcode(uint16_t code);
const OpcodeInfo* findMnemonic(std::string_view mnemonic);

// The table entry of an opcode.
const OpcodeInfo& opcodeInfo(Op op);
// The table entry of each ordinal (OpOrdinal), in ordinal order.
std::span<const OpcodeInfo* const> opcodesByOrdinal();

// Length in bytes of an instruction with its fixed operands (opcode included); a counted
// operand counts its count word only.
constexpr uint32_t fixedLength(Op op) {
  using enum OperandKind;
  auto length = [](std::initializer_list<OperandKind> kinds) {
    uint32_t bytes = 2;
    for (OperandKind kind : kinds) {
      bool counted = kind == Bytes || kind == TypeBytes || kind == OffTable;
      bytes += static_cast<uint32_t>(counted ? fixedOperandSize(Count16) : fixedOperandSize(kind));
    }
    return bytes;
  };
  switch (op) {
#define SORVEN_LENGTH(name, code, mnemonic, ...) \
  case Op::name: return length({__VA_ARGS__});
#define SORVEN_ASSIGN_LENGTH(name, ...) \
  case Op::name:                        \
  case Op::name##Pop: return length({VarRef});
    SORVEN_OPCODES(SORVEN_LENGTH, SORVEN_ASSIGN_LENGTH, SORVEN_ASSIGN_LENGTH)
#undef SORVEN_LENGTH
#undef SORVEN_ASSIGN_LENGTH
  }
  return 2;
}

// Length in bytes of the instruction at `code[pos]` (opcode included), or nullopt when it is not
// a defined opcode, its operands run past the end, or a count operand is negative.
std::optional<size_t> instructionLength(std::span<const uint8_t> code, size_t pos);

// What an object's code holds at each offset, worked out once when the object is loaded: the
// ordinal of a whole instruction whose counts are valid, or one of the kinds below. The code
// behind an ordinal needs no further operand checks when it runs.
inline constexpr uint8_t kUndefinedOpcode = 253;   // not an opcode of the table
inline constexpr uint8_t kCutInstruction = 254;    // operands past the end, or a bad count
inline constexpr uint8_t kEndOfCode = 255;         // the offset one past the code
static_assert(kOpcodeCount < kUndefinedOpcode);
// One entry per code byte, and kEndOfCode for the offset just past the code.
std::vector<uint8_t> decodeInstructions(std::span<const uint8_t> code);

// Flags word of a variable reference.
struct VarRefFlags {
  uint8_t step = 0;        // bits 0-2: 0 none, 1 pre++, 2 pre--, 3 post++, 4 post--
  uint8_t unary = 0;       // bits 3-4: 0 none, 1 negate, 2 logical not, 3 bitwise not
  uint8_t scope = 0;       // bits 5-7: 0 persistent, 1 global, 2 thread, 3 local
  uint8_t valueType = 0;   // bits 8-10: scalar type, or the element type of an array
  uint8_t indexCount = 0;  // bits 11-15: number of array indices

  static constexpr VarRefFlags decode(uint16_t word) {
    return {static_cast<uint8_t>(word & 7), static_cast<uint8_t>(word >> 3 & 3), static_cast<uint8_t>(word >> 5 & 7),
            static_cast<uint8_t>(word >> 8 & 7), static_cast<uint8_t>(word >> 11 & 31)};
  }
  constexpr uint16_t encode() const {
    return static_cast<uint16_t>((step & 7) | (unary & 3) << 3 | (scope & 7) << 5 | (valueType & 7) << 8 |
                                 (indexCount & 31) << 11);
  }
  bool operator==(const VarRefFlags&) const = default;
};

}  // namespace sorven::vm
