// The bytecode interpreter: one threaded dispatch loop over the instructions of the current
// object. Objects are decoded when they are loaded (decodeInstructions), so the loop dispatches
// on the handler stored for each offset and never checks an operand size again; stack
// accesses, jump targets and variable slots are still checked as each instruction runs. The
// common instructions, and short sequences of them (see sequenceAt), run inline with the stack
// pointer and code offset in registers; the rest, and every unusual case of the common ones, run
// through `execute` without leaving the loop.

#include <cmath>
#include <cstring>

#include "common/float_to_int.h"
#include "common/format.h"
#include "common/sjis.h"
#include "vm/machine.h"

namespace sorven::vm {
namespace {

inline uint16_t rd16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline uint32_t rd32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// A load's step: pre forms change the stored value before it is taken, post forms after.
[[gnu::always_inline]] inline int32_t takeStepped(int32_t& stored, int step) {
  if (step == 1) stored = wrapAdd(stored, 1);
  if (step == 2) stored = wrapSub(stored, 1);
  int32_t taken = stored;
  if (step == 3) stored = wrapAdd(stored, 1);
  if (step == 4) stored = wrapSub(stored, 1);
  return taken;
}
[[gnu::always_inline]] inline float takeStepped(float& stored, int step) {
  if (step == 1) stored += 1.0f;
  if (step == 2) stored -= 1.0f;
  float taken = stored;
  if (step == 3) stored += 1.0f;
  if (step == 4) stored -= 1.0f;
  return taken;
}
// A load's unary operator, applied to the pushed value only: negate, logical not, bitwise not.
[[gnu::always_inline]] inline int32_t unaryInt(int32_t v, int unary) {
  if (unary == 1) return wrapSub(0, v);
  if (unary == 2) return v == 0 ? 1 : 0;
  if (unary == 3) return ~v;
  return v;
}
[[gnu::always_inline]] inline float unaryFloat(float v, int unary) { return unary == 1 ? -v : v; }
// Division never fails: a zero divisor gives left x 10000; INT_MIN / -1 wraps.
[[gnu::always_inline]] inline int32_t safeDiv(int32_t a, int32_t b) {
  if (b == 0) return wrapMul(a, 10000);
  return static_cast<int32_t>(static_cast<int64_t>(a) / b);
}
inline int32_t safeRem(int32_t a, int32_t b) { return b == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(a) % b); }
inline int32_t shiftLeft(int32_t a, int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << (n & 31)); }
inline int32_t shiftRight(int32_t a, int32_t n) { return a >> (n & 31); }


[[gnu::always_inline]] inline double asDouble(const Value& v) {
  return v.type == ValueType::Float ? static_cast<double>(v.asFloat()) : static_cast<double>(v.asInt());
}

// The int operators: opcode name, result of left a and right b.
#define SORVEN_INT_OPERATORS(X)            \
  X(MulInt, wrapMul(a, b))                 \
  X(DivInt, safeDiv(a, b))                 \
  X(ModInt, safeRem(a, b))                 \
  X(AddInt, wrapAdd(a, b))                 \
  X(SubInt, wrapSub(a, b))                 \
  X(ShrInt, shiftRight(a, b))              \
  X(ShlInt, shiftLeft(a, b))               \
  X(LeInt, a <= b ? 1 : 0)                 \
  X(LtInt, a < b ? 1 : 0)                  \
  X(GeInt, a >= b ? -1 : 0)                \
  X(GtInt, a > b ? 1 : 0)                  \
  X(EqInt, a == b ? 1 : 0)                 \
  X(NeInt, a != b ? 1 : 0)                 \
  X(XorInt, a ^ b)                         \
  X(LogicalAnd, a != 0 && b != 0 ? 1 : 0)  \
  X(LogicalOr, a != 0 || b != 0 ? 1 : 0)   \
  X(AndInt, a & b)                         \
  X(OrInt, a | b)

// The float operators: opcode name, whether the result is a float (else an int), and the result
// of left a and right b, both in double precision.
#define SORVEN_FLOAT_OPERATORS(X)                   \
  X(MulFloat, true, a * b)                          \
  X(DivFloat, true, a / (b == 0.0 ? 0.00001 : b))   \
  X(AddFloat, true, a + b)                          \
  X(SubFloat, true, a - b)                          \
  X(LeFloat, false, a <= b ? 1 : 0)                 \
  X(LtFloat, false, a < b ? -1 : 0)                 \
  X(GeFloat, false, a >= b ? -1 : 0)                \
  X(GtFloat, false, a > b ? 1 : 0)                  \
  X(EqFloat, false, a == b ? 1 : 0)                 \
  X(NeFloat, false, a != b ? 1 : 0)

// The operators on strings and on array references.
#define SORVEN_STRING_OPERATORS(X)                                                           \
  X(AddString) X(LeString) X(LtString) X(GeString) X(GtString) X(EqString) X(NeString)       \
  X(EqIntArray) X(EqFloatArray) X(EqStringArray) X(NeIntArray) X(NeFloatArray) X(NeStringArray)

// The int compound assignments (both forms) and the operator each applies.
#define SORVEN_INT_COMPOUNDS(X) \
  X(MulSetInt, MulInt)          \
  X(DivSetInt, DivInt)          \
  X(ModSetInt, ModInt)          \
  X(AddSetInt, AddInt)          \
  X(SubSetInt, SubInt)          \
  X(ShlSetInt, ShlInt)          \
  X(ShrSetInt, ShrInt)          \
  X(AndSetInt, AndInt)          \
  X(XorSetInt, XorInt)          \
  X(OrSetInt, OrInt)

// The float compound assignments and their operator.
#define SORVEN_FLOAT_COMPOUNDS(X) \
  X(MulSetFloat, MulFloat)        \
  X(DivSetFloat, DivFloat)        \
  X(AddSetFloat, AddFloat)        \
  X(SubSetFloat, SubFloat)

// The int compound assignments to array elements and their operator.
#define SORVEN_ELEMENT_INT_COMPOUNDS(X) \
  X(ElementMulSetInt, MulInt)           \
  X(ElementDivSetInt, DivInt)           \
  X(ElementModSetInt, ModInt)           \
  X(ElementAddSetInt, AddInt)           \
  X(ElementSubSetInt, SubInt)           \
  X(ElementShlSetInt, ShlInt)           \
  X(ElementShrSetInt, ShrInt)           \
  X(ElementAndSetInt, AndInt)           \
  X(ElementXorSetInt, XorInt)           \
  X(ElementOrSetInt, OrInt)

[[gnu::always_inline]] inline int32_t intOperator(Op op, int32_t a, int32_t b) {
  switch (op) {
#define SORVEN_CASE(name, expr) \
  case Op::name: return expr;
    SORVEN_INT_OPERATORS(SORVEN_CASE)
#undef SORVEN_CASE
    default: return b;
  }
}

// The operator of a float operator instruction; the result's word and whether it is a float.
[[gnu::always_inline]] inline uint32_t floatOperator(Op op, double a, double b, bool* isFloat) {
  switch (op) {
#define SORVEN_CASE(name, floatResult, expr)                                               \
  case Op::name:                                                                           \
    *isFloat = floatResult;                                                                \
    if constexpr (floatResult) return floatBits(static_cast<float>(expr));                 \
    else return static_cast<uint32_t>(static_cast<int32_t>(expr));
    SORVEN_FLOAT_OPERATORS(SORVEN_CASE)
#undef SORVEN_CASE
    default: *isFloat = false; return 0;
  }
}

// The word of a float arithmetic operator's result.
[[gnu::always_inline]] inline uint32_t floatArithmetic(Op op, double a, double b) {
  bool isFloat;
  return floatOperator(op, a, b, &isFloat);
}

// The keeping form of an assignment, whichever form `op` is.
inline Op keepForm(Op op, bool popping) { return popping ? static_cast<Op>(code(op) - kPopFormOffset) : op; }

// The operator a compound assignment applies, given its keeping form; false for the others.
inline bool compoundOperator(Op assignment, Op* op) {
  switch (assignment) {
#define SORVEN_CASE(name, operator_) \
  case Op::name: *op = Op::operator_; return true;
    SORVEN_INT_COMPOUNDS(SORVEN_CASE)
    SORVEN_FLOAT_COMPOUNDS(SORVEN_CASE)
    SORVEN_ELEMENT_INT_COMPOUNDS(SORVEN_CASE)
#undef SORVEN_CASE
    default: return false;
  }
}
struct VarRef {
  VarRefFlags flags;
  Scope scope;
  ValueType type;
  uint32_t id;
  uint8_t* slotWord;  // in the loaded code
  int16_t slot() const { return static_cast<int16_t>(rd16(slotWord)); }
};

// A reference read at `operand` (flags word, identifier, slot word).
inline VarRef readVarRef(uint8_t* operand) {
  VarRefFlags flags = VarRefFlags::decode(rd16(operand));
  return {flags, static_cast<Scope>(flags.scope), static_cast<ValueType>(flags.valueType), rd32(operand + 2),
          operand + 6};
}

}  // namespace

class Interpreter {
 public:
  explicit Interpreter(Machine& machine) : m(machine) {}
  void run();

 private:
  void runObject();
  // One instruction with the frame in memory and `at` just after its opcode.
  void execute(const OpcodeInfo& info);
  void fault(const std::string& text);
  // Writes a slot hint or a call cache into the code.
  void patchCode(uint8_t* target, const void* bytes, size_t n);
  uint16_t u16() { uint16_t v = rd16(&obj->code[at]); at += 2; return v; }
  int16_t s16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() { uint32_t v = rd32(&obj->code[at]); at += 4; return v; }
  VarRef varref() {
    VarRef ref = readVarRef(&obj->code[at]);
    at += fixedOperandSize(OperandKind::VarRef);
    return ref;
  }
  bool stackHas(int n);
  Value* st() { return t->stack.data(); }
  int32_t& top() { return f->top; }
  void release(const Value& v) { m.heap().release(v); }
  void pushValue(Value v) { m.push(v); }
  bool truth(const Value& v);
  // Jumps relative to the current offset; a target outside the object is reported, not taken.
  void jumpBy(int32_t distance);
  uint32_t targetBy(int32_t distance, bool* ok);
  void typeError();

  void binaryInt(Op op);
  void binaryFloat(Op op);
  // The string or array operator on left[0] and left[1]; the result replaces left[0].
  void binaryString(Op op, Value* left);
  void unaryOperator(Op op);
  void assignVariable(const OpcodeInfo& info);
  void assignElement(const OpcodeInfo& info);
  void pushVariable();
  void pushElement();
  Value* arrayVariable(const VarRef& ref);
  uint32_t* element(const VarRef& ref, Value* array, const int32_t* idx);
  void call(bool keep);
  void checkParameters();
  void reserveLocals();
  void jumpTable();
  void switchStore();
  void caseCompare(Op op);
  void skipTarget(Op op);
  void doBreak();
  void line();
  void text();
  void show();
  void textControl();
  void setPosition() {
    if (!faulted) f->position = obj->base + at;
  }

  Machine& m;
  Thread* t = nullptr;
  Frame* f = nullptr;
  ScriptObject* obj = nullptr;
  uint32_t at = 0;  // offset in obj->code
  bool faulted = false;
};

void Interpreter::fault(const std::string& text) {
  m.scriptError(text);
  // The frame is abandoned: it returns as soon as it runs again.
  t = m.current();
  if (t) t->frame().position = 0;
  faulted = true;
}

namespace {

// Where an instruction's count words lie, from its opcode: their offsets in order.
std::vector<uint8_t> countOffsets(const OpcodeInfo& info) {
  std::vector<uint8_t> offsets;
  size_t offset = 2;
  for (OperandKind operand : info.operandKinds()) {
    size_t size = fixedOperandSize(operand);
    if (size == 0) {
      offsets.push_back(static_cast<uint8_t>(offset));
      break;  // the counted bytes follow: no operand comes after them
    }
    offset += size;
  }
  return offsets;
}

}  // namespace

void Interpreter::patchCode(uint8_t* target, const void* bytes, size_t n) {
  // Counts were checked once, when the object was decoded. A jump into the middle of an
  // instruction may read these bytes as the count of another one: then they stay as they are
  // (the hint or cache is only a shortcut).
  struct Counts {
    std::array<std::vector<uint8_t>, kOpcodeCount> offsets;
    size_t furthest = 0;  // the largest offset of a count word's last byte
  };
  static const Counts counts = [] {
    Counts c;
    std::span<const OpcodeInfo* const> opcodes = opcodesByOrdinal();
    for (size_t kind = 0; kind < kOpcodeCount; ++kind) {
      c.offsets[kind] = countOffsets(*opcodes[kind]);
      for (uint8_t offset : c.offsets[kind]) c.furthest = std::max(c.furthest, size_t{offset} + 1u);
    }
    return c;
  }();
  const size_t begin = static_cast<size_t>(target - obj->code.data()), end = begin + n;
  for (size_t pos = begin >= counts.furthest ? begin - counts.furthest : 0; pos < end; ++pos) {
    uint8_t kind = obj->instructions[pos];
    if (kind >= kOpcodeCount) continue;
    for (uint8_t offset : counts.offsets[kind])
      if (pos + offset < end && pos + offset + 2 > begin) return;
  }
  std::memcpy(target, bytes, n);
}

bool Interpreter::stackHas(int n) {
  if (f->top - 1 >= n) return true;
  fault(sjis::fromUtf8("Bytecode : スタックの範囲外を参照しました"));
  return false;
}

void Interpreter::typeError() {
  m.scriptError(message("発見した変数のタイプが違うエラー\nスタックに積まれて居ないのに参照したんではないか？"));
}

bool Interpreter::truth(const Value& v) {
  switch (v.type) {
    case ValueType::Int: return v.word != 0;
    case ValueType::Float: return v.asFloat() != 0.0f;
    case ValueType::String: return m.heap().stringLength(v.word) != 1;
    default: return true;
  }
}

uint32_t Interpreter::targetBy(int32_t distance, bool* ok) {
  int64_t target = static_cast<int64_t>(at) + distance;
  *ok = target >= 0 && target < static_cast<int64_t>(obj->code.size());
  if (!*ok) m.scriptError(sjis::fromUtf8("Bytecode : ジャンプ先がオブジェクトの外です"));
  return *ok ? static_cast<uint32_t>(target) : at;
}

void Interpreter::jumpBy(int32_t distance) {
  bool ok;
  at = targetBy(distance, &ok);
}

// Frames whose position is none return, positions outside every object are reported; all else
// runs in `runObject` until the slice stops or execution leaves the object or the frame.
void Interpreter::run() {
  while (m.stop_ == kContinue) {
    if (m.instructionBudget_ >= 0 && m.instructionBudget_-- == 0) {
      m.instructionBudget_ = 0;
      m.stop_ = kYield;
      return;
    }
    faulted = false;
    t = m.current();
    if (!t) return;
    f = &t->frame();
    if (f->position == 0) {
      m.returnFromFrame();
      continue;
    }
    obj = m.objects().objectOfAddress(f->position);
    if (!obj) {
      fault(sjis::fromUtf8("Bytecode : 実行位置がオブジェクトの外です"));
      continue;
    }
    runObject();
  }
}

namespace {

// The instructions with an inline handler in the dispatch loop, each under its own name: X for
// one instruction, BOTH for an assignment in its keeping and popping forms. Every other
// instruction goes to the general handler.
#define SORVEN_INLINE_INSTRUCTIONS(X, BOTH)                                                    \
  SORVEN_INT_OPERATORS(X)                                                                      \
  SORVEN_FLOAT_OPERATORS(X)                                                                    \
  SORVEN_STRING_OPERATORS(X)                                                                   \
  SORVEN_INT_COMPOUNDS(BOTH)                                                                   \
  SORVEN_FLOAT_COMPOUNDS(BOTH)                                                                 \
  SORVEN_ELEMENT_INT_COMPOUNDS(BOTH)                                                           \
  BOTH(SetInt) BOTH(SetFloat) BOTH(ElementSetInt) BOTH(ElementSetFloat)                        \
  X(PushInt) X(PushFloat) X(PushVariable) X(PushElement) X(Pop)                                \
  X(Jump) X(JumpIfTrue) X(JumpIfFalse) X(Switch) X(CaseEq) X(CaseGt) X(CaseLt) X(CaseLe) X(CaseGe) \
  X(Params) X(Line) X(Nop) X(Nop2) X(Nop3)                                                    \
  X(Call) X(CallPop) X(Return) X(Builtin) X(BuiltinPop) X(PushString) BOTH(SetString) BOTH(AddSetString)

// Where the dispatch of an instruction kind goes.
enum class Handler : uint8_t {
  General,
#define SORVEN_ONE(name, ...) name,
#define SORVEN_BOTH(name, ...) name, name##Pop,
  SORVEN_INLINE_INSTRUCTIONS(SORVEN_ONE, SORVEN_BOTH)
#undef SORVEN_ONE
#undef SORVEN_BOTH
  Undefined, Cut, EndOfCode,
  CountInstruction,  // the budget's count before any of the others
  kCount
};

Handler handlerOf(uint8_t kind) {
  if (kind == kUndefinedOpcode) return Handler::Undefined;
  if (kind == kCutInstruction) return Handler::Cut;
  if (kind == kEndOfCode) return Handler::EndOfCode;
  switch (static_cast<OpOrdinal>(kind)) {
#define SORVEN_ONE(name, ...) \
  case OpOrdinal::name: return Handler::name;
#define SORVEN_BOTH(name, ...) SORVEN_ONE(name) SORVEN_ONE(name##Pop)
    SORVEN_INLINE_INSTRUCTIONS(SORVEN_ONE, SORVEN_BOTH)
#undef SORVEN_ONE
#undef SORVEN_BOTH
    default: return Handler::General;
  }
}

// Instruction lengths the inline handlers step over.
constexpr uint32_t kPlainLength = fixedLength(Op::Pop);
constexpr uint32_t kImmediateLength = fixedLength(Op::PushInt);
constexpr uint32_t kVarRefLength = fixedLength(Op::PushVariable);
constexpr uint32_t kJumpLength = fixedLength(Op::Jump);
constexpr uint32_t kLineLength = fixedLength(Op::Line);

// Flags words of references to a plain int and a plain float local.
constexpr uint16_t kPlainLocal[] = {VarRefFlags{0, 0, kScopeLocal, kTypeInt, 0}.encode(),
                                    VarRefFlags{0, 0, kScopeLocal, kTypeFloat, 0}.encode()};

// --- sequences run by one handler
//
// Where the code holds a short sequence of common instructions, the offset of its first one is
// given a handler that runs the whole sequence at once:
//   - an int or float operator with its operands from the stack, a constant or a plain local,
//     and optionally the conditional jump that tests its result;
//   - a constant or a plain local assigned or compound-assigned to a variable (popping forms);
//   - a variable load whose value is dropped at once (its step alone), or a plain local returned;
//   - an int constant pushed for a case, after the pop of the previous case's;
//   - a string constant concatenated to, compared with or appended to a string variable, with
//     no heap string made for the constant.
// Every instruction keeps its own handler at its own offset, so a jump into the middle of a
// sequence runs the rest one by one. A sequence handler that meets anything else than the
// common case (a slot off the stack, another type, a jump out of the object, too little of the
// instruction budget) runs the first instruction alone through its own handler instead.

enum OperandSource : uint8_t { kFromStack, kFromConstant, kFromLocal };
enum ResultUse : uint8_t { kPushed, kTestedByJumpIfFalse, kTestedByJumpIfTrue };
// Index of an operator sequence's handler in its operator's row: left (stack or local), right
// source, and what becomes of the result.
constexpr size_t operatorForm(int left, int right, int use) { return (left == kFromLocal ? 9 : 0) + right * 3 + use; }
inline constexpr size_t kOperatorForms = 18;

struct Sequence {
  enum Kind : uint8_t { None, IntOperator, FloatOperator, IntAssignment, FloatAssignment, DroppedLoad,
                       LiteralConcatenated, LiteralCompared, LiteralAppended, ReturnedLocal, ConstantCase };
  Kind kind = None;
  uint8_t index = 0;  // in the operator or assignment list
  size_t form = 0;    // operators: operatorForm; assignments: the source
};

// The int and float assignments (popping forms) a sequence can end in, with their operator
// (Nop for plain assignment).
#define SORVEN_INT_ASSIGNMENTS(X) X(SetInt, Nop) SORVEN_INT_COMPOUNDS(X)
#define SORVEN_FLOAT_ASSIGNMENTS(X) X(SetFloat, Nop) SORVEN_FLOAT_COMPOUNDS(X)

constexpr OpOrdinal kIntOperatorOrdinals[] = {
#define SORVEN_ORDINAL(name, ...) OpOrdinal::name,
    SORVEN_INT_OPERATORS(SORVEN_ORDINAL)};
constexpr OpOrdinal kFloatOperatorOrdinals[] = {SORVEN_FLOAT_OPERATORS(SORVEN_ORDINAL)};
#undef SORVEN_ORDINAL
// The string comparisons, and whether each holds for the folded comparison c of left and right.
#define SORVEN_STRING_COMPARISONS(X) \
  X(LeString, c <= 0) X(LtString, c < 0) X(GeString, c >= 0) X(GtString, c > 0) X(EqString, c == 0) X(NeString, c != 0)
#define SORVEN_ORDINAL(name, ...) OpOrdinal::name,
constexpr OpOrdinal kStringComparisonOrdinals[] = {SORVEN_STRING_COMPARISONS(SORVEN_ORDINAL)};
#undef SORVEN_ORDINAL
// Flags word of a reference to a plain string local.
constexpr uint16_t kPlainStringLocal = VarRefFlags{0, 0, kScopeLocal, kTypeString, 0}.encode();
// Index of a comparison sequence's handler in its row: left (stack or local), what becomes of the result.
constexpr size_t comparisonForm(int left, int use) { return (left == kFromLocal ? 3 : 0) + use; }
constexpr OpOrdinal kIntAssignmentOrdinals[] = {
#define SORVEN_ORDINAL(name, ...) OpOrdinal::name##Pop,
    SORVEN_INT_ASSIGNMENTS(SORVEN_ORDINAL)};
constexpr OpOrdinal kFloatAssignmentOrdinals[] = {SORVEN_FLOAT_ASSIGNMENTS(SORVEN_ORDINAL)};
#undef SORVEN_ORDINAL

// The cases, and the comparison of the pushed value a with the switch value b that each makes.
#define SORVEN_CASES(X) X(CaseEq, a == b) X(CaseGt, a > b) X(CaseLt, a < b) X(CaseLe, a <= b) X(CaseGe, a >= b)
#define SORVEN_ORDINAL(name, ...) OpOrdinal::name,
constexpr OpOrdinal kCaseOrdinals[] = {SORVEN_CASES(SORVEN_ORDINAL)};
#undef SORVEN_ORDINAL

// Position of the instruction kind in the list, or -1.
template <size_t N>
int indexIn(const OpOrdinal (&list)[N], uint8_t kind) {
  for (size_t i = 0; i < N; ++i)
    if (static_cast<uint8_t>(list[i]) == kind) return static_cast<int>(i);
  return -1;
}

// The sequence that starts at `pos`, if any.
Sequence sequenceAt(std::span<const uint8_t> code, std::span<const uint8_t> kinds, size_t pos) {
  auto is = [&](size_t p, OpOrdinal o) { return kinds[p] == static_cast<uint8_t>(o); };
  auto next = [&](size_t p) { return kinds[p] < kOpcodeCount ? p + *instructionLength(code, p) : kinds.size() - 1; };
  // 0 int, 1 float: the type a constant or plain local load at p pushes; -1 for anything else.
  auto sourceType = [&](size_t p, int* source) {
    *source = is(p, OpOrdinal::PushVariable) ? kFromLocal : kFromConstant;
    if (is(p, OpOrdinal::PushInt)) return 0;
    if (is(p, OpOrdinal::PushFloat)) return 1;
    if (!is(p, OpOrdinal::PushVariable)) return -1;
    uint16_t flags = rd16(&code[p + 2]);
    return flags == kPlainLocal[0] ? 0 : flags == kPlainLocal[1] ? 1 : -1;
  };
  auto operatorIndex = [&](size_t p, int type) {
    return type == 0 ? indexIn(kIntOperatorOrdinals, kinds[p]) : indexIn(kFloatOperatorOrdinals, kinds[p]);
  };
  auto useOf = [&](size_t p) {
    return is(p, OpOrdinal::JumpIfFalse) ? kTestedByJumpIfFalse : is(p, OpOrdinal::JumpIfTrue) ? kTestedByJumpIfTrue : kPushed;
  };
  auto operatorSequence = [&](int type, int index, int left, int right, size_t after) {
    Sequence s{type == 0 ? Sequence::IntOperator : Sequence::FloatOperator, static_cast<uint8_t>(index),
               operatorForm(left, right, useOf(after))};
    return s;
  };
  if (kinds[pos] >= kOpcodeCount) return {};
  size_t second = next(pos);
  if (kinds[second] >= kOpcodeCount) return {};
  size_t third = next(second);
  int first, other;
  int type = sourceType(pos, &first);
  if (type >= 0) {
    // left local, right constant or local
    if (first == kFromLocal && sourceType(second, &other) == type) {
      if (int index = operatorIndex(third, type); index >= 0)
        return operatorSequence(type, index, kFromLocal, other, next(third));
    }
    // left on the stack
    if (int index = operatorIndex(second, type); index >= 0)
      return operatorSequence(type, index, kFromStack, first, third);
    int assignment = type == 0 ? indexIn(kIntAssignmentOrdinals, kinds[second])
                               : indexIn(kFloatAssignmentOrdinals, kinds[second]);
    if (assignment >= 0)
      return {type == 0 ? Sequence::IntAssignment : Sequence::FloatAssignment, static_cast<uint8_t>(assignment),
              static_cast<size_t>(first)};
  }
  for (int t : {0, 1}) {
    int index = operatorIndex(pos, t);
    if (index >= 0 && useOf(second) != kPushed) return operatorSequence(t, index, kFromStack, kFromStack, second);
  }
  if (is(pos, OpOrdinal::PushVariable) && is(second, OpOrdinal::Pop)) return {Sequence::DroppedLoad};
  // form 0: push.i then the case; 1: pop, push.i, then the case
  if (int index = indexIn(kCaseOrdinals, kinds[second]); index >= 0 && is(pos, OpOrdinal::PushInt))
    return {Sequence::ConstantCase, static_cast<uint8_t>(index), 0};
  if (int index = indexIn(kCaseOrdinals, kinds[third]); index >= 0 && is(pos, OpOrdinal::Pop) && is(second, OpOrdinal::PushInt))
    return {Sequence::ConstantCase, static_cast<uint8_t>(index), 1};
  if (type >= 0 && first == kFromLocal && is(second, OpOrdinal::Return)) return {Sequence::ReturnedLocal};
  if (is(pos, OpOrdinal::PushString)) {
    if (is(second, OpOrdinal::AddString)) return {Sequence::LiteralConcatenated};
    if (int index = indexIn(kStringComparisonOrdinals, kinds[second]); index >= 0)
      return {Sequence::LiteralCompared, static_cast<uint8_t>(index), comparisonForm(kFromStack, useOf(third))};
    if (is(second, OpOrdinal::AddSetStringPop)) return {Sequence::LiteralAppended};
  }
  // a plain string local compared with a constant
  if (is(pos, OpOrdinal::PushVariable) && rd16(&code[pos + 2]) == kPlainStringLocal && is(second, OpOrdinal::PushString)) {
    if (int index = indexIn(kStringComparisonOrdinals, kinds[third]); index >= 0)
      return {Sequence::LiteralCompared, static_cast<uint8_t>(index), comparisonForm(kFromLocal, useOf(next(third)))};
  }
  return {};
}

}  // namespace

// Inline: the dispatch loop's return runs it for every call.
[[gnu::always_inline]] inline void Machine::returnToCaller(int32_t calleeTop) {
  Thread& t = *current_;
  Frame& caller = t.frames[static_cast<size_t>(--t.depth)];
  Value* const stack = t.stack.data();  // releasing strings and arrays never moves it
  Value* const from = stack + std::max(caller.top, 1);
  Value* end = stack + calleeTop;
  // The callee's top entry is its result; with none, the result is 0.
  bool hasResult = end > from;
  Value result = hasResult ? end[-1] : Value::ofInt(0);
  if (hasResult && !caller.discardResult) --end;
  for (Value* v = from; v < end; ++v)
    if (v->ownsObject()) heap_.release(v->word);
  if (!caller.discardResult) *from = result, caller.top = static_cast<int32_t>(from - stack) + 1;
}

// The dispatch loop. Locals mirror the frame: `sp` is the stack top, `pc` the offset of the
// instruction in the code. They are written back to the frame before anything that reads it and
// read again (`reload`) after; when the slice stops or the frame has moved to another object,
// the loop returns to `run`.
void Interpreter::runObject() {
  if (obj->instructions.size() != obj->code.size() + 1) obj->instructions = decodeInstructions(obj->code);
  // The handler of each instruction kind, made once, the first time any interpreter runs.
  static void* const handlers[] = {
      &&general,
#define SORVEN_ONE(name, ...) &&handle##name,
#define SORVEN_BOTH(name, ...) &&handle##name, &&handle##name##Pop,
      SORVEN_INLINE_INSTRUCTIONS(SORVEN_ONE, SORVEN_BOTH)
#undef SORVEN_ONE
#undef SORVEN_BOTH
      &&handleUndefined, &&handleCut, &&handleEndOfCode, &&countInstruction};
  static_assert(std::size(handlers) == static_cast<size_t>(Handler::kCount));
  static const std::array<void*, 256> direct = [] {
    std::array<void*, 256> byKind{};
    for (size_t kind = 0; kind < byKind.size(); ++kind)
      byKind[kind] = handlers[static_cast<size_t>(handlerOf(static_cast<uint8_t>(kind)))];
    return byKind;
  }();
  // The sequence handlers by operator (or assignment) and form.
#define SORVEN_FORM_LABELS(name, ...)                                                                       \
  {&&name##_SSP, &&name##_SSF, &&name##_SST, &&name##_SKP, &&name##_SKF, &&name##_SKT, &&name##_SLP, &&name##_SLF, \
   &&name##_SLT, nullptr, nullptr, nullptr, &&name##_LKP, &&name##_LKF, &&name##_LKT, &&name##_LLP, &&name##_LLF,  \
   &&name##_LLT},
#define SORVEN_INT_ROW(name, ...) SORVEN_FORM_LABELS(sequenceInt##name)
#define SORVEN_FLOAT_ROW(name, ...) SORVEN_FORM_LABELS(sequenceFloat##name)
  static void* const intOperatorSequences[][kOperatorForms] = {SORVEN_INT_OPERATORS(SORVEN_INT_ROW)};
  static void* const floatOperatorSequences[][kOperatorForms] = {SORVEN_FLOAT_OPERATORS(SORVEN_FLOAT_ROW)};
#undef SORVEN_INT_ROW
#undef SORVEN_FLOAT_ROW
#undef SORVEN_FORM_LABELS
#define SORVEN_ASSIGNMENT_ROW(name, ...) {nullptr, &&sequence##name##K, &&sequence##name##L},
  static void* const intAssignmentSequences[][3] = {SORVEN_INT_ASSIGNMENTS(SORVEN_ASSIGNMENT_ROW)};
  static void* const floatAssignmentSequences[][3] = {SORVEN_FLOAT_ASSIGNMENTS(SORVEN_ASSIGNMENT_ROW)};
#undef SORVEN_ASSIGNMENT_ROW
#define SORVEN_COMPARISON_LABELS(name, ...) \
  {&&name##_SP, &&name##_SF, &&name##_ST, &&name##_LP, &&name##_LF, &&name##_LT},
  static void* const literalComparisonSequences[][6] = {SORVEN_STRING_COMPARISONS(SORVEN_COMPARISON_LABELS)};
#undef SORVEN_COMPARISON_LABELS
#define SORVEN_CASE_LABELS(name, ...) {&&sequence##name, &&sequencePopped##name},
  static void* const caseSequences[][2] = {SORVEN_CASES(SORVEN_CASE_LABELS)};
#undef SORVEN_CASE_LABELS
  // Each offset's handler: its instruction kind's, or that of the sequence starting there.
  if (obj->threaded.size() != obj->instructions.size()) {
    std::span<const uint8_t> code(obj->code), kinds(obj->instructions);
    obj->threaded.resize(kinds.size());
    for (size_t pos = 0; pos < kinds.size(); ++pos) {
      Sequence s = sequenceAt(code, kinds, pos);
      void* sequence = nullptr;
      switch (s.kind) {
        case Sequence::IntOperator: sequence = intOperatorSequences[s.index][s.form]; break;
        case Sequence::FloatOperator: sequence = floatOperatorSequences[s.index][s.form]; break;
        case Sequence::IntAssignment: sequence = intAssignmentSequences[s.index][s.form]; break;
        case Sequence::FloatAssignment: sequence = floatAssignmentSequences[s.index][s.form]; break;
        case Sequence::DroppedLoad: sequence = &&sequenceDroppedLoad; break;
        case Sequence::LiteralConcatenated: sequence = &&sequenceLiteralConcatenated; break;
        case Sequence::LiteralCompared: sequence = literalComparisonSequences[s.index][s.form]; break;
        case Sequence::LiteralAppended: sequence = &&sequenceLiteralAppended; break;
        case Sequence::ReturnedLocal: sequence = &&sequenceReturnedLocal; break;
        case Sequence::ConstantCase: sequence = caseSequences[s.index][s.form]; break;
        case Sequence::None: break;
      }
      obj->threaded[pos] = sequence ? sequence : direct[kinds[pos]];
    }
  }
  // With an instruction budget (fuzzing) every dispatch counts first.
  const bool counting = m.instructionBudget_ >= 0;
  static thread_local std::vector<void*> countEverything;
  if (counting && countEverything.size() < obj->threaded.size()) countEverything.assign(obj->threaded.size(), &&countInstruction);
  void* const* const threaded = obj->threaded.data();
  void* const* table = counting ? countEverything.data() : threaded;
  static const std::span<const OpcodeInfo* const> opcodes = opcodesByOrdinal();

  uint8_t* const code = obj->code.data();
  const uint8_t* const kinds = obj->instructions.data();
  const uint32_t size = static_cast<uint32_t>(obj->code.size());
  const uint32_t codeBase = obj->base;
  auto inObject = [&](uint32_t address) __attribute__((always_inline)) {
    return address >= codeBase && address - codeBase < size;
  };
  // The machine, thread and frame in locals, which the compiler keeps apart from the members the
  // general handler works on: `general` hands the frame over, `reload` takes it back.
  Machine& m = this->m;
  Thread* const t = this->t;
  Frame* f = this->f;
  Value* stack = t->stack.data();
  Value* first = stack + 1;  // entry 0 stays below everything
  Value* sp = stack + f->top;
  Value* room = stack + t->stack.size() - 9;  // a push below it needs no growth
  Value* base = stack + f->base;
  uint32_t pc = f->position - codeBase;  // offset of the instruction

  const bool marksRead = t->id == 0;  // read marks follow the main thread only

  // The local or global variable of the reference at `operand` when it exists; else null (the
  // general handler looks it up, creates it or reports it). Local slots must lie below `limit`.
  auto variableOf = [&](const uint8_t* operand, const Value* limit) __attribute__((always_inline)) -> Value* {
    VarRefFlags flags = VarRefFlags::decode(rd16(operand));
    if (flags.scope == kScopeLocal) {
      Value* v = base + static_cast<int16_t>(rd16(operand + 6));
      return v >= first && v < limit ? v : nullptr;
    }
    if (flags.scope != kScopeGlobal) return nullptr;
    std::vector<Value>& globals = m.globals().records();
    uint16_t index = rd16(operand + 6);
    return index < globals.size() && globals[index].id == rd32(operand + 2) ? &globals[index] : nullptr;
  };
  // The same for a variable holding an int or a float.
  auto scalarVariable = [&](const uint8_t* operand, const Value* limit) __attribute__((always_inline)) -> Value* {
    Value* v = variableOf(operand, limit);
    return v && !v->ownsObject() ? v : nullptr;
  };
  // The element of a one-index reference to an int or float array of the reference's own type,
  // indexed by the int at `index`, the entry just above the locals it may name; else null.
  auto scalarElement = [&](const uint8_t* operand, const Value* index) __attribute__((always_inline)) -> uint32_t* {
    VarRefFlags flags = VarRefFlags::decode(rd16(operand));
    if (flags.indexCount != 1 || index->type != ValueType::Int) return nullptr;
    if (flags.valueType != kTypeInt && flags.valueType != kTypeFloat) return nullptr;
    Value* v = variableOf(operand, index);
    if (!v || static_cast<uint8_t>(v->type) != flags.valueType + 3) return nullptr;
    ArrayObject* a = m.heap().array(v->word);
    if (!a || a->dims[0] <= 0 || a->dims[1] <= 0 || a->dims[2] <= 0) return nullptr;
    int32_t i = index->asInt(), d = a->dims[2];
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(d)) i = i % d < 0 ? i % d + d : i % d;  // wraps round
    return &a->elements[static_cast<size_t>(i)];
  };
  // The switch value when it holds an int or a float.
  uint16_t switchSlot = 0;  // where the thread's switch value was last found
  auto switchValue = [&]() __attribute__((always_inline)) -> Value* {
    Value* v = t->variables.find(Machine::kSwitchValueId, &switchSlot);
    return v && !v->ownsObject() ? v : nullptr;
  };
  // Whether the stack holds n entries above entry 0.
  auto holds = [&](int n) __attribute__((always_inline)) { return sp >= first + n; };

  // The plain local of the given type (0 int, 1 float) loaded by the push.var at `at`, if it
  // lies on the stack below the current top; else null.
  auto plainLocal = [&](uint32_t at, int type) __attribute__((always_inline)) -> Value* {
    if (rd16(code + at + 2) != kPlainLocal[type]) return nullptr;
    Value* v = base + static_cast<int16_t>(rd16(code + at + 8));
    return v >= first && v < sp && static_cast<int>(v->type) == type ? v : nullptr;
  };
  // Whether the budget, already charged with the sequence's first instruction, covers the others.
  auto budgetCovers = [&](int instructions) __attribute__((always_inline)) {
    if (!counting) return true;
    if (m.instructionBudget_ < instructions - 1) return false;
    m.instructionBudget_ -= instructions - 1;
    return true;
  };

  // The string constant of the push.s at `at`, as it would be pushed.
  auto literalAt = [&](uint32_t at) __attribute__((always_inline)) {
    std::string_view bytes(reinterpret_cast<const char*>(code + at + 4), rd16(code + at + 2));
    if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    return bytes;
  };
  auto literalLength = [&](uint32_t at) __attribute__((always_inline)) {
    return fixedLength(Op::PushString) + rd16(code + at + 2);
  };
#define SORVEN_DISPATCH() goto* table[pc]
#define SORVEN_NEXT(length) \
  do {                      \
    pc += (length);         \
    SORVEN_DISPATCH();      \
  } while (0)

  SORVEN_DISPATCH();

countInstruction:
  if (m.instructionBudget_-- == 0) {
    m.instructionBudget_ = 0;
    m.stop_ = kYield;
    goto spill;
  }
  goto* threaded[pc];

  // --- sequence handlers (see sequenceAt)

  // An operator sequence. LEFT and RIGHT are the sources (S stack, K constant, L local), USE is
  // what becomes of the result (P pushed, F tested by jf, T tested by jt). Int operators take
  // int operands only; float operators take ints or floats from the stack, floats otherwise.
#define SORVEN_OPERATOR_SEQUENCE(label, isFloatOperator, evaluate, LEFT, RIGHT, USE)                        \
  label : {                                                                                               \
    constexpr int left = kFrom##LEFT, right = kFrom##RIGHT, use = k##USE;                                 \
    constexpr int type = isFloatOperator ? 1 : 0;                                                         \
    uint32_t at = pc;                                                                                     \
    int instructions = 1;                                                                                 \
    Value* l = nullptr;                                                                                   \
    Value rightValue;                                                                                     \
    const Value* r = &rightValue;                                                                         \
    if (left == kFromLocal) {                                                                             \
      if (sp + 1 >= room || !(l = plainLocal(at, type))) goto sequenceFallback;                          \
      at += kVarRefLength, ++instructions;                                                                \
    } else if (right == kFromStack) {                                                                     \
      if (!holds(2)) goto sequenceFallback;                                                               \
      l = sp - 2, r = sp - 1;                                                                             \
    } else {                                                                                              \
      if (!holds(1) || sp >= room) goto sequenceFallback;                                                 \
      l = sp - 1;                                                                                         \
    }                                                                                                     \
    if (right == kFromConstant) {                                                                         \
      rightValue = Value{0, static_cast<ValueType>(type), Scope::Local, rd32(code + at + 2)};             \
      at += kImmediateLength, ++instructions;                                                             \
    } else if (right == kFromLocal) {                                                                     \
      if (!(r = plainLocal(at, type))) goto sequenceFallback;                                             \
      at += kVarRefLength, ++instructions;                                                                \
    }                                                                                                     \
    if (isFloatOperator ? l->ownsObject() || r->ownsObject()                                              \
                        : (static_cast<uint32_t>(l->type) | static_cast<uint32_t>(r->type)) != 0)         \
      goto sequenceFallback;                                                                              \
    bool isFloat = false;                                                                                 \
    uint32_t word = evaluate;                                                                             \
    at += kPlainLength;                                                                                   \
    if (use == kPushed) {                                                                                 \
      if (!budgetCovers(instructions)) goto sequenceFallback;                                             \
      /* as the operator's own handler leaves it: an int keeps its entry's scope */                    \
      Scope scope = !isFloatOperator && left == kFromStack ? l->scope : Scope::Local;                     \
      Value result{l->id, isFloat ? ValueType::Float : ValueType::Int, scope, word};                      \
      if (left == kFromLocal) *sp++ = result;                                                             \
      else if (right == kFromStack) sp[-2] = result, --sp;                                                \
      else sp[-1] = result;                                                                               \
      pc = at;                                                                                            \
      SORVEN_DISPATCH();                                                                                  \
    }                                                                                                     \
    bool truth = isFloat ? bitsFloat(word) != 0.0f : word != 0;                                           \
    uint32_t jump = at;                                                                                   \
    at += kJumpLength, ++instructions;                                                                    \
    if (truth == (use == kTestedByJumpIfTrue)) {                                                          \
      int64_t target = int64_t{at} + static_cast<int32_t>(rd32(code + jump + 2));                        \
      if (static_cast<uint64_t>(target) >= size) goto sequenceFallback;                                   \
      at = static_cast<uint32_t>(target);                                                                 \
    }                                                                                                     \
    if (!budgetCovers(instructions)) goto sequenceFallback;                                               \
    sp -= left == kFromLocal ? 0 : right == kFromStack ? 2 : 1;                                           \
    pc = at;                                                                                              \
    SORVEN_DISPATCH();                                                                                    \
  }
#define SORVEN_OPERATOR_FORMS(prefix, name, isFloatOperator, evaluate)                                  \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_SSP, isFloatOperator, evaluate, Stack, Stack, Pushed)          \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_SSF, isFloatOperator, evaluate, Stack, Stack, TestedByJumpIfFalse) \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_SST, isFloatOperator, evaluate, Stack, Stack, TestedByJumpIfTrue) \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_SKP, isFloatOperator, evaluate, Stack, Constant, Pushed)       \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_SKF, isFloatOperator, evaluate, Stack, Constant, TestedByJumpIfFalse) \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_SKT, isFloatOperator, evaluate, Stack, Constant, TestedByJumpIfTrue) \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_SLP, isFloatOperator, evaluate, Stack, Local, Pushed)          \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_SLF, isFloatOperator, evaluate, Stack, Local, TestedByJumpIfFalse) \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_SLT, isFloatOperator, evaluate, Stack, Local, TestedByJumpIfTrue) \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_LKP, isFloatOperator, evaluate, Local, Constant, Pushed)       \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_LKF, isFloatOperator, evaluate, Local, Constant, TestedByJumpIfFalse) \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_LKT, isFloatOperator, evaluate, Local, Constant, TestedByJumpIfTrue) \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_LLP, isFloatOperator, evaluate, Local, Local, Pushed)          \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_LLF, isFloatOperator, evaluate, Local, Local, TestedByJumpIfFalse) \
  SORVEN_OPERATOR_SEQUENCE(prefix##name##_LLT, isFloatOperator, evaluate, Local, Local, TestedByJumpIfTrue)
#define SORVEN_INT_FORMS(name, ...) \
  SORVEN_OPERATOR_FORMS(sequenceInt, name, false, static_cast<uint32_t>(intOperator(Op::name, l->asInt(), r->asInt())))
#define SORVEN_FLOAT_FORMS(name, ...) \
  SORVEN_OPERATOR_FORMS(sequenceFloat, name, true, floatOperator(Op::name, asDouble(*l), asDouble(*r), &isFloat))
  SORVEN_INT_OPERATORS(SORVEN_INT_FORMS)
  SORVEN_FLOAT_OPERATORS(SORVEN_FLOAT_FORMS)
#undef SORVEN_INT_FORMS
#undef SORVEN_FLOAT_FORMS
#undef SORVEN_OPERATOR_FORMS
#undef SORVEN_OPERATOR_SEQUENCE

  // A constant (K) or a plain local (L) assigned at once to a variable holding an int or a
  // float, as the popping assignment's own handler does it.
#define SORVEN_ASSIGNMENT_SEQUENCE(label, type, SOURCE, assign)                                    \
  label : {                                                                                          \
    uint32_t at = pc;                                                                                \
    Value source;                                                                                    \
    if (kFrom##SOURCE == kFromConstant) {                                                            \
      source = Value{0, static_cast<ValueType>(type), Scope::Local, rd32(code + at + 2)};            \
      at += kImmediateLength;                                                                        \
    } else {                                                                                         \
      Value* v = plainLocal(at, type);                                                               \
      if (!v) goto sequenceFallback;                                                                 \
      source = *v;                                                                                   \
      at += kVarRefLength;                                                                           \
    }                                                                                                \
    Value* v = sp < room ? scalarVariable(code + at + 2, sp) : nullptr;                              \
    if (!v || !budgetCovers(2)) goto sequenceFallback;                                               \
    assign;                                                                                          \
    pc = at + kVarRefLength;                                                                         \
    SORVEN_DISPATCH();                                                                               \
  }
#define SORVEN_INT_ASSIGN(operator_)                                                                   \
  {                                                                                                    \
    int32_t a = v->type == ValueType::Int ? v->asInt() : truncateToInt(v->asFloat()), b = source.asInt(); \
    *v = Value{v->id, ValueType::Int, v->scope, static_cast<uint32_t>(intOperator(Op::operator_, a, b))};  \
  }
#define SORVEN_FLOAT_ASSIGN(operator_)                                                                     \
  {                                                                                                        \
    uint32_t word = Op::operator_ == Op::Nop ? source.word                                                 \
                                             : floatArithmetic(Op::operator_, asDouble(*v), asDouble(source)); \
    *v = Value{v->id, ValueType::Float, v->scope, word};                                                   \
  }
#define SORVEN_INT_ASSIGNMENT(name, operator_)                                                 \
  SORVEN_ASSIGNMENT_SEQUENCE(sequence##name##K, 0, Constant, SORVEN_INT_ASSIGN(operator_))   \
  SORVEN_ASSIGNMENT_SEQUENCE(sequence##name##L, 0, Local, SORVEN_INT_ASSIGN(operator_))
#define SORVEN_FLOAT_ASSIGNMENT(name, operator_)                                               \
  SORVEN_ASSIGNMENT_SEQUENCE(sequence##name##K, 1, Constant, SORVEN_FLOAT_ASSIGN(operator_)) \
  SORVEN_ASSIGNMENT_SEQUENCE(sequence##name##L, 1, Local, SORVEN_FLOAT_ASSIGN(operator_))
  SORVEN_INT_ASSIGNMENTS(SORVEN_INT_ASSIGNMENT)
  SORVEN_FLOAT_ASSIGNMENTS(SORVEN_FLOAT_ASSIGNMENT)
#undef SORVEN_INT_ASSIGNMENT
#undef SORVEN_FLOAT_ASSIGNMENT
#undef SORVEN_INT_ASSIGN
#undef SORVEN_FLOAT_ASSIGN
#undef SORVEN_ASSIGNMENT_SEQUENCE

  // A load of an int or float variable whose value is popped at once: only its step remains.
sequenceDroppedLoad: {
  Value* v = sp < room ? variableOf(code + pc + 2, sp) : nullptr;
  VarRefFlags flags = VarRefFlags::decode(rd16(code + pc + 2));
  if (!v || v->ownsObject() || static_cast<uint8_t>(v->type) != flags.valueType || !budgetCovers(2))
    goto sequenceFallback;
  if (v->type == ValueType::Int) {
    takeStepped(*reinterpret_cast<int32_t*>(&v->word), flags.step);
  } else {
    float x = v->asFloat();
    takeStepped(x, flags.step);
    v->word = floatBits(x);
  }
  SORVEN_NEXT(kVarRefLength + kPlainLength);
}

sequenceLiteralConcatenated: {
  if (!holds(1) || sp >= room || !budgetCovers(2)) goto sequenceFallback;
  Heap& heap = m.heap();
  std::string_view left = sp[-1].type == ValueType::String ? heap.text(sp[-1].word) : std::string_view();
  Value result{sp[-1].id, ValueType::String, Scope::Local, heap.newString(left, literalAt(pc))};
  heap.release(sp[-1]);
  sp[-1] = result;
  SORVEN_NEXT(literalLength(pc) + kPlainLength);
}
  // A string on the stack or in a plain local compared with a constant, the result pushed or
  // tested by the jump that follows (LEFT S stack, L local; USE P, F, T as for the operators).
#define SORVEN_LITERAL_COMPARISON(label, LEFT, USE, holdsIf)                                     \
  label : {                                                                                        \
    constexpr int left = kFrom##LEFT, use = k##USE;                                                \
    uint32_t at = pc;                                                                              \
    int instructions = 2;                                                                          \
    Value* l;                                                                                      \
    if (left == kFromLocal) {                                                                      \
      l = base + static_cast<int16_t>(rd16(code + at + 8));                                       \
      if (rd16(code + at + 2) != kPlainStringLocal || l < first || l >= sp || l->type != ValueType::String || \
          sp + 1 >= room)                                                                          \
        goto sequenceFallback;                                                                     \
      at += kVarRefLength, ++instructions;                                                         \
    } else {                                                                                       \
      if (!holds(1) || sp[-1].type != ValueType::String || sp >= room) goto sequenceFallback;     \
      l = sp - 1;                                                                                  \
    }                                                                                              \
    Heap& heap = m.heap();                                                                         \
    int c = sjis::compareFolded(heap.text(l->word), literalAt(at));                                \
    uint32_t result = (holdsIf) ? 1 : 0;                                                           \
    at += literalLength(at) + kPlainLength;                                                        \
    if (use != kPushed) {                                                                          \
      uint32_t jump = at;                                                                          \
      at += kJumpLength, ++instructions;                                                           \
      if ((result != 0) == (use == kTestedByJumpIfTrue)) {                                         \
        int64_t target = int64_t{at} + static_cast<int32_t>(rd32(code + jump + 2));               \
        if (static_cast<uint64_t>(target) >= size) goto sequenceFallback;                          \
        at = static_cast<uint32_t>(target);                                                        \
      }                                                                                            \
    }                                                                                              \
    if (!budgetCovers(instructions)) goto sequenceFallback;                                        \
    Value pushed{l->id, ValueType::Int, Scope::Local, result};                                     \
    if (left == kFromStack) heap.release(l->word), --sp;  /* the string goes */                    \
    if (use == kPushed) *sp++ = pushed;                                                            \
    pc = at;                                                                                       \
    SORVEN_DISPATCH();                                                                             \
  }
#define SORVEN_COMPARISON(name, holdsIf)                                               \
  SORVEN_LITERAL_COMPARISON(name##_SP, Stack, Pushed, holdsIf)                         \
  SORVEN_LITERAL_COMPARISON(name##_SF, Stack, TestedByJumpIfFalse, holdsIf)            \
  SORVEN_LITERAL_COMPARISON(name##_ST, Stack, TestedByJumpIfTrue, holdsIf)             \
  SORVEN_LITERAL_COMPARISON(name##_LP, Local, Pushed, holdsIf)                         \
  SORVEN_LITERAL_COMPARISON(name##_LF, Local, TestedByJumpIfFalse, holdsIf)            \
  SORVEN_LITERAL_COMPARISON(name##_LT, Local, TestedByJumpIfTrue, holdsIf)
  SORVEN_STRING_COMPARISONS(SORVEN_COMPARISON)
#undef SORVEN_COMPARISON
#undef SORVEN_LITERAL_COMPARISON
sequenceLiteralAppended: {
  uint32_t assignment = pc + literalLength(pc);
  Value* v = sp < room ? variableOf(code + assignment + 2, sp) : nullptr;
  if (!v || v->type != ValueType::String || !budgetCovers(2)) goto sequenceFallback;
  uint32_t old = v->word;
  v->word = m.heap().newString(m.heap().text(old), literalAt(pc));
  m.heap().release(old);
  pc = assignment + kVarRefLength;
  SORVEN_DISPATCH();
}

  // A plain local pushed, then the return taken at once.
sequenceReturnedLocal: {
  Value* v = sp < room ? plainLocal(pc, static_cast<int>(VarRefFlags::decode(rd16(code + pc + 2)).valueType)) : nullptr;
  if (!v || !budgetCovers(2)) goto sequenceFallback;
  *sp++ = Value{v->id, v->type, Scope::Local, v->word};
  pc += kVarRefLength;
  goto handleReturn;
}

  // An int constant pushed (in place of the previous one, popped) and compared with an int
  // switch value by the case that follows.
#define SORVEN_CASE_SEQUENCE(label, popped, matches)                                           \
  label : {                                                                                    \
    uint32_t at = pc + (popped ? kPlainLength : 0);                                            \
    if (popped ? !holds(1) || sp[-1].ownsObject() : sp >= room) goto sequenceFallback;        \
    Value* v = switchValue();                                                                  \
    if (!v || v->type != ValueType::Int) goto sequenceFallback;                                \
    int32_t a = static_cast<int32_t>(rd32(code + at + 2)), b = v->asInt();                     \
    at += kImmediateLength;                                                                    \
    uint32_t next = at + kJumpLength;                                                          \
    if (!(matches)) {                                                                          \
      int64_t target = int64_t{next} + static_cast<int32_t>(rd32(code + at + 2));              \
      if (static_cast<uint64_t>(target) >= size) goto sequenceFallback;                        \
      next = static_cast<uint32_t>(target);                                                    \
    }                                                                                          \
    if (!budgetCovers(popped ? 3 : 2)) goto sequenceFallback;                                  \
    if (!popped) ++sp;                                                                         \
    sp[-1] = Value::ofInt(a);                                                                  \
    pc = next;                                                                                 \
    SORVEN_DISPATCH();                                                                         \
  }
#define SORVEN_CASE(name, matches)                                 \
  SORVEN_CASE_SEQUENCE(sequence##name, false, matches)             \
  SORVEN_CASE_SEQUENCE(sequencePopped##name, true, matches)
  SORVEN_CASES(SORVEN_CASE)
#undef SORVEN_CASE
#undef SORVEN_CASE_SEQUENCE

sequenceFallback:
  goto* direct[kinds[pc]];

#define SORVEN_HANDLER(name, expr)                                   \
  handle##name : {                                                   \
    if (!holds(2) || (static_cast<uint32_t>(sp[-2].type) | static_cast<uint32_t>(sp[-1].type)) != 0) \
      goto general;                                                  \
    int32_t a = sp[-2].asInt(), b = sp[-1].asInt();                  \
    sp[-2].word = static_cast<uint32_t>(intOperator(Op::name, a, b)); \
    --sp;                                                            \
    SORVEN_NEXT(kPlainLength);                                       \
  }
  SORVEN_INT_OPERATORS(SORVEN_HANDLER)
#undef SORVEN_HANDLER

#define SORVEN_HANDLER(name, ...)                                        \
  handle##name : {                                                       \
    if (!holds(2) || sp[-2].ownsObject() || sp[-1].ownsObject()) goto general; \
    bool isFloat;                                                        \
    uint32_t word = floatOperator(Op::name, asDouble(sp[-2]), asDouble(sp[-1]), &isFloat); \
    sp[-2] = Value{sp[-2].id, isFloat ? ValueType::Float : ValueType::Int, Scope::Local, word}; \
    --sp;                                                                \
    SORVEN_NEXT(kPlainLength);                                           \
  }
  SORVEN_FLOAT_OPERATORS(SORVEN_HANDLER)
#undef SORVEN_HANDLER

  // Concatenation (anything but a string counts as empty) and comparisons of two strings are
  // taken here, everything else in `binaryString`.
handleAddString: {
  if (!holds(2)) goto general;
  Heap& heap = m.heap();
  auto textOf = [&](const Value& v) { return v.type == ValueType::String ? heap.text(v.word) : std::string_view(); };
  Value result{sp[-2].id, ValueType::String, Scope::Local, heap.newString(textOf(sp[-2]), textOf(sp[-1]))};
  heap.release(sp[-2]);
  heap.release(sp[-1]);
  sp[-2] = result;
  --sp;
  SORVEN_NEXT(kPlainLength);
}
#define SORVEN_HANDLER(name, ...)                                                          \
  handle##name : {                                                                         \
    if (!holds(2)) goto general;                                                           \
    if (sp[-2].type != ValueType::String || sp[-1].type != ValueType::String) {           \
      binaryString(Op::name, sp - 2);                                                      \
      --sp;                                                                                \
      SORVEN_NEXT(kPlainLength);                                                           \
    }                                                                                      \
    Heap& heap = m.heap();                                                                 \
    int c = sjis::compareFolded(heap.text(sp[-2].word), heap.text(sp[-1].word));           \
    heap.release(sp[-2].word);                                                             \
    heap.release(sp[-1].word);                                                             \
    sp[-2] = Value{sp[-2].id, ValueType::Int, Scope::Local, static_cast<uint32_t>(__VA_ARGS__)}; \
    --sp;                                                                                  \
    SORVEN_NEXT(kPlainLength);                                                             \
  }
  SORVEN_HANDLER(LeString, c <= 0)
  SORVEN_HANDLER(LtString, c < 0)
  SORVEN_HANDLER(GeString, c >= 0)
  SORVEN_HANDLER(GtString, c > 0)
  SORVEN_HANDLER(EqString, c == 0)
  SORVEN_HANDLER(NeString, c != 0)
#undef SORVEN_HANDLER
#define SORVEN_HANDLER(name)            \
  handle##name : {                      \
    if (!holds(2)) goto general;        \
    binaryString(Op::name, sp - 2);     \
    --sp;                               \
    SORVEN_NEXT(kPlainLength);          \
  }
  SORVEN_HANDLER(EqIntArray) SORVEN_HANDLER(EqFloatArray) SORVEN_HANDLER(EqStringArray)
  SORVEN_HANDLER(NeIntArray) SORVEN_HANDLER(NeFloatArray) SORVEN_HANDLER(NeStringArray)
#undef SORVEN_HANDLER

  // Compound assignments to an int or float variable, with an int (or, for the float forms, a
  // float) right-hand value; the keeping form also writes the result into the right-hand entry.
#define SORVEN_INT_ASSIGNMENT(label, result, popping)                                   \
  label : {                                                                              \
    if (!holds(1) || sp[-1].type != ValueType::Int) goto general;                      \
    Value* v = scalarVariable(code + pc + 2, sp - 1);                                    \
    if (!v) goto general;                                                                \
    int32_t a = v->type == ValueType::Int ? v->asInt() : truncateToInt(v->asFloat()), b = sp[-1].asInt(); \
    (void)a;                                                                             \
    *v = Value{v->id, ValueType::Int, v->scope, static_cast<uint32_t>(result)};          \
    if (popping) --sp;                                                                   \
    else sp[-1].word = v->word;                                                          \
    SORVEN_NEXT(kVarRefLength);                                                          \
  }
#define SORVEN_HANDLER(name, operator_)                                            \
  SORVEN_INT_ASSIGNMENT(handle##name, intOperator(Op::operator_, a, b), false)    \
  SORVEN_INT_ASSIGNMENT(handle##name##Pop, intOperator(Op::operator_, a, b), true)
  SORVEN_INT_COMPOUNDS(SORVEN_HANDLER)
  SORVEN_INT_ASSIGNMENT(handleSetInt, b, false)
  SORVEN_INT_ASSIGNMENT(handleSetIntPop, b, true)
#undef SORVEN_HANDLER
#undef SORVEN_INT_ASSIGNMENT

#define SORVEN_FLOAT_ASSIGNMENT(label, result, popping)                                     \
  label : {                                                                                  \
    if (!holds(1) || sp[-1].ownsObject()) goto general;                                    \
    Value* v = scalarVariable(code + pc + 2, sp - 1);                                        \
    if (!v) goto general;                                                                    \
    double a = asDouble(*v), b = asDouble(sp[-1]);                                           \
    (void)a, (void)b;                                                                        \
    uint32_t word = result;                                                                  \
    *v = Value{v->id, ValueType::Float, v->scope, word};                                     \
    if (popping) --sp;                                                                       \
    else sp[-1] = Value{sp[-1].id, ValueType::Float, Scope::Local, word};                    \
    SORVEN_NEXT(kVarRefLength);                                                              \
  }
#define SORVEN_HANDLER(name, operator_)                                                           \
  SORVEN_FLOAT_ASSIGNMENT(handle##name, floatArithmetic(Op::operator_, a, b), false)     \
  SORVEN_FLOAT_ASSIGNMENT(handle##name##Pop, floatArithmetic(Op::operator_, a, b), true)
  SORVEN_FLOAT_COMPOUNDS(SORVEN_HANDLER)
  // A float is assigned as it is, an int converted.
#define SORVEN_AS_FLOAT (sp[-1].type == ValueType::Float ? sp[-1].word : floatBits(static_cast<float>(sp[-1].asInt())))
  SORVEN_FLOAT_ASSIGNMENT(handleSetFloat, SORVEN_AS_FLOAT, false)
  SORVEN_FLOAT_ASSIGNMENT(handleSetFloatPop, SORVEN_AS_FLOAT, true)
#undef SORVEN_AS_FLOAT
#undef SORVEN_HANDLER
#undef SORVEN_FLOAT_ASSIGNMENT

#define SORVEN_PUSH_CONSTANT(name, type)                              \
  handle##name:                                                       \
  if (sp >= room) goto general;                                       \
  *sp++ = Value{0, ValueType::type, Scope::Local, rd32(code + pc + 2)}; \
  SORVEN_NEXT(kImmediateLength);
  SORVEN_PUSH_CONSTANT(PushInt, Int)
  SORVEN_PUSH_CONSTANT(PushFloat, Float)
#undef SORVEN_PUSH_CONSTANT

  // A variable pushed as its own type, an int or float one with its step and unary operator.
handlePushVariable: {
  if (sp >= room) goto general;
  if (uint16_t raw = rd16(code + pc + 2); raw == kPlainLocal[0] || raw == kPlainLocal[1]) {
    // A plain int or float local, by far the commonest load.
    Value* v = base + static_cast<int16_t>(rd16(code + pc + 8));
    if (v >= first && v < sp && static_cast<uint16_t>(v->type) == VarRefFlags::decode(raw).valueType) {
      *sp++ = Value{v->id, v->type, Scope::Local, v->word};
      SORVEN_NEXT(kVarRefLength);
    }
  }
  Value* v = variableOf(code + pc + 2, sp);
  if (!v) goto general;
  VarRefFlags flags = VarRefFlags::decode(rd16(code + pc + 2));
  if (static_cast<uint8_t>(v->type) != flags.valueType) goto general;
  uint32_t word = v->word;
  if (v->ownsObject()) {
    m.heap().retain(word);  // strings and arrays are shared; steps and unary operators do not apply
  } else if (flags.step == 0 && flags.unary == 0) {
    // the plain load, by far the commonest
  } else if (v->type == ValueType::Int) {
    int32_t& x = *reinterpret_cast<int32_t*>(&v->word);
    word = static_cast<uint32_t>(unaryInt(takeStepped(x, flags.step), flags.unary));
  } else {
    float x = v->asFloat();
    float taken = takeStepped(x, flags.step);
    v->word = floatBits(x);
    word = floatBits(unaryFloat(taken, flags.unary));
  }
  *sp++ = Value{v->id, v->type, Scope::Local, word};
  SORVEN_NEXT(kVarRefLength);
}

  // An element of an int or float array, with its step and unary operator; it replaces the index.
handlePushElement: {
  if (!holds(1)) goto general;
  uint32_t* e = scalarElement(code + pc + 2, sp - 1);
  if (!e) goto general;
  VarRefFlags flags = VarRefFlags::decode(rd16(code + pc + 2));
  uint32_t word;
  if (flags.valueType == kTypeInt) {
    int32_t x = static_cast<int32_t>(*e);
    int32_t taken = takeStepped(x, flags.step);
    *e = static_cast<uint32_t>(x);
    word = static_cast<uint32_t>(unaryInt(taken, flags.unary));
  } else {
    float x = bitsFloat(*e);
    float taken = takeStepped(x, flags.step);
    *e = floatBits(x);
    word = floatBits(unaryFloat(taken, flags.unary));
  }
  sp[-1] = Value{rd32(code + pc + 4), static_cast<ValueType>(flags.valueType), Scope::Local, word};
  SORVEN_NEXT(kVarRefLength);
}

  // Element assignments with an int or float right-hand value below the index. The element
  // receives the result; the keeping form leaves the right-hand value, except that the script
  // format requires an int element's product to replace it.
#define SORVEN_ELEMENT_ASSIGNMENT(label, result, popping, productKept)  \
  label : {                                                              \
    if (!holds(2) || sp[-2].ownsObject()) goto general;                \
    uint32_t* e = scalarElement(code + pc + 2, sp - 1);                  \
    if (!e) goto general;                                                \
    int32_t a = static_cast<int32_t>(*e), b = sp[-2].asInt();            \
    (void)a, (void)b;                                                    \
    *e = static_cast<uint32_t>(result);                                  \
    sp -= popping ? 2 : 1;                                               \
    if (productKept) sp[-1] = Value{sp[-1].id, ValueType::Int, Scope::Local, *e}; \
    SORVEN_NEXT(kVarRefLength);                                          \
  }
  SORVEN_ELEMENT_ASSIGNMENT(handleElementSetInt, b, false, false)
  SORVEN_ELEMENT_ASSIGNMENT(handleElementSetIntPop, b, true, false)
  SORVEN_ELEMENT_ASSIGNMENT(handleElementSetFloat, b, false, false)
  SORVEN_ELEMENT_ASSIGNMENT(handleElementSetFloatPop, b, true, false)
#define SORVEN_HANDLER(name, operator_)                                                              \
  SORVEN_ELEMENT_ASSIGNMENT(handle##name, intOperator(Op::operator_, a, b), false,                   \
                            Op::name == Op::ElementMulSetInt)                                         \
  SORVEN_ELEMENT_ASSIGNMENT(handle##name##Pop, intOperator(Op::operator_, a, b), true, false)
  SORVEN_ELEMENT_INT_COMPOUNDS(SORVEN_HANDLER)
#undef SORVEN_HANDLER
#undef SORVEN_ELEMENT_ASSIGNMENT

  // The switch value takes the popped int or float.
handleSwitch: {
  Value* v = holds(1) && !sp[-1].ownsObject() ? switchValue() : nullptr;
  int64_t target = int64_t{pc} + kJumpLength + static_cast<int32_t>(rd32(code + pc + 2));
  if (!v || static_cast<uint64_t>(target) >= size) goto general;
  v->type = sp[-1].type;
  v->word = sp[-1].word;
  --sp;
  pc = static_cast<uint32_t>(target);
  SORVEN_DISPATCH();
}
  // Int cases against an int switch value: the top stays, the jump is taken unless it holds.
#define SORVEN_CASE_HANDLER(name, matches)                                                     \
  handle##name : {                                                                             \
    Value* v = holds(1) && sp[-1].type == ValueType::Int ? switchValue() : nullptr;        \
    if (!v || v->type != ValueType::Int) goto general;                                         \
    int32_t a = sp[-1].asInt(), b = v->asInt();                                                \
    if (matches) SORVEN_NEXT(kJumpLength);                                                      \
    int64_t target = int64_t{pc} + kJumpLength + static_cast<int32_t>(rd32(code + pc + 2));    \
    if (static_cast<uint64_t>(target) >= size) goto general;                                   \
    pc = static_cast<uint32_t>(target);                                                        \
    SORVEN_DISPATCH();                                                                         \
  }
  SORVEN_CASE_HANDLER(CaseEq, a == b)
  SORVEN_CASE_HANDLER(CaseGt, a > b)
  SORVEN_CASE_HANDLER(CaseLt, a < b)
  SORVEN_CASE_HANDLER(CaseLe, a <= b)
  SORVEN_CASE_HANDLER(CaseGe, a >= b)
#undef SORVEN_CASE_HANDLER

  // Parameters that all came and have their types pass without a word.
handleParams: {
  int16_t n = static_cast<int16_t>(rd16(code + pc + 2));  // never negative: the decoding checked it
  const uint8_t* types = code + pc + 4;
  Value* argc = base - 1;
  if (argc - n < first || argc >= sp || argc->type != ValueType::Int || argc->asInt() < n) goto general;
  for (const uint8_t* type = types; type < types + n; ++type)
    if (static_cast<uint8_t>(argc[types - type - 1].type) != *type) goto general;
  SORVEN_NEXT(fixedLength(Op::Params) + static_cast<uint32_t>(n));
}

  // Calls within the object whose address is cached; the others resolve it in `call`. The new
  // frame is set up here as `Machine::enterFunction` does, unless the frames or the stack are
  // full (it reports the one and grows the other).
handleCall:
handleCallPop: {
  int16_t argc = static_cast<int16_t>(rd16(code + pc + 10));
  uint32_t cache = rd32(code + pc + 6);
  if (argc < 0 || sp - first < argc || !inObject(cache)) goto general;
  bool discardResult = kinds[pc] == static_cast<uint8_t>(OpOrdinal::CallPop);
  f->position = codeBase + pc + fixedLength(Op::Call);
  if (t->depth + 1 >= kMaxFrames || sp >= room) {
    f->top = static_cast<int32_t>(sp - stack);
    m.enterFunction(cache, argc, discardResult);
    goto reload;
  }
  f->discardResult = discardResult ? 1 : 0;
  *sp++ = Value::ofInt(argc);
  int32_t calleeBase = static_cast<int32_t>(sp - stack);
  Frame* callee = &t->frames[static_cast<size_t>(++t->depth)];
  *callee = Frame{};
  callee->position = cache;
  callee->line = f->line;
  callee->base = callee->top = calleeBase;
  f->top = calleeBase - (argc + 1);  // at least 1: the arguments lie above entry 0
  f = callee;
  base = sp;
  pc = cache - codeBase;
  // A function begins with its parameter check: when the arguments pass it, it is taken here.
  if (!counting && kinds[pc] == static_cast<uint8_t>(OpOrdinal::Params)) {
    int16_t n = static_cast<int16_t>(rd16(code + pc + 2));
    const uint8_t* types = code + pc + 4;
    if (argc >= n && sp - 1 - n >= first) {
      const uint8_t *type = types, *end = types + n;
      for (const Value* arg = sp - 2; type != end && static_cast<uint8_t>(arg->type) == *type; --arg) ++type;
      if (type == end) SORVEN_NEXT(fixedLength(Op::Params) + static_cast<uint32_t>(n));
    }
  }
  SORVEN_DISPATCH();
}
  // A return into a caller in this object goes on here; the others (the thread's last frame, a
  // return target, another object) go through `Machine::returnFromFrame`.
handleReturn: {
  // f is the thread's frame at its depth, the caller's lies below it.
  if (t->depth == 0 || f->returnTarget || !inObject(f[-1].position)) {
    f->top = static_cast<int32_t>(sp - stack);
    f->position = codeBase + pc + kPlainLength;
    m.returnFromFrame();
    goto reload;
  }
  m.returnToCaller(static_cast<int32_t>(sp - stack));
  --f;
  sp = stack + f->top;
  base = stack + f->base;
  pc = f->position - codeBase;
  SORVEN_DISPATCH();
}
handleBuiltin:
handleBuiltinPop: {
  int16_t argc = static_cast<int16_t>(rd16(code + pc + 6));
  f->top = static_cast<int32_t>(sp - stack);
  f->position = codeBase + pc + fixedLength(Op::Builtin);
  m.dispatch(rd32(code + pc + 2), argc < 0 ? 0 : argc, kinds[pc] == static_cast<uint8_t>(OpOrdinal::Builtin));
  goto reload;
}

handlePushString: {
  if (sp >= room) goto general;
  std::string_view bytes(reinterpret_cast<const char*>(code + pc + 4), rd16(code + pc + 2));
  if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  *sp++ = Value{0, ValueType::String, Scope::Local, m.heap().newString(bytes)};
  SORVEN_NEXT(fixedLength(Op::PushString) + rd16(code + pc + 2));
}

  // A string assigned to a variable, which then shares it.
handleSetString:
handleSetStringPop: {
  if (!holds(1) || sp[-1].type != ValueType::String) goto general;
  Value* v = variableOf(code + pc + 2, sp - 1);
  if (!v) goto general;
  Value old = *v;
  v->type = ValueType::String;
  v->word = sp[-1].word;
  if (kinds[pc] == static_cast<uint8_t>(OpOrdinal::SetStringPop)) --sp;
  else m.heap().retain(v->word);
  m.heap().release(old);
  SORVEN_NEXT(kVarRefLength);
}

  // A string appended to a string variable: a new string of both replaces the variable's; the
  // keeping form leaves it in place of the right-hand value.
handleAddSetString:
handleAddSetStringPop: {
  if (!holds(1) || sp[-1].type != ValueType::String) goto general;
  Value* v = variableOf(code + pc + 2, sp - 1);
  if (!v || v->type != ValueType::String) goto general;
  uint32_t old = v->word;
  v->word = m.heap().newString(m.heap().text(old), m.heap().text(sp[-1].word));
  m.heap().release(old);
  m.heap().release(sp[-1].word);
  if (kinds[pc] == static_cast<uint8_t>(OpOrdinal::AddSetStringPop)) {
    --sp;
  } else {
    m.heap().retain(v->word);
    sp[-1].word = v->word;
  }
  SORVEN_NEXT(kVarRefLength);
}

  // Dropping an int or a float; strings and arrays are released in the general handler.
handlePop:
  if (!holds(1) || sp[-1].ownsObject()) goto general;
  --sp;
  SORVEN_NEXT(kPlainLength);

handleJump: {
  int64_t target = int64_t{pc} + kJumpLength + static_cast<int32_t>(rd32(code + pc + 2));
  if (static_cast<uint64_t>(target) >= size) goto general;
  pc = static_cast<uint32_t>(target);
  SORVEN_DISPATCH();
}
  // A conditional jump on an int, popped.
#define SORVEN_CONDITIONAL_JUMP(name, jumpIf)                                                   \
  handle##name : {                                                                              \
    if (!holds(1) || sp[-1].type != ValueType::Int) goto general;                               \
    if ((sp[-1].word != 0) != jumpIf) {                                                         \
      --sp;                                                                                     \
      SORVEN_NEXT(kJumpLength);                                                                 \
    }                                                                                           \
    int64_t target = int64_t{pc} + kJumpLength + static_cast<int32_t>(rd32(code + pc + 2));     \
    if (static_cast<uint64_t>(target) >= size) goto general;                                    \
    --sp;                                                                                       \
    pc = static_cast<uint32_t>(target);                                                         \
    SORVEN_DISPATCH();                                                                          \
  }
  SORVEN_CONDITIONAL_JUMP(JumpIfTrue, true)
  SORVEN_CONDITIONAL_JUMP(JumpIfFalse, false)
#undef SORVEN_CONDITIONAL_JUMP

  // A line goes to the general handler only for the debugger link or a forced-read name.
handleLine:
  if (m.debugger_ || (marksRead && !m.forcedReadName_.empty())) goto general;
  f->line = rd16(code + pc + 2);
  if (marksRead) {
    if (obj->readMarks) m.readMarkFlag_ = obj->readMarks->mark(static_cast<uint32_t>(f->line)) ? 1 : 0;
    else if (t->depth == 0) m.readMarkFlag_ = 0;
  }
  SORVEN_NEXT(kLineLength);

handleNop:
handleNop2:
handleNop3:
  SORVEN_NEXT(kPlainLength);

handleUndefined:
  // Reported, then execution goes on with the next two bytes.
  f->top = static_cast<int32_t>(sp - stack);
  f->position = codeBase + pc + 2;
  m.scriptError(message("コード[%04X]は定義されていません", rd16(code + pc)));
  goto reload;

handleCut:
  f->top = static_cast<int32_t>(sp - stack);
  fault(sjis::fromUtf8("Bytecode : 命令がオブジェクトの終わりを越えています"));
  return;

handleEndOfCode:
  f->top = static_cast<int32_t>(sp - stack);
  f->position = codeBase + pc;
  return;  // `run` reports the position outside every object

general:
  f->top = static_cast<int32_t>(sp - stack);
  f->position = codeBase + pc;
  faulted = false;
  this->at = pc + kPlainLength;
  this->f = f;
  execute(*opcodes[kinds[pc]]);

reload:
  // The handler may have stopped the slice, switched threads or frames, grown the stack or moved
  // the position anywhere, or even loaded the object again (which gives it new code at a new base).
  if (m.stop_ != kContinue || m.current() != t) return;
  f = this->f = &t->frame();
  if (obj->base != codeBase || !inObject(f->position)) return;
  if (counting) table = countEverything.data();  // a machine run inside the handler may have grown it
  stack = t->stack.data();
  first = stack + 1;
  sp = stack + f->top;
  room = stack + t->stack.size() - 9;
  base = stack + f->base;
  pc = f->position - codeBase;
  SORVEN_DISPATCH();

spill:
  f->top = static_cast<int32_t>(sp - stack);
  f->position = codeBase + pc;
#undef SORVEN_NEXT
#undef SORVEN_DISPATCH
}

void Interpreter::execute(const OpcodeInfo& info) {
  if (info.operandCount == 1 && info.operands[0] == OperandKind::VarRef && info.valueType != kNoValueType) {
    if (info.arrayElement) assignElement(info);
    else assignVariable(info);
    return;
  }
  Op op = static_cast<Op>(info.code);
  switch (op) {
#define SORVEN_CASE(name, ...) case Op::name:
    SORVEN_INT_OPERATORS(SORVEN_CASE)
      if (stackHas(2)) binaryInt(op);
      break;
    SORVEN_FLOAT_OPERATORS(SORVEN_CASE)
      if (stackHas(2)) binaryFloat(op);
      break;
    SORVEN_STRING_OPERATORS(SORVEN_CASE)
      if (stackHas(2)) binaryString(op, st() + top() - 2), --top();
      break;
#undef SORVEN_CASE
    case Op::LogicalNot: case Op::NotInt: case Op::NegInt: case Op::NegFloat:
      if (stackHas(1)) unaryOperator(op);
      break;
    case Op::PushInt: pushValue(Value::ofInt(static_cast<int32_t>(u32()))); break;
    case Op::PushFloat: pushValue(Value{0, ValueType::Float, Scope::Local, u32()}); break;
    case Op::PushString: {
      int16_t n = s16();
      std::string_view bytes(reinterpret_cast<const char*>(&obj->code[at]), static_cast<size_t>(n));
      at += static_cast<uint32_t>(n);
      if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
      m.pushString(bytes);
      break;
    }
    case Op::PushVariable: pushVariable(); break;
    case Op::PushElement: pushElement(); break;
    case Op::Pop:
      if (stackHas(1)) m.pop();
      break;
    case Op::FloatToInt:
      if (stackHas(1)) {
        Value& v = st()[top() - 1];
        if (v.type == ValueType::Float)
          v = Value{v.id, ValueType::Int, v.scope, static_cast<uint32_t>(truncateToInt(v.asFloat()))};
      }
      break;
    case Op::IntToFloat:
      if (stackHas(1)) {
        Value& v = st()[top() - 1];
        if (v.type == ValueType::Int)
          v = Value{v.id, ValueType::Float, v.scope, floatBits(static_cast<float>(v.asInt()))};
      }
      break;
    case Op::Jump: jumpBy(static_cast<int32_t>(u32())); break;
    case Op::JumpIfTrue:
    case Op::JumpIfFalse: {
      int32_t distance = static_cast<int32_t>(u32());
      if (!stackHas(1)) break;
      bool value = truth(st()[top() - 1]);
      m.pop();
      if (value == (op == Op::JumpIfTrue)) jumpBy(distance);
      break;
    }
    case Op::JumpTable: jumpTable(); break;
    case Op::Switch: switchStore(); break;
    case Op::CaseEq: case Op::CaseGt: case Op::CaseLt: case Op::CaseLe: case Op::CaseGe: caseCompare(op); break;
    case Op::Call: case Op::CallPop: return call(op == Op::Call);
    case Op::Return:
      setPosition();
      return m.returnFromFrame();
    case Op::Locals: reserveLocals(); break;
    case Op::Params: checkParameters(); break;
    case Op::Builtin:
    case Op::BuiltinPop: {
      uint32_t key = u32();
      int16_t argc = s16();
      setPosition();
      return m.dispatch(key, argc < 0 ? 0 : argc, op == Op::Builtin);
    }
    case Op::SkipA: case Op::SkipB: case Op::SkipC: case Op::SkipAll: return skipTarget(op);
    case Op::SkipClear: f->skipA = f->skipB = f->skipC = 0; break;
    case Op::BreakAt: {
      bool ok;
      uint32_t target = targetBy(static_cast<int32_t>(u32()), &ok);
      if (ok) f->breakTarget = obj->base + target;
      break;
    }
    case Op::Break: return doBreak();
    case Op::ReturnAt: {
      bool ok;
      uint32_t target = targetBy(static_cast<int32_t>(u32()), &ok);
      if (ok) f->returnTarget = obj->base + target, f->clearWait();
      break;
    }
    case Op::Line: line(); break;
    case Op::Text: text(); break;
    case Op::Show: return show();
    case Op::TextControl: textControl(); break;
    case Op::Nop: case Op::Nop2: case Op::Nop3: break;
    default: break;  // the assignments, handled above
  }
  setPosition();
}

void Interpreter::unaryOperator(Op op) {
  Value& v = st()[top() - 1];
  if (op == Op::NegFloat) {
    v.word ^= 0x80000000u;
    return;
  }
  int32_t x = v.type == ValueType::Float ? truncateToInt(v.asFloat()) : v.asInt();
  release(v);
  int32_t r = op == Op::LogicalNot ? (x == 0 ? 1 : 0) : op == Op::NotInt ? ~x : wrapSub(0, x);
  v = Value{v.id, ValueType::Int, Scope::Local, static_cast<uint32_t>(r)};
}

void Interpreter::text() {
  int16_t n = s16();
  std::string_view bytes(reinterpret_cast<const char*>(&obj->code[at]), static_cast<size_t>(n));
  at += static_cast<uint32_t>(n);
  bytes = bytes.substr(0, bytes.find('\0'));  // the compiler stores the text with its zero
  m.text_.append(bytes);
}

void Interpreter::show() {
  setPosition();
  m.showText();  // runs again when the layout could not take all of the text
}

void Interpreter::binaryInt(Op op) {
  Value* s = st();
  Value& l = s[top() - 2];
  Value r = s[top() - 1];
  int32_t a = l.type == ValueType::Float ? truncateToInt(l.asFloat()) : l.asInt();
  int32_t b = r.type == ValueType::Float ? truncateToInt(r.asFloat()) : r.asInt();
  int32_t x = intOperator(op, a, b);
  release(l);
  release(r);
  l = Value{l.id, ValueType::Int, Scope::Local, static_cast<uint32_t>(x)};
  --top();
}

void Interpreter::binaryFloat(Op op) {
  Value* s = st();
  Value& l = s[top() - 2];
  Value r = s[top() - 1];
  bool isFloat;
  uint32_t word = floatOperator(op, asDouble(l), asDouble(r), &isFloat);
  release(l);
  release(r);
  l = Value{l.id, isFloat ? ValueType::Float : ValueType::Int, Scope::Local, word};
  --top();
}

void Interpreter::binaryString(Op op, Value* left) {
  Value l = left[0];
  Value r = left[1];
  auto textOf = [&](const Value& v) { return v.type == ValueType::String ? m.heap().text(v.word) : std::string_view(); };
  Value result = Value::ofInt(0);
  bool arraysEqual = op == Op::EqIntArray || op == Op::EqFloatArray || op == Op::EqStringArray;
  bool arraysDiffer = op == Op::NeIntArray || op == Op::NeFloatArray || op == Op::NeStringArray;
  if (op == Op::AddString) {
    result.type = ValueType::String;
    result.word = m.heap().newString(textOf(l), textOf(r));
  } else if (arraysEqual || arraysDiffer) {
    bool same = l.type == r.type && l.word == r.word;
    result.word = arraysEqual == same ? 1 : 0;
  } else {
    int c = sjis::compareFolded(textOf(l), textOf(r));
    bool x = false;
    switch (op) {
      case Op::LeString: x = c <= 0; break;
      case Op::LtString: x = c < 0; break;
      case Op::GeString: x = c >= 0; break;
      case Op::GtString: x = c > 0; break;
      case Op::EqString: x = c == 0; break;
      case Op::NeString: x = c != 0; break;
      default: break;
    }
    result.word = x ? 1 : 0;
  }
  result.id = l.id;
  release(l);
  release(r);
  left[0] = result;
}

void Interpreter::assignVariable(const OpcodeInfo& info) {
  bool popping = info.popping;
  Op keep = keepForm(static_cast<Op>(info.code), popping);
  VarRef ref = varref();
  setPosition();
  if (!stackHas(1)) return;
  if (static_cast<int>(ref.scope) > 3) return fault(sjis::fromUtf8("Bytecode : 変数のスコープが不正です"));
  uint16_t hint = rd16(ref.slotWord);
  Value rhs = st()[top() - 1];
  // Plain assignments convert the right-hand value to the instruction's scalar type.
  if (keep == Op::SetInt && rhs.type == ValueType::Float)
    rhs = Value{rhs.id, ValueType::Int, rhs.scope, static_cast<uint32_t>(truncateToInt(rhs.asFloat()))};
  if (keep == Op::SetFloat && rhs.type == ValueType::Int)
    rhs = Value{rhs.id, ValueType::Float, rhs.scope, floatBits(static_cast<float>(rhs.asInt()))};
  ValueType createType = rhs.type;
  Value* var = m.findOrCreateVariable(ref.scope, ref.id, &hint, ref.slot(), createType);
  if (ref.scope != Scope::Local && hint != rd16(ref.slotWord)) patchCode(ref.slotWord, &hint, 2);
  if (!var) return fault(sjis::fromUtf8("Bytecode : ローカル変数がスタックの外です"));

  Value result = rhs;
  Op operator_ = Op::Nop;
  if (keep == Op::AddSetString) {
    std::string_view left = var->type == ValueType::String ? m.heap().text(var->word) : std::string_view();
    std::string_view right = rhs.type == ValueType::String ? m.heap().text(rhs.word) : std::string_view();
    Value fresh{0, ValueType::String, Scope::Local, m.heap().newString(left, right)};
    assignInto(m.heap(), *var, fresh);
    m.heap().retain(fresh);
    result = Value{rhs.id, ValueType::String, Scope::Local, fresh.word};
  } else if (!compoundOperator(keep, &operator_)) {
    m.heap().retain(rhs);
    assignInto(m.heap(), *var, rhs);
  } else if (info.valueType == kTypeInt) {
    int32_t a = var->type == ValueType::Int     ? var->asInt()
                : var->type == ValueType::Float ? truncateToInt(var->asFloat())
                                                : 0;
    // The right-hand word is taken as an int whatever its type; only plain assignment converts.
    Value x{0, ValueType::Int, Scope::Local, static_cast<uint32_t>(intOperator(operator_, a, rhs.asInt()))};
    assignInto(m.heap(), *var, x);
    result = Value{rhs.id, ValueType::Int, Scope::Local, x.word};
  } else {
    double a = var->type == ValueType::Float || var->type == ValueType::Int ? asDouble(*var) : 0.0;
    Value v{0, ValueType::Float, Scope::Local, floatArithmetic(operator_, a, asDouble(rhs))};
    assignInto(m.heap(), *var, v);
    result = Value{rhs.id, ValueType::Float, Scope::Local, v.word};
  }
  Value& slot = st()[top() - 1];
  if (result.word != slot.word || result.type != slot.type) {
    release(slot);
    slot = result;
  }
  if (popping) m.pop();
}

Value* Interpreter::arrayVariable(const VarRef& ref) {
  uint16_t hint = rd16(ref.slotWord);
  ValueType arrayType = static_cast<ValueType>(static_cast<int>(ref.type) + 3);
  if (!isArrayType(arrayType)) return typeError(), nullptr;
  Value* var = m.findVariable(ref.scope, ref.id, &hint, ref.slot());
  if (!var) {
    m.scriptError(message("Array : イニシャライズされていない配列を参照しました"));
    var = m.findOrCreateVariable(ref.scope, ref.id, &hint, ref.slot(), arrayType);
    if (!var) return nullptr;
    if (!isArrayType(var->type)) assignInto(m.heap(), *var, m.heap().defaultValue(arrayType));
  }
  if (ref.scope != Scope::Local && hint != rd16(ref.slotWord)) patchCode(ref.slotWord, &hint, 2);
  if (!isArrayType(var->type) || !m.heap().array(var->word)) return typeError(), nullptr;
  return var;
}

uint32_t* Interpreter::element(const VarRef& ref, Value* var, const int32_t* idx) {
  ArrayObject* a = m.heap().array(var->word);
  auto wrap = [](int32_t i, int32_t d) { int32_t r = i % d; return r < 0 ? r + d : r; };
  int32_t d1 = a->dims[0], d2 = a->dims[1], d3 = a->dims[2];
  if (d1 <= 0 || d2 <= 0 || d3 <= 0) {
    m.scriptError(message("配列が初期化されていません。"));
    return nullptr;
  }
  int64_t index;
  switch (ref.flags.indexCount) {
    case 1: index = wrap(idx[0], d3); break;
    case 2: index = wrap(idx[1], d3) + int64_t{wrap(idx[0], d2)} * d3; break;
    default: index = wrap(idx[2], d3) + (wrap(idx[1], d2) + int64_t{wrap(idx[0], d1)} * d2) * d3; break;
  }
  return &a->elements[static_cast<size_t>(index)];
}

// Pops the k indices of an element reference into idx[0..k-1], first index first.
static bool popIndices(Machine& m, int k, int32_t* idx) {
  for (int i = k - 1; i >= 0; --i) {
    Value v = m.popValue();
    idx[i] = v.type == ValueType::Float ? truncateToInt(v.asFloat()) : v.asInt();
    m.heap().release(v);
  }
  return true;
}

void Interpreter::assignElement(const OpcodeInfo& info) {
  bool popping = info.popping;
  Op keep = keepForm(static_cast<Op>(info.code), popping);
  VarRef ref = varref();
  int indices = ref.flags.indexCount;
  setPosition();
  if (indices < 1 || indices > 3 || static_cast<int>(ref.scope) > 3)
    return fault(sjis::fromUtf8("Bytecode : 配列参照が不正です"));
  if (!stackHas(indices + 1)) return;
  int32_t idx[3];
  popIndices(m, indices, idx);
  Value* var = arrayVariable(ref);
  uint32_t* e = var ? element(ref, var, idx) : nullptr;
  bool stringArray = var && var->type == ValueType::StringArray;
  bool stringOp = info.valueType == kTypeString;
  if (e && stringArray != stringOp) typeError(), e = nullptr;
  Value& rhs = st()[top() - 1];
  if (!e) {
    if (popping) m.pop();
    return;
  }
  Op operator_ = Op::SetInt;
  switch (keep) {
    case Op::ElementSetString: {
      uint32_t old = *e;
      if (rhs.type == ValueType::String && m.heap().isString(rhs.word)) m.heap().retain(rhs.word), *e = rhs.word;
      else *e = m.heap().newString("");
      m.heap().release(old);
      break;
    }
    case Op::ElementAddSetString: {
      uint32_t old = *e;
      *e = m.heap().newString(m.heap().text(old), rhs.type == ValueType::String ? m.heap().text(rhs.word) : "");
      m.heap().release(old);
      break;
    }
    case Op::ElementSetInt:
    case Op::ElementSetFloat:
    case Op::ElementAddSetFloat:  // the script format requires a plain store here
      *e = rhs.word;
      break;
    case Op::ElementMulSetFloat:  // the script format requires the right-hand word read as an int
      *e = floatBits(static_cast<float>(bitsFloat(*e) * static_cast<double>(static_cast<int32_t>(rhs.word))));
      break;
    case Op::ElementDivSetFloat: {
      double a = bitsFloat(*e), b = bitsFloat(rhs.word);
      *e = floatBits(static_cast<float>(b == 0.0 ? a * 10000.0 : a / b));
      break;
    }
    case Op::ElementSubSetFloat:
      *e = floatBits(static_cast<float>(static_cast<double>(bitsFloat(*e)) - bitsFloat(rhs.word)));
      break;
    default:
      compoundOperator(keep, &operator_);
      *e = static_cast<uint32_t>(intOperator(operator_, static_cast<int32_t>(*e), static_cast<int32_t>(rhs.word)));
      // The script format requires the product, alone of the results, to replace the right-hand value.
      if (keep == Op::ElementMulSetInt) {
        release(rhs);
        rhs = Value{rhs.id, ValueType::Int, Scope::Local, *e};
      }
      break;
  }
  if (popping) m.pop();
}

void Interpreter::pushVariable() {
  VarRef ref = varref();
  setPosition();
  if (static_cast<int>(ref.scope) > 3 || static_cast<int>(ref.type) > 5)
    return fault(sjis::fromUtf8("Bytecode : 変数参照が不正です"));
  uint16_t hint = rd16(ref.slotWord);
  Value* var = m.findOrCreateVariable(ref.scope, ref.id, &hint, ref.slot(), ref.type);
  if (ref.scope != Scope::Local && hint != rd16(ref.slotWord)) patchCode(ref.slotWord, &hint, 2);
  if (!var) return fault(sjis::fromUtf8("Bytecode : ローカル変数がスタックの外です"));
  Value out{var->id, ref.type, Scope::Local, 0};
  bool accepted = var->type == ref.type || (ref.type == ValueType::Float && var->type == ValueType::Int);
  if (!accepted) {
    typeError();
    if (var->ownsObject() || out.ownsObject()) {
      // The word of another type is not a handle of this one: push the type's default instead.
      Value d = m.heap().defaultValue(ref.type);
      d.id = var->id;
      pushValue(d);
      return;
    }
  }
  if (ref.type == ValueType::Int) {
    int32_t& x = *reinterpret_cast<int32_t*>(&var->word);
    if (var->type != ValueType::Int) {
      out.word = var->word;
    } else {
      out.word = static_cast<uint32_t>(unaryInt(takeStepped(x, ref.flags.step), ref.flags.unary));
    }
  } else if (ref.type == ValueType::Float && var->type == ValueType::Int) {
    // An int variable read as a float: the value is converted, the variable stays an int.
    int32_t& x = *reinterpret_cast<int32_t*>(&var->word);
    out.word = floatBits(unaryFloat(static_cast<float>(takeStepped(x, ref.flags.step)), ref.flags.unary));
  } else if (ref.type == ValueType::Float) {
    float x = var->asFloat();
    float v = takeStepped(x, ref.flags.step);
    var->word = floatBits(x);
    out.word = floatBits(unaryFloat(v, ref.flags.unary));
  } else {
    m.heap().retain(var->word);
    out.word = var->word;
  }
  pushValue(out);
}

void Interpreter::pushElement() {
  VarRef ref = varref();
  setPosition();
  int indices = ref.flags.indexCount;
  if (indices < 1 || indices > 3 || static_cast<int>(ref.scope) > 3)
    return fault(sjis::fromUtf8("Bytecode : 配列参照が不正です"));
  if (!stackHas(indices)) return;
  int32_t idx[3];
  popIndices(m, indices, idx);
  Value* var = arrayVariable(ref);
  uint32_t* e = var ? element(ref, var, idx) : nullptr;
  ValueType elementType = var ? static_cast<ValueType>(static_cast<int>(var->type) - 3) : ref.type;
  if (!e) {
    pushValue(m.heap().defaultValue(ref.type));
    return;
  }
  Value out{ref.id, elementType, Scope::Local, 0};
  if (elementType == ValueType::String) {
    m.heap().retain(*e);
    out.word = *e;
  } else if (elementType == ValueType::Int) {
    int32_t x = static_cast<int32_t>(*e);
    int32_t v = takeStepped(x, ref.flags.step);
    *e = static_cast<uint32_t>(x);
    out.word = static_cast<uint32_t>(unaryInt(v, ref.flags.unary));
  } else {
    float x = bitsFloat(*e);
    float v = takeStepped(x, ref.flags.step);
    *e = floatBits(x);
    out.word = floatBits(unaryFloat(v, ref.flags.unary));
  }
  pushValue(out);
}

void Interpreter::call(bool keep) {
  uint32_t hash = u32();
  uint8_t* cacheWord = &obj->code[at];
  uint32_t cache = u32();
  int16_t argc = s16();
  setPosition();
  if (argc < 0 || !stackHas(argc)) return;
  if (cache == 0 || !m.objects().objectOfAddress(cache)) {
    cache = m.findFunction(hash);
    patchCode(cacheWord, &cache, 4);
  }
  m.enterFunction(cache, argc, !keep);
}

void Interpreter::reserveLocals() {
  int16_t n = s16();
  const uint8_t* types = &obj->code[at];
  at += static_cast<uint32_t>(n);
  for (int i = 0; i < n; ++i) pushValue(m.heap().defaultValue(static_cast<ValueType>(types[i] <= 5 ? types[i] : 0)));
}

void Interpreter::checkParameters() {
  int16_t n = s16();
  const uint8_t* types = &obj->code[at];
  at += static_cast<uint32_t>(n);
  int32_t argcIndex = f->base - 1;
  int32_t argc = argcIndex >= 1 && argcIndex < top() ? st()[argcIndex].asInt() : 0;
  auto typeAt = [&](int i) { return static_cast<ValueType>(types[i] <= 5 ? types[i] : 0); };
  if (argc < n) {
    m.scriptError(message("関数のパラメータが不足しています。"));
    for (int i = n - 1; i >= 0; --i) pushValue(m.heap().defaultValue(typeAt(i)));
    pushValue(Value::ofInt(n));
    f = &m.frame();
    f->base = f->top;
    return;
  }
  for (int i = 1; i <= n; ++i) {
    int32_t index = f->base - 1 - i;
    if (index < 1) break;
    if (static_cast<int32_t>(st()[index].type) != types[i - 1])
      m.scriptError(message("関数のパラメータが(%d個中、%d番目)間違っています。", n, i));
  }
}

void Interpreter::jumpTable() {
  int16_t n = s16();
  int32_t i = 0;
  if (stackHas(1)) {
    Value v = m.popValue();
    i = v.asInt();
    release(v);
  }
  if (i < 0 || i >= n) i = n - 1;
  uint32_t entryEnd = at + 4 * static_cast<uint32_t>(i) + 4;
  int32_t distance = static_cast<int32_t>(rd32(&obj->code[entryEnd - 4]));
  at = entryEnd;
  jumpBy(distance);
}

void Interpreter::switchStore() {
  int32_t distance = static_cast<int32_t>(u32());
  if (!stackHas(1)) return;
  Value v = m.popValue();
  Value* sv = t->variables.findOrCreate(m.heap(), Machine::kSwitchValueId, Scope::Thread, v.type);
  assignInto(m.heap(), *sv, v);
  jumpBy(distance);
}

void Interpreter::caseCompare(Op op) {
  int32_t distance = static_cast<int32_t>(u32());
  if (!stackHas(1)) return;
  const Value& x = st()[top() - 1];
  Value* sv = t->variables.findOrCreate(m.heap(), Machine::kSwitchValueId, Scope::Thread, x.type);
  int c;
  if (x.type == ValueType::String) {
    c = sjis::compareFolded(m.heap().text(x.word), sv->type == ValueType::String ? m.heap().text(sv->word) : "");
  } else if (x.type == ValueType::Float) {
    double a = x.asFloat(), b = asDouble(*sv);
    c = a < b ? -1 : a > b ? 1 : 0;
  } else {
    int32_t a = x.asInt(), b = sv->type == ValueType::Float ? truncateToInt(sv->asFloat()) : sv->asInt();
    c = a < b ? -1 : a > b ? 1 : 0;
  }
  bool holds = op == Op::CaseEq   ? c == 0
               : op == Op::CaseGt ? c > 0
               : op == Op::CaseLt ? c < 0
               : op == Op::CaseLe ? c <= 0
                                  : c >= 0;
  if (!holds) jumpBy(distance);
}

void Interpreter::skipTarget(Op op) {
  bool ok;
  uint32_t target = targetBy(static_cast<int32_t>(u32()), &ok);
  setPosition();
  if (!ok) return;
  uint32_t address = obj->base + target;
  auto take = [&](uint32_t& slot, int32_t& flag) {
    if (!flag) return false;
    f->position = slot;
    slot = 0;
    f->clearWait();
    flag = 0;
    return true;
  };
  switch (op) {
    case Op::SkipA: f->skipA = address; take(f->skipA, t->clickA); break;
    case Op::SkipB: f->skipB = address; take(f->skipB, t->clickB); break;
    case Op::SkipC: f->skipC = address; take(f->skipC, t->clickC); break;
    case Op::SkipAll:
      f->skipA = f->skipB = f->skipC = address;
      take(f->skipA, t->clickA);
      take(f->skipC, t->clickC);
      take(f->skipB, t->clickB);
      break;
    default: break;
  }
}

void Interpreter::doBreak() {
  setPosition();
  for (int d = t->depth; d >= 0; --d) {
    Frame& fr = t->frames[d];
    if (fr.breakTarget > fr.position) {
      fr.position = fr.breakTarget;
      fr.breakTarget = 0;
      fr.clearWait();
      return;
    }
  }
}

void Interpreter::line() {
  f->line = u16();
  if (t->id == 0) {
    if (obj->readMarks) m.readMarkFlag_ = obj->readMarks->mark(static_cast<uint32_t>(f->line)) ? 1 : 0;
    else if (t->depth == 0) m.readMarkFlag_ = 0;
    if (!m.forcedReadName_.empty() && obj->name.find(m.forcedReadName_) != std::string::npos) m.readMarkFlag_ = 1;
  }
  if (m.debugger_) {
    setPosition();
    m.debugger_->atLine({t->id, t->depth, obj->name, f->line});
  }
}

void Interpreter::textControl() {
  int16_t n = s16();
  std::string name(reinterpret_cast<const char*>(&obj->code[at]), static_cast<size_t>(n));
  at += static_cast<uint32_t>(n);
  while (!name.empty() && name.back() == '\0') name.pop_back();
  char letter = name.empty() ? '\0' : name[0];
  int ints = 0;
  bool withString = false;
  switch (letter) {
    case 'c': case 'l': case 'o': ints = 2; break;
    case 's': case 't': ints = 1; break;
    case 'x': withString = true; break;
    case 'f': ints = 4, withString = true; break;
    case 'g': ints = 6; break;
    case 'd': {
      if (!stackHas(1)) return;
      Value v = st()[top() - 1];
      std::string piece = v.type == ValueType::Float ? format("%f", v.asFloat())
                          : v.type == ValueType::String ? std::string(m.heap().text(v.word))
                                                        : decimalText(v.asInt());
      m.pop();
      m.text_.append(piece);
      return;
    }
  }
  int count = ints + (withString ? 1 : 0);
  std::string control(1, letter == 'n' && m.text_.insideQuotation() ? 'N' : letter);
  if (count > 0) {
    if (!stackHas(count)) return;
    // Fields are read in place, the first on top, as built-in arguments are.
    for (int i = 0; i < ints; ++i) control += format("0x%08x", st()[top() - 1 - i].word);
    if (withString) {
      const Value& s = st()[top() - count];
      if (s.type == ValueType::String) control += m.heap().text(s.word);
    }
    m.dropTo(top() - count);
  } else if (name.size() > 1) {
    control = name;
  }
  m.text_.control(control);
}

// --- frames

void Machine::returnFromFrame() {
  Thread& t = *current_;
  Frame& callee = t.frame();
  if (callee.returnTarget) {
    callee.position = callee.returnTarget;
    callee.returnTarget = 0;
    return;
  }
  if (t.depth == 0) {
    // Parked on the return instruction, so that it runs again when the thread resumes.
    constexpr uint32_t length = fixedLength(Op::Return);
    if (callee.position >= length) callee.position -= length;
    switch (t.state) {
      case ThreadState::Running: t.state = ThreadState::AskedToEnd; break;
      case ThreadState::RunningReturnTargets: t.state = ThreadState::ReturnTargetsDone; break;
      case ThreadState::RunningEndFunction: t.state = ThreadState::ToBeFreed; break;
      default: break;
    }
    stop_ = kYield;
    return;
  }
  returnToCaller(callee.top);
}

void Machine::runSlice() {
  stop_ = kContinue;
  Thread* thread = current_;
  if (!thread) return;
  Interpreter(*this).run();
  // A thread whose end function has returned goes at once; when that is the main thread, the
  // script has ended even if other threads are still unwinding.
  if (current_ == thread && thread->state == ThreadState::ToBeFreed) {
    bool main = thread->id == 0;
    freeThread(thread);
    if (main) stop_ = kScriptEnded;
  }
}

}  // namespace sorven::vm
