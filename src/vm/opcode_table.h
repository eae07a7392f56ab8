#pragma once
// The one table of every bytecode instruction: its 16-bit opcode, its assembler mnemonic and the
// operands that follow it in the code. The assembler and disassembler read it; the interpreter
// decodes the same layout in its own dispatch, and a test holds the two to the same opcodes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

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

inline constexpr size_t kMaxOperands = 3;
inline constexpr int8_t kNoValueType = -1;

struct OpcodeInfo {
  uint16_t code = 0;
  std::string_view mnemonic;
  uint8_t operandCount = 0;
  OperandKind operands[kMaxOperands] = {};
  // For variable-reference instructions: the value type the instruction works on (for element
  // instructions the element type), or kNoValueType when the reference alone decides (loads).
  int8_t valueType = kNoValueType;
  bool arrayElement = false;  // the reference names an array element (indices on the stack)

  std::span<const OperandKind> operandKinds() const { return {operands, operandCount}; }
};

// Every defined opcode, in ascending order of code.
std::span<const OpcodeInfo> opcodeTable();
const OpcodeInfo* findOpcode(uint16_t code);
const OpcodeInfo* findMnemonic(std::string_view mnemonic);

// Length in bytes of the instruction at `code[pos]` (opcode included), or nullopt when it is not
// a defined opcode, its operands run past the end, or a count operand is negative.
std::optional<size_t> instructionLength(std::span<const uint8_t> code, size_t pos);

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

enum ScopeCode : uint8_t { kScopePersistent = 0, kScopeGlobal = 1, kScopeThread = 2, kScopeLocal = 3 };
enum TypeCode : uint8_t {
  kTypeInt = 0,
  kTypeFloat = 1,
  kTypeString = 2,
  kTypeIntArray = 3,
  kTypeFloatArray = 4,
  kTypeStringArray = 5
};

}  // namespace sorven::vm
