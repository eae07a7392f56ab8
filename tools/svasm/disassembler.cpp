/*
 * Turns an object image back into assembly text. The code is first cut into pieces, then the
 * offsets that need labels are gathered, and only then is text appended to the shared output,
 * because a forward jump must know whether its target will have a label. Function entries, the
 * entry point and jump targets all become labels. Operands are decoded without bounds checks,
 * relying on the lengths established while cutting.
 */
#include <algorithm>
#include <cstdio>
#include <set>

#include "svasm/assembler.h"
#include "svasm/syntax.h"
#include "vm/opcode_table.h"

namespace sorven::svasm {
namespace {

using vm::OperandKind;

// One piece of the code block: a decoded instruction, a lone opcode word, or a lone byte.
struct Piece {
  // An Opcode piece is two bytes and a Byte piece is one; both are raw data whose operands are not
  // interpreted.
  enum Kind { Instruction, Opcode, Byte };
  Kind kind;
  size_t pos;
  size_t size;
};

// A little-endian cursor over the code. It checks no bounds, so the caller must know that the
// bytes are there.
class Reader {
 public:
  Reader(std::span<const uint8_t> code, size_t pos) : code_(code), pos_(pos) {}
  uint8_t u8() { return code_[pos_++]; }
  uint16_t u16() {
    // Low byte first: 34 12 reads as 0x1234.
    uint16_t value = static_cast<uint16_t>(code_[pos_] | code_[pos_ + 1] << 8);
    pos_ += 2;
    return value;
  }
  uint32_t u32() {
    // The low half is read in its own statement because C++ does not fix the order in which the
    // two sides of | are evaluated.
    uint32_t low = u16();
    return low | static_cast<uint32_t>(u16()) << 16;
  }
  // Returns a view into the code, not a copy.
  std::span<const uint8_t> take(size_t size) {
    auto span = code_.subspan(pos_, size);
    pos_ += size;
    return span;
  }
  size_t pos() const { return pos_; }

 private:
  std::span<const uint8_t> code_;
  size_t pos_;
};

// Four hex digits at least, more when needed: offset 0x2A gives L002A. Definitions and references
// both come from here, so they match.
std::string labelName(size_t offset) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "L%04zX", offset);
  return buffer;
}

class Disassembler {
 public:
  // Keeps references to the image and the names, so both must outlive the object. Null names
  // select an empty book, which spares the lookups a null test.
  Disassembler(const vm::ObjectImage& image, const NameBook* names)
      : image_(image), code_(image.code), names_(names ? *names : kNoNames) {}

  std::string run() {
    split();
    collectLabels();
    header();
    for (const Piece& piece : pieces_) {
      labelLine(piece.pos);
      out_ += "    ";
      switch (piece.kind) {
        case Piece::Instruction:
          instruction(piece.pos);
          // A jump table or type list with a count of 0 writes nothing after the separating space.
          if (out_.back() == ' ') out_.pop_back();  // an empty operand list
          break;
        case Piece::Opcode:
          out_ += ".op " + hex16(piece.pos);
          break;
        case Piece::Byte:
          out_ += ".byte " + hex8(code_[piece.pos]);
          break;
      }
      out_ += '\n';
    }
    // A jump or function may point just past the last piece, where no piece would print the label.
    labelLine(code_.size());
    trailer();
    return out_;
  }

 private:
  // Cuts the code into pieces. Function entries and the entry point must start a piece, so an
  // instruction that would swallow one is written as raw words or bytes instead.
  void split() {
    std::set<size_t> anchors;
    for (const auto& function : image_.functions) anchors.insert(function.offset);
    // A negative entry means that the image has no entry point.
    if (image_.entry >= 0) anchors.insert(static_cast<size_t>(image_.entry));
    auto anchorIn = [&](size_t from, size_t to) {  // an anchor strictly inside (from, to)
      // upper_bound skips an anchor at `from` itself, and one at `to` is allowed too. With a
      // function at 6, a six-byte instruction at 4 is refused, but the two-byte word 4 to 6 fits,
      // so the next piece starts on the function.
      auto it = anchors.upper_bound(from);
      return it != anchors.end() && *it < to;
    };
    for (size_t pos = 0; pos < code_.size();) {
      auto length = vm::instructionLength(code_, pos);
      // A single byte is the fallback, which keeps the loop advancing even on one leftover byte or
      // an anchor at the very next offset.
      Piece piece{Piece::Byte, pos, 1};
      if (length && !anchorIn(pos, pos + *length)) {
        piece = {Piece::Instruction, pos, *length};
      } else if (pos + 2 <= code_.size() && !anchorIn(pos, pos + 2)) {
        piece = {Piece::Opcode, pos, 2};
      }
      pieces_.push_back(piece);
      boundaries_.insert(pos);
      pos += piece.size;
    }
    boundaries_.insert(code_.size());
  }

  void collectLabels() {
    for (const auto& function : image_.functions) labels_.insert(function.offset);
    if (image_.entry >= 0) labels_.insert(static_cast<size_t>(image_.entry));
    for (const Piece& piece : pieces_) {
      if (piece.kind != Piece::Instruction) continue;
      forEachJump(piece.pos, [&](size_t base, int32_t distance) {
        // Computed in 64 bits so that a jump to before the code shows as negative instead of
        // wrapping.
        int64_t target = static_cast<int64_t>(base) + distance;
        // A target inside a piece has no line to carry a label; target() then writes the plain
        // distance.
        if (target >= 0 && boundaries_.contains(static_cast<size_t>(target)))
          labels_.insert(static_cast<size_t>(target));
      });
    }
  }

  // Calls `visit(base, distance)` for every off32 operand of the instruction at `pos`.
  template <typename Visit>
  void forEachJump(size_t pos, Visit visit) {
    Reader reader(code_, pos);
    const vm::OpcodeInfo* info = vm::findOpcode(reader.u16());
    for (OperandKind kind : info->operandKinds()) {
      if (kind == OperandKind::Off32) {
        int32_t distance = static_cast<int32_t>(reader.u32());
        visit(reader.pos(), distance);
      } else if (kind == OperandKind::OffTable) {
        int16_t count = static_cast<int16_t>(reader.u16());
        for (int i = 0; i < count; ++i) {
          int32_t distance = static_cast<int32_t>(reader.u32());
          visit(reader.pos(), distance);
        }
      }
    }
  }

  void header() {
    if (image_.scrambled) out_ += ".scrambled\n";
    if (image_.entry >= 0) out_ += ".entry " + labelName(static_cast<size_t>(image_.entry)) + "\n";
    out_ += ".readmarks " + std::to_string(image_.readMarkCount) + "\n";
    for (const auto& function : image_.functions)
      out_ += ".function " + named(names_.function(function.hash), function.hash) + ", " + labelName(function.offset) +
              "\n";
    out_ += '\n';
  }

  void trailer() {
    constexpr size_t kPerLine = 16;
    // Twenty trailer bytes give one line of 16 and one of 4; an empty trailer gives none.
    for (size_t i = 0; i < image_.trailer.size(); i += kPerLine) {
      out_ += ".trailer";
      for (size_t j = i; j < std::min(i + kPerLine, image_.trailer.size()); ++j) out_ += " " + hex8(image_.trailer[j]);
      out_ += '\n';
    }
  }

  void labelLine(size_t pos) {
    if (labels_.contains(pos)) out_ += labelName(pos) + ":\n";
  }

  void instruction(size_t pos) {
    Reader reader(code_, pos);
    const vm::OpcodeInfo& info = *vm::findOpcode(reader.u16());
    out_ += info.mnemonic;
    auto kinds = info.operandKinds();
    // The number of operand kinds picks the layout: three for a call, two for a built-in,
    // otherwise the first kind alone decides.
    if (kinds.size() == 3) {  // call: function, argc [, cache]
      uint32_t hash = reader.u32();
      // The cache word is stored before the argument count but written after it, and left out when
      // zero.
      uint32_t cache = reader.u32();
      int16_t argc = static_cast<int16_t>(reader.u16());
      out_ += " " + named(names_.function(hash), hash) + ", " + std::to_string(argc);
      if (cache != 0) out_ += ", " + hex32(cache);
      return;
    }
    if (kinds.size() == 2) {  // built-in: key, argc
      uint32_t key = reader.u32();
      out_ += " " + named(names_.builtin(key), key) + ", " + std::to_string(static_cast<int16_t>(reader.u16()));
      return;
    }
    if (kinds.empty()) return;
    out_ += ' ';
    switch (kinds[0]) {
      case OperandKind::Imm32:
        out_ += std::to_string(static_cast<int32_t>(reader.u32()));
        break;
      case OperandKind::Float32:
        out_ += formatFloatBits(reader.u32());
        break;
      case OperandKind::Off32: {
        int32_t distance = static_cast<int32_t>(reader.u32());
        // The position is taken after the distance has been read, giving the same base as
        // forEachJump. If the two differed, the label lookup would miss.
        target(reader.pos(), distance);
        break;
      }
      case OperandKind::OffTable: {
        int16_t count = static_cast<int16_t>(reader.u16());
        for (int i = 0; i < count; ++i) {
          int32_t distance = static_cast<int32_t>(reader.u32());
          if (i) out_ += ", ";
          target(reader.pos(), distance);
        }
        break;
      }
      case OperandKind::Line16:
        out_ += std::to_string(reader.u16());
        break;
      case OperandKind::Bytes:
        bytes(reader.take(reader.u16()));
        break;
      case OperandKind::TypeBytes: {
        auto types = reader.take(reader.u16());
        for (size_t i = 0; i < types.size(); ++i) {
          if (i) out_ += ", ";
          std::string_view name = typeName(types[i]);
          out_ += name.empty() ? std::to_string(types[i]) : std::string(name);
        }
        break;
      }
      case OperandKind::VarRef:
        varRef(info, reader);
        break;
      default:
        break;
    }
  }

  void target(size_t base, int32_t distance) {
    int64_t destination = static_cast<int64_t>(base) + distance;
    if (destination >= 0 && labels_.contains(static_cast<size_t>(destination))) {
      out_ += labelName(static_cast<size_t>(destination));
    } else {
      // The explicit plus sign sets a distance apart from a plain number: 12 is written as +12, -3
      // as it is.
      out_ += (distance >= 0 ? "+" : "") + std::to_string(distance);
    }
  }

  // A literal adds a zero byte, so only data that ends in one is written as a literal.
  void bytes(std::span<const uint8_t> data) {
    // The final zero is dropped from the literal: 41 42 00 is quoted as its first two bytes, while
    // 41 42 becomes [0x41 0x42] and empty data becomes [].
    if (!data.empty() && data.back() == 0) {
      out_ += quoteBytes(data.first(data.size() - 1));
      return;
    }
    out_ += '[';
    for (size_t i = 0; i < data.size(); ++i) out_ += (i ? " " : "") + hex8(data[i]);
    out_ += ']';
  }

  // Writes the identity, then every attribute that differs from what the assembler assumes.
  void varRef(const vm::OpcodeInfo& info, Reader& reader) {
    auto flags = vm::VarRefFlags::decode(reader.u16());
    uint32_t id = reader.u32();
    uint16_t slot = reader.u16();
    if (flags.scope == vm::kScopeLocal) {
      int16_t local = static_cast<int16_t>(slot);
      // The slot is signed and arguments count down from -2: 0xFFFE is -2 and gives arg 1, -3
      // gives arg 2. From -1 upwards it is a local.
      out_ += local <= -2 ? "arg " + std::to_string(-1 - local) : "local " + std::to_string(local);
      if (id != 0) out_ += " id=" + hex32(id);
    } else if (const std::string* name = names_.variable(flags.scope, id)) {
      out_ += *name;
      if (slot != 0) out_ += " slot=" + std::to_string(slot);
    } else {
      static constexpr const char* kScopes[] = {"persistent", "global", "thread"};
      // A scope above 3 has no word of its own, so it borrows "global" and the real number follows
      // as scope=.
      out_ += std::string(kScopes[flags.scope < 3 ? flags.scope : 1]) + " " + hex32(id);
      if (flags.scope > 3) out_ += " scope=" + std::to_string(flags.scope);
      if (slot != 0) out_ += " slot=" + std::to_string(slot);
    }
    uint8_t defaultType =
        info.valueType == vm::kNoValueType ? uint8_t{vm::kTypeInt} : static_cast<uint8_t>(info.valueType);
    // An opcode without a value type of its own gets the type written even when it is int.
    if (flags.valueType != defaultType || info.valueType == vm::kNoValueType) {
      std::string_view name = typeName(flags.valueType);
      out_ += " " + (name.empty() ? "type=" + std::to_string(flags.valueType) : std::string(name));
    }
    if (flags.step != 0) {
      std::string_view name = stepName(flags.step);
      out_ += " " + (name.empty() ? "step=" + std::to_string(flags.step) : std::string(name));
    }
    if (flags.unary != 0) out_ += " " + std::string(unaryName(flags.unary));
    // Array element opcodes are expected to have one index and others none; another count is
    // written in brackets, such as [2].
    if (flags.indexCount != (info.arrayElement ? 1 : 0)) out_ += " [" + std::to_string(flags.indexCount) + "]";
  }

  // Reads two bytes at the position, which split() has checked for Opcode pieces.
  std::string hex16(size_t pos) const {
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "0x%04X", code_[pos] | code_[pos + 1] << 8);
    return buffer;
  }

  static std::string hex8(uint8_t value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", value);
    return buffer;
  }

  static std::string named(const std::string* name, uint32_t hash) { return name ? *name : hex32(hash); }

  static inline const NameBook kNoNames;
  const vm::ObjectImage& image_;
  std::span<const uint8_t> code_;
  const NameBook& names_;
  std::vector<Piece> pieces_;
  // Start offsets of the pieces plus the end of the code: the places where a label line can be
  // printed.
  std::set<size_t> boundaries_;
  std::set<size_t> labels_;
  std::string out_;
};

}  // namespace

std::string disassemble(const vm::ObjectImage& image, const NameBook* names) {
  return Disassembler(image, names).run();
}

}  // namespace sorven::svasm
