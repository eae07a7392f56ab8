/*
 * Translates assembly text into an object image in one pass over the lines, followed by a
 * finishing step. Each line is split into tokens, may define a label, and then runs a directive or
 * emits an instruction into the code. A label may be used before it is defined, so jumps emit a
 * placeholder and are recorded, and function and entry labels are kept by name; finish() resolves
 * them once all offsets are known. Errors are collected with their line and do not stop the pass,
 * so one run reports many of them, and the image is handed out only if there are none.
 */
#include "svasm/assembler.h"

#include <algorithm>
#include <map>

#include "builtin_names.h"
#include "common/hash.h"
#include "common/sjis.h"
#include "svasm/syntax.h"
#include "vm/opcode_table.h"

namespace sorven::svasm {
namespace {

using vm::OperandKind;
using Group = std::vector<Token>;  // the tokens of one comma-separated operand

// Distances are relative to the end of their own four bytes: an operand at 10 has its base at 14,
// so a label at 30 gives 16 and a label at 0 gives -14.
struct LabelUse {
  size_t at = 0;    // where the off32 goes
  size_t base = 0;  // the distance counts from here (end of the operand)
  std::string label;
  int line = 0;
};

struct FunctionDef {
  uint32_t hash = 0;
  std::string label;  // empty: defined in place at `offset`
  uint32_t offset = 0;
  int line = 0;
};

struct LabelDef {
  uint32_t offset = 0;
  int line = 0;
};

// A name must not start like a number, because target() tries to read its operand as a distance
// first. "loop.1" is a label name, "1loop" is not.
bool isLabelName(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == '-' || name[0] == '+')
    return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; });
}

// Relies on the ascending order in which the catalogue generates the names.
bool isKnownBuiltin(std::string_view name) {
  auto names = catalogue::knownBuiltinNames();
  return std::binary_search(names.begin(), names.end(), name);
}

// Holds the state of one source text, so each text needs a fresh object.
class Assembler {
 public:
  explicit Assembler(std::string_view file) : file_(file) {}

  AssemblyResult run(std::string_view text) {
    // Drops a UTF-8 byte order mark, which would otherwise stick to the first word.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
      // Counts up before the line is handled, so messages number lines from 1.
      ++line_;
      size_t end = text.find('\n');
      sourceLine(text.substr(0, end));
      // The last line may lack its newline; find() then gives npos and the rest of the text is
      // consumed, which ends the loop.
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    finish();
    AssemblyResult result;
    result.warnings = std::move(warnings_);
    // After an error the code may hold half an instruction or unpatched jumps, so the image is
    // left out of the result. Warnings are passed on in both cases.
    if (errors_.empty()) {
      result.image = std::move(image_);
    } else {
      result.errors = std::move(errors_);
    }
    return result;
  }

 private:
  // Returns false so that a check can report and give up in one statement, `return fail(...)`.
  bool fail(std::string message) { return failAt(line_, std::move(message)); }
  void warn(std::string message) { warnings_.push_back({file_, line_, "warning: " + std::move(message)}); }
  bool failAt(int line, std::string message) {
    errors_.push_back({file_, line, std::move(message)});
    return false;
  }

  void sourceLine(std::string_view text) {
    std::vector<Token> tokens;
    std::string error;
    if (!tokenizeLine(text, tokens, error)) {
      fail(error);
      return;
    }
    size_t first = 0;
    // The label test comes first, so a label may start with '.' without being taken for a
    // directive. A lone ":" has no name and is treated as a mnemonic, which then fails.
    if (!tokens.empty() && tokens[0].kind == Token::Word && tokens[0].text.size() > 1 && tokens[0].text.back() == ':') {
      if (!defineLabel(tokens[0].text.substr(0, tokens[0].text.size() - 1))) return;
      first = 1;
    }
    // An empty line, or one with nothing but a label, is complete.
    if (first == tokens.size()) return;
    if (tokens[first].kind != Token::Word) {
      fail("expected a mnemonic or a directive");
      return;
    }
    const std::string& word = tokens[first].text;
    std::vector<Group> groups;
    if (!splitOperands(std::span(tokens).subspan(first + 1), groups)) return;
    if (word.starts_with(".")) {
      directive(word, groups);
    } else if (const vm::OpcodeInfo* info = vm::findMnemonic(word)) {
      instruction(*info, groups);
    } else {
      fail("unknown mnemonic '" + word + "'");
    }
  }

  bool defineLabel(const std::string& name) {
    if (!isLabelName(name)) return fail("'" + name + "' is not a label name (letters, digits, '_' and '.')");
    // The label stands for the offset at which the next byte will be emitted. A second definition
    // leaves the first untouched, and the message can therefore name its line.
    auto [it, added] = labels_.try_emplace(name, LabelDef{static_cast<uint32_t>(code().size()), line_});
    if (!added) return fail("label '" + name + "' is already defined on line " + std::to_string(it->second.line));
    return true;
  }

  // Turns "a, b c" into the groups [a] and [b c]. No tokens give no groups, whereas a comma with
  // nothing before or after it is an error: ", a" fails at the comma, "a," at the last test.
  bool splitOperands(std::span<const Token> tokens, std::vector<Group>& groups) {
    if (tokens.empty()) return true;
    groups.emplace_back();
    for (const Token& token : tokens) {
      if (token.kind == Token::Comma) {
        if (groups.back().empty()) return fail("empty operand");
        groups.emplace_back();
      } else {
        groups.back().push_back(token);
      }
    }
    if (groups.back().empty()) return fail("empty operand");
    return true;
  }

  // --- directives ---

  void directive(const std::string& name, const std::vector<Group>& groups) {
    if (name == ".entry") {
      if (!expectCount(name, groups, 1, 1) || !singleWord(groups[0])) return;
      // The latest .entry counts: "none" also clears a label named earlier, and a label given
      // after "none" replaces the -1 in finish().
      if (groups[0][0].text == "none") {
        entryLabel_.clear();
        image_.entry = -1;
      } else {
        // The label may be defined further down, so only its name is kept, with the line for a
        // later message.
        entryLabel_ = groups[0][0].text;
        entryLine_ = line_;
      }
    } else if (name == ".readmarks") {
      int64_t count = 0;
      if (expectCount(name, groups, 1, 1) && integer(groups[0], 0, 0xFFFFFFFFll, count))
        readMarks_ = static_cast<uint32_t>(count);
    } else if (name == ".function") {
      functionDirective(groups);
    } else if (name == ".scrambled") {
      if (expectCount(name, groups, 0, 0)) image_.scrambled = true;
    } else if (name == ".byte") {
      byteList(groups, code());
    } else if (name == ".trailer") {
      byteList(groups, image_.trailer);
    } else if (name == ".op") {
      int64_t value = 0;
      // Emits any 16-bit value as an operation code, with no check against the opcode table;
      // operand bytes have to be written with .byte.
      if (expectCount(name, groups, 1, 1) && integer(groups[0], 0, 0xFFFF, value)) emit16(static_cast<uint16_t>(value));
    } else {
      fail("unknown directive '" + name + "'");
    }
  }

  // Commas and gaps both separate values, since the tokens of all groups are taken in turn: "1 2,
  // 255" appends three bytes.
  void byteList(const std::vector<Group>& groups, std::vector<uint8_t>& out) {
    for (const Group& group : groups)
      for (const Token& token : group) {
        int64_t value = 0;
        if (!integer(Group{token}, 0, 0xFF, value)) return;
        out.push_back(static_cast<uint8_t>(value));
      }
  }

  void functionDirective(const std::vector<Group>& groups) {
    FunctionDef def;
    def.line = line_;
    // Without a label the function begins at the current position, so the directive has to stand
    // before its first instruction.
    def.offset = static_cast<uint32_t>(code().size());
    if (!expectCount(".function", groups, 1, 2) || !hashOperand(groups[0], false, def.hash)) return;
    if (groups.size() == 2) {
      if (!singleWord(groups[1]) || !isLabelName(groups[1][0].text)) {
        fail("the second operand of .function is a label");
        return;
      }
      def.label = groups[1][0].text;
    }
    functions_.push_back(std::move(def));
  }

  // --- instructions ---

  void instruction(const vm::OpcodeInfo& info, const std::vector<Group>& groups) {
    emit16(info.code);
    // The number of operand kinds tells the forms apart: three for a call, two for a built-in,
    // none, or a single kind, which is handled by the switches below.
    auto kinds = info.operandKinds();
    if (kinds.size() == 3) {  // call: function, argc [, cache]; encoded function, cache, argc
      uint32_t hash = 0;
      // The cache operand may be left out and is then emitted as 0.
      int64_t argc = 0, cache = 0;
      if (!expectCount(info.mnemonic, groups, 2, 3) || !hashOperand(groups[0], false, hash) ||
          !integer(groups[1], -32768, 65535, argc) ||
          (groups.size() == 3 && !integer(groups[2], INT32_MIN, UINT32_MAX, cache)))
        return;
      emit32(hash);
      emit32(static_cast<uint32_t>(cache));
      emit16(static_cast<uint16_t>(argc));
      return;
    }
    if (kinds.size() == 2) {  // built-in: key, argc
      uint32_t key = 0;
      int64_t argc = 0;
      // The count may be written signed or unsigned: -1 and 65535 both emit the bytes FF FF.
      if (!expectCount(info.mnemonic, groups, 2, 2) || !hashOperand(groups[0], true, key) ||
          !integer(groups[1], -32768, 65535, argc))
        return;
      emit32(key);
      emit16(static_cast<uint16_t>(argc));
      return;
    }
    if (kinds.empty()) {
      expectCount(info.mnemonic, groups, 0, 0);
      return;
    }
    // These two kinds take any number of operands, so they branch off before the test for exactly
    // one.
    switch (kinds[0]) {
      case OperandKind::OffTable:
        return jumpTable(groups);
      case OperandKind::TypeBytes:
        return typeBytes(groups);
      default:
        break;
    }
    if (!expectCount(info.mnemonic, groups, 1, 1)) return;
    const Group& operand = groups[0];
    int64_t value = 0;
    switch (kinds[0]) {
      case OperandKind::Imm32:
        // Accepts the signed and the unsigned spelling of the same bits: -1 and 4294967295 emit
        // the same four bytes.
        if (integer(operand, INT32_MIN, UINT32_MAX, value)) emit32(static_cast<uint32_t>(value));
        return;
      case OperandKind::Float32: {
        auto bits = singleWord(operand) ? parseFloatBits(operand[0].text) : std::nullopt;
        if (!bits) {
          fail("expected a float (a decimal number, or 0x followed by its bits)");
        } else {
          emit32(*bits);
        }
        return;
      }
      case OperandKind::Off32:
        return target(operand);
      case OperandKind::Line16:
        if (integer(operand, 0, 0xFFFF, value)) {
          emit16(static_cast<uint16_t>(value));
          // The highest line number seen sets the number of read marks in finish(), unless
          // .readmarks gives one.
          maxLine_ = std::max(maxLine_, value);
        }
        return;
      case OperandKind::Bytes:
        return bytes(operand);
      case OperandKind::VarRef:
        return varRef(info, operand);
      default:
        fail("operand kind not handled");
    }
  }

  // A number is emitted as the distance itself, without regard to any label; anything else must be
  // a label name.
  void target(const Group& operand) {
    if (!singleWord(operand)) return;
    const std::string& text = operand[0].text;
    if (auto distance = parseInteger(text)) {
      if (*distance < INT32_MIN || *distance > INT32_MAX) {
        fail("jump distance out of range");
        return;
      }
      emit32(static_cast<uint32_t>(*distance));
      return;
    }
    if (!isLabelName(text)) {
      fail("expected a label or a jump distance, not '" + text + "'");
      return;
    }
    // Records the position before the placeholder is emitted, while code().size() is still the
    // start of the operand. The zero reserves the four bytes that finish() overwrites.
    uses_.push_back({code().size(), code().size() + 4, text, line_});
    emit32(0);
  }

  void jumpTable(const std::vector<Group>& groups) {
    if (groups.size() > 32767) {
      fail("a jump table holds at most 32767 entries");
      return;
    }
    emit16(static_cast<uint16_t>(groups.size()));
    // Each entry counts its distance from its own end, not from the end of the table, so two
    // entries for the same label hold values that differ.
    for (const Group& group : groups) target(group);
  }

  void typeBytes(const std::vector<Group>& groups) {
    if (groups.size() > 32767) {
      fail("at most 32767 type codes");
      return;
    }
    emit16(static_cast<uint16_t>(groups.size()));
    for (const Group& group : groups) {
      if (!singleWord(group)) return;
      int64_t value = 0;
      // Type names are tried first; a code without a name can be given as a number.
      if (auto type = typeByName(group[0].text)) {
        emit8(*type);
      } else if (integer(group, 0, 0xFF, value)) {
        emit8(static_cast<uint8_t>(value));
      }
    }
  }

  void bytes(const Group& operand) {
    std::string data;
    if (operand.size() == 1 && operand[0].kind == Token::String) {
      // A string gets a terminating zero, and the emitted length includes it: "ab" gives length 3
      // and the bytes 61 62 00 in hex. A byte list is taken as it stands, so [97 98] gives length
      // 2.
      data = operand[0].text + '\0';
    } else if (operand.size() >= 2 && operand.front().kind == Token::Open && operand.back().kind == Token::Close) {
      // Skips the brackets at both ends. The values stand without commas, because a comma would
      // already have split the operand.
      for (size_t i = 1; i + 1 < operand.size(); ++i) {
        int64_t value = 0;
        if (!integer(Group{operand[i]}, 0, 0xFF, value)) return;
        data += static_cast<char>(value);
      }
    } else {
      fail("expected a string literal or a byte list [..]");
      return;
    }
    if (data.size() > 32767) {
      fail("at most 32767 bytes");
      return;
    }
    emit16(static_cast<uint16_t>(data.size()));
    for (char c : data) emit8(static_cast<uint8_t>(c));
  }

  void varRef(const vm::OpcodeInfo& info, const Group& operand) {
    vm::VarRefFlags flags;
    // The opcode supplies the defaults for type and index count; attributes after the variable can
    // override them, the last one winning.
    flags.valueType = info.valueType == vm::kNoValueType ? uint8_t{vm::kTypeInt} : static_cast<uint8_t>(info.valueType);
    flags.indexCount = info.arrayElement ? 1 : 0;
    uint32_t id = 0;
    int64_t slot = 0;
    size_t next = 0;
    if (!varIdentity(operand, flags, id, slot, next)) return;
    for (size_t i = next; i < operand.size(); ++i) {
      const Token& token = operand[i];
      if (token.kind == Token::Open) {
        int64_t count = 0;
        // The bracket, the count and the closing bracket must all be there before they are read;
        // the length test keeps operand[i + 2] in range.
        if (i + 2 >= operand.size() || operand[i + 2].kind != Token::Close ||
            !integer(Group{operand[i + 1]}, 0, 31, count)) {
          fail("expected an index count like [2]");
          return;
        }
        flags.indexCount = static_cast<uint8_t>(count);
        // Skips two tokens here and the third through the loop's own increment.
        i += 2;
      } else if (token.kind != Token::Word || !varAttribute(token.text, flags, id, slot)) {
        // A word that is no attribute has already been reported by varAttribute(), so only other
        // tokens need a message.
        if (token.kind != Token::Word) fail("unexpected token in a variable reference");
        return;
      }
    }
    emit16(flags.encode());
    emit32(id);
    emit16(static_cast<uint16_t>(slot));
  }

  // Reads what names the variable and sets `next` to the first token after it: 1 for a name in one
  // word, 2 for a word with a number. A named variable leaves the slot 0, and a local one leaves
  // the identifier 0.
  bool varIdentity(const Group& operand, vm::VarRefFlags& flags, uint32_t& id, int64_t& slot, size_t& next) {
    if (operand.empty() || operand[0].kind != Token::Word) return fail("expected a variable");
    const std::string& word = operand[0].text;
    static constexpr std::string_view kSigils = "#@%_";  // scope codes 0 to 3
    if (size_t scope = kSigils.find(word[0]); scope != std::string_view::npos) {
      // The identifier is the hash of the whole name, group included: "@flag" is not @flag@GLOBAL.
      if (word.find('@', 1) == std::string::npos)
        return fail("a variable is named in full, like @name@GROUP, not '" + word + "'");
      std::string name;
      if (!convertName(word, name)) return false;
      flags.scope = static_cast<uint8_t>(scope);
      // Hashes the Shift-JIS form, not the UTF-8 of the source text, so names outside ASCII depend
      // on the conversion before it.
      id = crc32(name);
      next = 1;
      return true;
    }
    static constexpr std::string_view kScopes[] = {"persistent", "global", "thread"};
    int64_t value = 0;
    // The position in the list is the scope code, the same as for the first three sigils, so
    // "global" followed by the right hash equals the @ form.
    for (uint8_t scope = 0; scope < 3; ++scope) {
      if (word != kScopes[scope]) continue;
      if (operand.size() < 2) return fail("'" + word + "' is followed by the variable's identifier");
      if (!integer(Group{operand[1]}, 0, UINT32_MAX, value)) return false;
      flags.scope = scope;
      id = static_cast<uint32_t>(value);
      next = 2;
      return true;
    }
    if (word == "local" || word == "arg") {
      bool isArg = word == "arg";
      if (operand.size() < 2) return fail("'" + word + "' is followed by a number");
      if (!integer(Group{operand[1]}, isArg ? 1 : -32768, 32767, value)) return false;
      flags.scope = vm::kScopeLocal;
      // Arguments count from 1 and lie at negative slots: arg 1 is slot -2, arg 2 is slot -3. The
      // largest, arg 32767, gives -32768, which just fits 16 bits.
      slot = isArg ? -1 - value : value;
      next = 2;
      return true;
    }
    return fail(
        "expected a variable (#name@GROUP, @name@GROUP, %name@GROUP, local N, arg N, or a scope and an identifier), "
        "not '" +
        word + "'");
  }

  // Tries the type, step and unary names first, then key=value, which can set a field to a number
  // that has no name.
  bool varAttribute(const std::string& word, vm::VarRefFlags& flags, uint32_t& id, int64_t& slot) {
    if (auto type = typeByName(word)) {
      flags.valueType = *type;
      return true;
    }
    if (auto step = stepByName(word)) {
      flags.step = *step;
      return true;
    }
    if (auto unary = unaryByName(word)) {
      flags.unary = *unary;
      return true;
    }
    size_t equals = word.find('=');
    if (equals == std::string::npos) return fail("unknown variable attribute '" + word + "'");
    std::string key = word.substr(0, equals);
    // Wraps the text after '=' as an operand, so that integer() does the parsing, the range test
    // and the message.
    Group value{{Token::Word, word.substr(equals + 1)}};
    // Leaves the field alone when the number is refused: "type=9" fails because 9 is outside 0 to
    // 7.
    auto assign = [&](int64_t least, int64_t most, auto& field) {
      int64_t number = 0;
      if (!integer(value, least, most, number)) return false;
      field = static_cast<std::remove_reference_t<decltype(field)>>(number);
      return true;
    };
    if (key == "type") return assign(0, 7, flags.valueType);
    if (key == "step") return assign(0, 7, flags.step);
    if (key == "unary") return assign(0, 3, flags.unary);
    if (key == "scope") return assign(0, 7, flags.scope);
    if (key == "slot") return assign(-32768, 65535, slot);
    if (key == "id") return assign(0, UINT32_MAX, id);
    return fail("unknown variable attribute '" + key + "'");
  }

  // A function written "$name@GROUP" (hashed as written), a built-in by bare name (its key), or
  // any hash as a number.
  bool hashOperand(const Group& operand, bool builtin, uint32_t& hash) {
    if (!singleWord(operand)) return false;
    const std::string& word = operand[0].text;
    // Any word that starts with a digit is taken as the finished hash, for functions and built-ins
    // alike.
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
      int64_t value = 0;
      if (!integer(operand, 0, UINT32_MAX, value)) return false;
      hash = static_cast<uint32_t>(value);
      return true;
    }
    std::string name;
    if (!convertName(word, name)) return false;
    if (builtin) {
      if (word[0] == '$') return fail("a built-in is named without '$' and group, like system_end");
      hash = builtinKey(name);
      // An unknown built-in only warns, and its key is still emitted. The lookup uses the word as
      // written, the key its converted form.
      if (!isKnownBuiltin(word)) warn("'" + word + "' is no built-in of the runtime");
      return true;
    }
    if (word[0] != '$' || word.find('@') == std::string::npos)
      return fail("a function is named in full, like $name@GROUP, not '" + word + "'");
    // The '$' and the group are part of the hashed name.
    hash = crc32(name);
    return true;
  }

  bool convertName(const std::string& utf8, std::string& name) {
    if (!sjis::representable(utf8)) return fail("name '" + utf8 + "' has a character without a Shift-JIS form");
    name = sjis::fromUtf8(utf8);
    return true;
  }

  // --- operand helpers ---

  bool expectCount(std::string_view what, const std::vector<Group>& groups, size_t least, size_t most) {
    if (groups.size() >= least && groups.size() <= most) return true;
    std::string expected =
        least == most ? std::to_string(least) : std::to_string(least) + " to " + std::to_string(most);
    return fail(std::string(what) + " takes " + expected + " operand" + (most == 1 ? "" : "s") + ", not " +
                std::to_string(groups.size()));
  }

  // Callers rely on this before they read group[0].
  bool singleWord(const Group& group) {
    if (group.size() == 1 && group[0].kind == Token::Word) return true;
    return fail("expected a single word or number");
  }

  // Compares in 64 bits before any caller narrows the number, so a value too large is reported
  // rather than cut. `value` is written only on success.
  bool integer(const Group& group, int64_t least, int64_t most, int64_t& value) {
    if (!singleWord(group)) return false;
    auto parsed = parseInteger(group[0].text);
    if (!parsed) return fail("expected a number, not '" + group[0].text + "'");
    if (*parsed < least || *parsed > most)
      return fail("number " + group[0].text + " is outside " + std::to_string(least) + " to " + std::to_string(most));
    value = *parsed;
    return true;
  }

  // --- output ---

  std::vector<uint8_t>& code() { return image_.code; }
  void emit8(uint8_t value) { code().push_back(value); }
  // Low byte first: 0x1234 becomes 34 12. emit32() builds on this and puts the low half first.
  void emit16(uint16_t value) {
    emit8(static_cast<uint8_t>(value));
    emit8(static_cast<uint8_t>(value >> 8));
  }
  void emit32(uint32_t value) {
    emit16(static_cast<uint16_t>(value));
    emit16(static_cast<uint16_t>(value >> 16));
  }
  // Overwrites bytes in the order emit32() uses and never changes the size of the code, so label
  // offsets recorded earlier still hold.
  void patch32(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) code()[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  // Takes the line of the use, because line_ already stands at the last line when finish() calls
  // this.
  const LabelDef* findLabel(const std::string& name, int line) {
    auto it = labels_.find(name);
    if (it != labels_.end()) return &it->second;
    failAt(line, "label '" + name + "' is not defined");
    return nullptr;
  }

  // Offsets the loader accepts lie inside the code block.
  bool insideCode(uint32_t offset, int line, const std::string& what) {
    // A label after the last instruction has an offset equal to the code size; it is a valid
    // label, but neither a function nor the entry may begin there.
    if (offset < code().size()) return true;
    return failAt(line, what + " points at the end of the code, where no instruction is");
  }

  // Must run after the last line, when the labels and the size of the code are final.
  void finish() {
    for (const LabelUse& use : uses_)
      if (const LabelDef* def = findLabel(use.label, use.line))
        patch32(use.at, static_cast<uint32_t>(static_cast<int64_t>(def->offset) - static_cast<int64_t>(use.base)));
    for (FunctionDef& def : functions_) {
      if (!def.label.empty()) {
        const LabelDef* label = findLabel(def.label, def.line);
        // The missing label is already reported, and the loop goes on so that further ones are
        // reported as well.
        if (!label) continue;
        def.offset = label->offset;
      }
      if (insideCode(def.offset, def.line, "the function")) image_.functions.push_back({def.hash, def.offset});
    }
    if (!entryLabel_.empty())
      if (const LabelDef* label = findLabel(entryLabel_, entryLine_))
        if (insideCode(label->offset, entryLine_, "the entry point"))
          image_.entry = static_cast<int32_t>(label->offset);
    image_.readMarkCount = readMarks_ ? *readMarks_ : static_cast<uint32_t>(maxLine_ + 1);
  }

  std::string file_;
  int line_ = 0;
  std::vector<SourceError> errors_;
  std::vector<SourceError> warnings_;
  vm::ObjectImage image_;
  std::map<std::string, LabelDef> labels_;
  std::vector<LabelUse> uses_;
  std::vector<FunctionDef> functions_;
  // Empty means that there is no label to resolve, and image_.entry stays as it is.
  std::string entryLabel_;
  int entryLine_ = 0;
  // Optional, so that an explicit ".readmarks 0" is told apart from no directive.
  std::optional<uint32_t> readMarks_;
  int64_t maxLine_ = -1;
};

}  // namespace

// Gives the usual file:line: message form, such as "a.txt:12: empty operand".
std::string SourceError::text() const { return file + ":" + std::to_string(line) + ": " + message; }

AssemblyResult assemble(std::string_view sourceText, std::string_view fileName) {
  return Assembler(fileName).run(sourceText);
}

}  // namespace sorven::svasm
