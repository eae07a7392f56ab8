/*
 * Builds bytecode in memory for the interpreter's tests. Emitting calls append to one byte vector
 * and return the builder, so a program is a single chain. A jump appends a zero distance and
 * remembers its place and target, while a label remembers the current offset. build() fills in the
 * distances in a copy, so labels may come before or after their jumps and the builder can still be
 * extended.
 */
#pragma once
// A tiny assembler for tests: emits opcodes and operands little-endian, with named labels for
// jump distances.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/hash.h"
#include "vm/object_file.h"
#include "vm/opcode_table.h"
#include "vm/value.h"

namespace sorven::vm::test {

inline uint16_t varFlags(Scope scope, ValueType type, int step = 0, int unary = 0, int indices = 0) {
  return VarRefFlags{static_cast<uint8_t>(step), static_cast<uint8_t>(unary), static_cast<uint8_t>(scope),
                     static_cast<uint8_t>(type), static_cast<uint8_t>(indices)}
      .encode();
}

class Code {
 public:
  Code& op(Op opcode) { return u16(code(opcode)); }
  // A raw opcode word, for codes that are not instructions.
  Code& word(uint16_t raw) { return u16(raw); }
  // The value's bytes are copied in the host's order, so the little-endian format relies on a
  // little-endian host.
  Code& u16(uint16_t v) { return raw(&v, 2); }
  Code& u32(uint32_t v) { return raw(&v, 4); }
  Code& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Code& f32(float v) { return raw(&v, 4); }
  // The count is 16 bits wide, so at most 65535 bytes fit.
  Code& bytes(const std::string& b) { return u16(static_cast<uint16_t>(b.size())).raw(b.data(), b.size()); }

  Code& pushInt(int32_t v) { return op(Op::PushInt).i32(v); }
  Code& pushFloat(float v) { return op(Op::PushFloat).f32(v); }
  // The terminating zero is counted: "ab" becomes count 3 followed by 61 62 00.
  Code& pushString(const std::string& text) { return op(Op::PushString).bytes(text + std::string(1, '\0')); }
  Code& var(Op opcode, uint16_t flags, uint32_t id, uint16_t slot = 0) {
    return op(opcode).u16(flags).u32(id).u16(slot);
  }
  // The identifier is the same for every local; the slot alone selects the variable. Parameters
  // have negative slots, so -2 is stored as 0xFFFE.
  Code& local(Op opcode, int16_t slot, ValueType type = ValueType::Int, int step = 0, int unary = 0) {
    return var(opcode, varFlags(Scope::Local, type, step, unary), crc32("_local"), static_cast<uint16_t>(slot));
  }
  Code& global(Op opcode, const std::string& name, ValueType type = ValueType::Int) {
    return var(opcode, varFlags(Scope::Global, type), crc32(name));
  }
  Code& element(Op opcode, Scope scope, const std::string& name, ValueType elementType, int indices) {
    return var(opcode, varFlags(scope, elementType, 0, 0, indices), crc32(name));
  }
  // A jump-like instruction whose off32 reaches `target`.
  Code& jump(Op opcode, const std::string& target) {
    // The opcode goes first, so the place remembered next is that of the distance and not of the
    // instruction.
    op(opcode);
    fixups_.push_back({code_.size(), target});
    return u32(0);
  }
  // A bare off32 reaching `target`, counted from its own end (jump table entries).
  Code& offset(const std::string& target) {
    fixups_.push_back({code_.size(), target});
    return u32(0);
  }
  Code& label(const std::string& name) {
    labels_[name] = static_cast<uint32_t>(code_.size());
    return *this;
  }
  // Arguments must already be on the stack, the last one pushed first.
  Code& call(const std::string& function, int16_t argc, bool keep = true) {
    return op(keep ? Op::Call : Op::CallPop).u32(crc32(function)).u32(0).u16(static_cast<uint16_t>(argc));
  }
  Code& builtin(const std::string& name, int16_t argc, bool keep = true) {
    return op(keep ? Op::Builtin : Op::BuiltinPop).u32(builtinKey(name)).u16(static_cast<uint16_t>(argc));
  }
  Code& ret() { return op(Op::Return); }
  Code& locals(const std::string& types) { return op(Op::Locals).bytes(types); }
  Code& line(uint16_t n) { return op(Op::Line).u16(n); }

  uint32_t here() const { return static_cast<uint32_t>(code_.size()); }
  uint32_t at(const std::string& name) const { return labels_.at(name); }

  std::vector<uint8_t> build() const {
    std::vector<uint8_t> out = code_;
    for (const auto& [pos, name] : fixups_) {
      // Distances count from the end of their own four bytes: a field at 2 with its label at 12
      // gets 12 - 6 = 6, and a label further back gives a negative number. at() throws for a label
      // that was never set.
      int32_t distance = static_cast<int32_t>(labels_.at(name)) - static_cast<int32_t>(pos + 4);
      std::memcpy(&out[pos], &distance, 4);
    }
    return out;
  }
  // An object image whose entry is offset 0, with the given functions (name -> label).
  ObjectImage image(const std::map<std::string, std::string>& functions = {}, uint32_t readMarkCount = 0) const {
    ObjectImage img;
    img.entry = 0;
    img.readMarkCount = readMarkCount;
    img.code = build();
    for (const auto& [name, lbl] : functions) img.functions.push_back({crc32(name), labels_.at(lbl)});
    return img;
  }

 private:
  Code& raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    code_.insert(code_.end(), b, b + n);
    return *this;
  }
  std::vector<uint8_t> code_;
  std::map<std::string, uint32_t> labels_;
  std::vector<std::pair<size_t, std::string>> fixups_;
};

}  // namespace sorven::vm::test
