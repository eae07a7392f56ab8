// The bytecode interpreter. `step` executes one instruction with every check; the loop in `run`
// handles the hot integer instructions inline and hands everything else (and every unusual
// case) to `step` before it has changed anything.

#include <cmath>
#include <cstring>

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

inline int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// A load's step: pre forms change the stored value before it is taken, post forms after.
inline int32_t takeStepped(int32_t& stored, int step) {
  if (step == 1) stored = wrapAdd(stored, 1);
  if (step == 2) stored = wrapSub(stored, 1);
  int32_t taken = stored;
  if (step == 3) stored = wrapAdd(stored, 1);
  if (step == 4) stored = wrapSub(stored, 1);
  return taken;
}
inline float takeStepped(float& stored, int step) {
  if (step == 1) stored += 1.0f;
  if (step == 2) stored -= 1.0f;
  float taken = stored;
  if (step == 3) stored += 1.0f;
  if (step == 4) stored -= 1.0f;
  return taken;
}
// A load's unary operator, applied to the pushed value only: negate, logical not, bitwise not.
inline int32_t unaryInt(int32_t v, int unary) {
  if (unary == 1) return wrapSub(0, v);
  if (unary == 2) return v == 0 ? 1 : 0;
  if (unary == 3) return ~v;
  return v;
}
inline float unaryFloat(float v, int unary) { return unary == 1 ? -v : v; }
// Division never fails: a zero divisor gives left x 10000; INT_MIN / -1 wraps.
inline int32_t safeDiv(int32_t a, int32_t b) {
  if (b == 0) return wrapMul(a, 10000);
  return static_cast<int32_t>(static_cast<int64_t>(a) / b);
}
inline int32_t safeRem(int32_t a, int32_t b) { return b == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(a) % b); }
inline int32_t shiftLeft(int32_t a, int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << (n & 31)); }
inline int32_t shiftRight(int32_t a, int32_t n) { return a >> (n & 31); }

// Float to int, truncating toward zero; values out of range give INT_MIN as the x87 does.
inline int32_t truncate(float f) {
  if (!(std::fabs(f) < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

inline double asDouble(const Value& v) {
  return v.type == ValueType::Float ? static_cast<double>(v.asFloat()) : static_cast<double>(v.asInt());
}

// Integer operation of the compound assignments, by their offset from the plain assignment.
int32_t compoundInt(int sub, int32_t a, int32_t b) {
  switch (sub) {
    case 0x08: return wrapMul(a, b);
    case 0x10: return safeDiv(a, b);
    case 0x18: return safeRem(a, b);
    case 0x20: return wrapAdd(a, b);
    case 0x28: return wrapSub(a, b);
    case 0x30: return shiftLeft(a, b);
    case 0x38: return shiftRight(a, b);
    case 0x40: return a & b;
    case 0x48: return a ^ b;
    case 0x50: return a | b;
  }
  return b;
}

bool isIntCompound(int sub) {
  switch (sub) {
    case 0x08: case 0x10: case 0x18: case 0x20: case 0x28: case 0x30: case 0x38: case 0x40: case 0x48: case 0x50:
      return true;
  }
  return false;
}

bool isVariableAssign(int sub) {
  return sub <= 5 || sub == 0x09 || sub == 0x11 || sub == 0x21 || sub == 0x22 || sub == 0x29 || isIntCompound(sub);
}
bool isElementAssign(int sub) {
  return sub <= 2 || sub == 0x09 || sub == 0x11 || sub == 0x21 || sub == 0x22 || sub == 0x29 || isIntCompound(sub);
}

struct VarRef {
  int step, unary;
  Scope scope;
  ValueType type;
  int indices;
  uint32_t id;
  uint8_t* slotWord;  // in the loaded code
  int16_t slot() const { return static_cast<int16_t>(rd16(slotWord)); }
};

}  // namespace

class Interpreter {
 public:
  explicit Interpreter(Machine& machine) : m(machine) {}
  void run();

 private:
  bool step();  // false when the slice must stop
  void hotLoop(ScriptObject* o);
  void fault(const std::string& text);
  bool need(uint32_t bytes) { return at + bytes <= obj->code.size(); }
  uint16_t u16() { uint16_t v = rd16(&obj->code[at]); at += 2; return v; }
  int16_t s16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() { uint32_t v = rd32(&obj->code[at]); at += 4; return v; }
  VarRef varref();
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

  void binaryInt(uint16_t op);
  void binaryFloat(uint16_t op);
  void binaryString(uint16_t op);
  void assignVariable(uint16_t op);
  void assignElement(uint16_t op);
  void pushVariable();
  void pushElement();
  Value* arrayVariable(const VarRef& ref);
  uint32_t* element(const VarRef& ref, Value* array, const int32_t* idx);
  void call(bool keep);
  void checkParameters();
  void reserveLocals();
  void jumpTable();
  void switchStore();
  void caseCompare(uint16_t op);
  void skipTarget(uint16_t op);
  void doBreak();
  void line();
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

VarRef Interpreter::varref() {
  VarRef r;
  uint16_t flags = u16();
  r.step = flags & 7;
  r.unary = (flags >> 3) & 3;
  r.scope = static_cast<Scope>((flags >> 5) & 7);
  r.type = static_cast<ValueType>((flags >> 8) & 7);
  r.indices = flags >> 11;
  r.id = u32();
  r.slotWord = &obj->code[at];
  at += 2;
  return r;
}

void Interpreter::run() {
  while (m.stop_ == kContinue) {
    t = m.current();
    if (!t) return;
    f = &t->frame();
    // Hot loop: locals only, written back before anything else looks at the frame.
    ScriptObject* o = m.objects().objectOfAddress(f->position);
    if (o && f->position != 0) hotLoop(o);
    if (!step()) return;
  }
}

// Runs the hot instructions with the machine state in registers and writes the stack top and code
// position back at the first instruction it does not handle, which `step` then runs with every
// check. A handler either completes its instructions exactly as `step` would or leaves before it
// has changed anything. Kept out of line so that its registers are not shared with the slow path.
//
// Cheap checks instead of per-operand ones: the code position is checked once per instruction
// against the last offset at which the longest hot instruction and the next opcode still fit, and
// a jump target once against the same bound (a target beyond it, or outside the object, goes to
// `step`, which takes it or reports it).
//
// Common sequences run as one: a pushed int constant or int variable that an int operator or an
// assignment consumes at once is never stored (nor are both operands when a variable push and
// another push feed an operator), and an int operator's result goes straight into a following
// conditional jump or assignment. What is left above the stack top differs; nothing reads it.
__attribute__((noinline)) void Interpreter::hotLoop(ScriptObject* o) {
  constexpr uint32_t kLongest = 12;  // opcode and varref, and the next opcode
  const uint32_t size = static_cast<uint32_t>(o->code.size());
  if (size < kLongest) return;
  uint8_t* const code = o->code.data();
  const uint8_t* const last = code + (size - kLongest);
  uint8_t* ip = code + (f->position - o->base);
  Value* const first = t->stack.data() + 1;  // entry 0 stays below everything
  Value* sp = t->stack.data() + f->top;      // the next free entry
  Value* const room = t->stack.data() + t->stack.size() - 9;  // a push below it needs no growth
  Value* const frameBase = t->stack.data() + f->base;
  // A line goes to `step` only for the debugger link or a forced-read name.
  const bool linesInline = !m.debugger_ && (t->id != 0 || m.forcedReadName_.empty());
  const bool marksRead = t->id == 0;  // read marks follow the main thread only
  // With an instruction budget (fuzzing) every jump goes to `step`, which counts it.
  const bool jumpsInline = m.instructionBudget_ < 0;
  // Globals are only created in the slow path, so the table neither grows nor moves here.
  Value* const globals = m.globals().records().data();
  const uint32_t globalCount = static_cast<uint32_t>(m.globals().size());
  constexpr uint16_t kLocalInt = static_cast<uint16_t>(Scope::Local) << 5;
  constexpr uint16_t kGlobalInt = static_cast<uint16_t>(Scope::Global) << 5;
  auto depth = [&]() __attribute__((always_inline)) { return sp - first; };  // entries above entry 0
  auto bytesLeft = [&]() __attribute__((always_inline)) { return (last - ip) + kLongest; };

  // The plain int variable of the varref at `operand`, or null when `step` must handle it.
  // Local slots must lie below `stackEnd`: the top, or the right-hand value of an assignment.
  auto intVariable = [&](const uint8_t* operand, const Value* stackEnd) __attribute__((always_inline)) -> Value* {
    uint16_t flags = rd16(operand);
    int16_t slot = static_cast<int16_t>(rd16(operand + 6));
    Value* v;
    if (flags == kLocalInt) {
      v = frameBase + slot;
      if (static_cast<uintptr_t>(v - first) >= static_cast<uintptr_t>(stackEnd - first)) return nullptr;
    } else if (flags == kGlobalInt) {
      uint16_t index = static_cast<uint16_t>(slot);
      if (index >= globalCount || globals[index].id != rd32(operand + 2)) return nullptr;
      v = &globals[index];
    } else {
      return nullptr;
    }
    return v->type == ValueType::Int ? v : nullptr;
  };
  auto bothInts = [&]() __attribute__((always_inline)) {
    return (static_cast<uint32_t>(sp[-2].type) | static_cast<uint32_t>(sp[-1].type)) == 0;
  };

  // Int operators of the hot loop: opcode, name, result of a (left) and b (right).
#define SORVEN_INT_OPERATORS(X)        \
  X(0x118, Add, wrapAdd(a, b))         \
  X(0x120, Sub, wrapSub(a, b))         \
  X(0x100, Mul, wrapMul(a, b))         \
  X(0x138, Le, a <= b ? 1 : 0)         \
  X(0x140, Lt, a < b ? 1 : 0)          \
  X(0x148, Ge, a >= b ? -1 : 0)        \
  X(0x150, Gt, a > b ? 1 : 0)          \
  X(0x158, Eq, a == b ? 1 : 0)         \
  X(0x160, Ne, a != b ? 1 : 0)

  // Threaded dispatch over tables of the whole opcode range: every handler ends with its own
  // jump to the next one. The pair tables choose by the opcode that follows a push.
  static void* plainTable[0x851];
  static void* budgetTable[0x851];
  static void* afterConstant[0x851];
  static void* afterVariable[0x851];
  static void* afterTwoPushes[0x851];
  static bool tablesReady = false;
  if (!tablesReady) {
    for (void*& entry : plainTable) entry = &&slow;
    for (void*& entry : afterConstant) entry = &&pushIntAlone;
    for (void*& entry : afterVariable) entry = &&pushVarAlone;
    for (void*& entry : afterTwoPushes) entry = &&pushVarAlone;
#define SORVEN_TABLE_ENTRIES(code_, name_, expr_) \
  plainTable[code_] = &&op##name_;                \
  afterConstant[code_] = &&constant##name_;       \
  afterVariable[code_] = &&variable##name_;       \
  afterTwoPushes[code_] = &&twoPushes##name_;
    SORVEN_INT_OPERATORS(SORVEN_TABLE_ENTRIES)
#undef SORVEN_TABLE_ENTRIES
    plainTable[0x800] = &&pushInt;
    plainTable[0x802] = &&pushVar;
    plainTable[0x210] = &&assign;
    plainTable[0x230] = &&addAssign;
    plainTable[0x83A] = &&lineOp;
    plainTable[0x82F] = &&pop;
    afterConstant[0x210] = &&constantAssign;
    afterConstant[0x230] = &&constantAddAssign;
    afterVariable[0x210] = &&variableAssign;
    afterVariable[0x230] = &&variableAddAssign;
    std::memcpy(budgetTable, plainTable, sizeof plainTable);
    plainTable[0x82C] = &&jump;
    plainTable[0x82D] = &&jumpIfTrue;
    plainTable[0x82E] = &&jumpIfFalse;
    tablesReady = true;
  }
  void* const* const table = jumpsInline ? plainTable : budgetTable;
  uint16_t op;
  const Value* variable = nullptr;  // the variable of a push that is paired with what follows
  int32_t second = 0;               // the int of a second push that follows it
  uint32_t secondEnd = 0;           // the offset from the first push to the operator after both
  // The operand of such a push of a constant, read again where it is used so that it needs no
  // register across the dispatch.
  auto constant = [&]() __attribute__((always_inline)) { return static_cast<int32_t>(rd32(ip + 2)); };
#define SORVEN_DISPATCH()      \
  do {                         \
    op = rd16(ip);             \
    if (op > 0x850) goto slow; \
    goto *table[op];           \
  } while (0)
#define SORVEN_NEXT()           \
  do {                          \
    if (ip > last) goto slow;   \
    SORVEN_DISPATCH();          \
  } while (0)
// A jump by the off32 at ip + 2, to a target at or before `last`.
#define SORVEN_JUMP()                                                                         \
  do {                                                                                        \
    int64_t target = (ip - code) + 6 + static_cast<int32_t>(rd32(ip + 2));                    \
    if (static_cast<uint64_t>(target) > static_cast<uint64_t>(last - code)) goto slow;        \
    ip = code + target;                                                                       \
  } while (0)
// Finishes an int operator whose result `x` belongs in `left` (the new top entry), with ip at the
// next instruction: a conditional jump or an int assignment that follows takes the result
// directly; otherwise it is stored.
#define SORVEN_INT_RESULT(left, x, store)                                                     \
  do {                                                                                        \
    if (bytesLeft() >= 10) {                                                                  \
      uint16_t next = rd16(ip);                                                               \
      if ((next == 0x82E || next == 0x82D) && jumpsInline) {                                  \
        if ((x != 0) != (next == 0x82D)) {                                                    \
          sp = left;                                                                          \
          ip += 6;                                                                            \
          SORVEN_NEXT();                                                                      \
        }                                                                                     \
        int64_t target = (ip - code) + 6 + static_cast<int32_t>(rd32(ip + 2));                \
        if (static_cast<uint64_t>(target) <= static_cast<uint64_t>(last - code)) {            \
          sp = left;                                                                          \
          ip = code + target;                                                                 \
          SORVEN_DISPATCH();                                                                  \
        }                                                                                     \
      } else if (next == 0x210 || next == 0x230) {                                            \
        if (Value* v = intVariable(ip + 2, left)) {                                           \
          v->word = static_cast<uint32_t>(next == 0x210 ? x : wrapAdd(v->asInt(), x));       \
          sp = left;                                                                          \
          ip += 10;                                                                           \
          SORVEN_NEXT();                                                                      \
        }                                                                                     \
      }                                                                                       \
    }                                                                                         \
    store;                                                                                    \
    sp = left + 1;                                                                            \
    SORVEN_NEXT();                                                                            \
  } while (0)
// The result replaces the left operand's value, or fills a new entry for the pushed variable.
#define SORVEN_REPLACE(left, x) (left->scope = Scope::Local, left->word = static_cast<uint32_t>(x))
#define SORVEN_FILL(left, x) (*left = Value{variable->id, ValueType::Int, Scope::Local, static_cast<uint32_t>(x)})

  SORVEN_NEXT();

pushInt:
  if (sp >= room) goto slow;
  op = rd16(ip + 6);
  if ((op | 0x20) == 0x230) goto constantAssign;  // assign or add-assign: the commonest pair
  if (op > 0x850) goto pushIntAlone;
  goto *afterConstant[op];
pushIntAlone:
  *sp++ = Value::ofInt(constant());
  ip += 6;
  SORVEN_NEXT();

pushVar:
  if (sp >= room) goto slow;
  variable = intVariable(ip + 2, sp);
  if (!variable) goto slow;
  op = rd16(ip + 10);
  // A second push is tested for directly: the pair of pushes is the most common case.
  if (op == 0x800) goto variableThenConstant;
  if (op == 0x802) goto variableThenVariable;
  if (op > 0x850) goto pushVarAlone;
  goto *afterVariable[op];
pushVarAlone:
  *sp++ = Value{variable->id, ValueType::Int, Scope::Local, variable->word};
  ip += 10;
  SORVEN_NEXT();

  // Each operator with both operands on the stack, and with the right one a constant or a
  // variable that is never pushed (and below, with neither operand pushed).
#define SORVEN_OPERATOR_HANDLERS(code_, name_, expr_)                            \
  op##name_: {                                                                   \
    if (depth() < 2 || !bothInts()) goto slow;                                   \
    Value* left = sp - 2;                                                        \
    int32_t a = left->asInt(), b = sp[-1].asInt();                               \
    int32_t x = expr_;                                                           \
    ip += 2;                                                                     \
    SORVEN_INT_RESULT(left, x, SORVEN_REPLACE(left, x));                         \
  }                                                                              \
  constant##name_: {                                                             \
    if (depth() < 1 || sp[-1].type != ValueType::Int) goto pushIntAlone;         \
    Value* left = sp - 1;                                                        \
    int32_t a = left->asInt(), b = constant();                                   \
    int32_t x = expr_;                                                           \
    ip += 8;                                                                     \
    SORVEN_INT_RESULT(left, x, SORVEN_REPLACE(left, x));                         \
  }                                                                              \
  variable##name_: {                                                             \
    if (depth() < 1 || sp[-1].type != ValueType::Int) goto pushVarAlone;         \
    Value* left = sp - 1;                                                        \
    int32_t a = left->asInt(), b = variable->asInt();                            \
    int32_t x = expr_;                                                           \
    ip += 12;                                                                    \
    SORVEN_INT_RESULT(left, x, SORVEN_REPLACE(left, x));                         \
  }
  SORVEN_INT_OPERATORS(SORVEN_OPERATOR_HANDLERS)
#undef SORVEN_OPERATOR_HANDLERS

  // A pushed variable and a pushed constant or variable that an operator consumes at once: none
  // of the three touches the stack until the result. The second push must fit below `room` as
  // it would alone, and a second local must not be the entry the first push would have filled.
variableThenConstant:
  if (bytesLeft() < 18 || sp + 1 >= room) goto pushVarAlone;
  second = static_cast<int32_t>(rd32(ip + 12));
  secondEnd = 16;
  goto twoPushes;
variableThenVariable: {
  const Value* w = bytesLeft() >= 22 && sp + 1 < room ? intVariable(ip + 12, sp) : nullptr;
  if (!w) goto pushVarAlone;
  second = w->asInt();
  secondEnd = 20;
}
twoPushes:
  op = rd16(ip + secondEnd);
  if (op > 0x850) goto pushVarAlone;
  goto *afterTwoPushes[op];
#define SORVEN_OPERATOR_HANDLERS(code_, name_, expr_)          \
  twoPushes##name_: {                                          \
    Value* left = sp;                                          \
    int32_t a = variable->asInt(), b = second;                 \
    int32_t x = expr_;                                         \
    ip += secondEnd + 2;                                       \
    SORVEN_INT_RESULT(left, x, SORVEN_FILL(left, x));          \
  }
  SORVEN_INT_OPERATORS(SORVEN_OPERATOR_HANDLERS)
#undef SORVEN_OPERATOR_HANDLERS
#undef SORVEN_INT_OPERATORS
#undef SORVEN_FILL
#undef SORVEN_REPLACE

jump:
  SORVEN_JUMP();
  SORVEN_DISPATCH();
jumpIfTrue:
jumpIfFalse: {
  if (depth() < 1 || sp[-1].type != ValueType::Int) goto slow;
  if ((sp[-1].word != 0) == (op == 0x82D)) {
    SORVEN_JUMP();
    --sp;
    SORVEN_DISPATCH();
  }
  --sp;
  ip += 6;
  SORVEN_NEXT();
}

  // Int assign and add-assign to a plain int variable, popping the int right-hand value.
assign:
addAssign: {
  if (depth() < 1 || sp[-1].type != ValueType::Int) goto slow;
  Value* v = intVariable(ip + 2, sp - 1);
  if (!v) goto slow;
  int32_t r = sp[-1].asInt();
  v->word = static_cast<uint32_t>(op == 0x210 ? r : wrapAdd(v->asInt(), r));
  --sp;
  ip += 10;
  SORVEN_NEXT();
}
  // The same with the right-hand value a pushed constant or variable, which is never stored.
constantAssign:
constantAddAssign: {
  Value* v = bytesLeft() >= 16 ? intVariable(ip + 8, sp) : nullptr;
  if (!v) goto pushIntAlone;
  v->word = static_cast<uint32_t>(op == 0x210 ? constant() : wrapAdd(v->asInt(), constant()));
  ip += 16;
  SORVEN_NEXT();
}
variableAssign:
variableAddAssign: {
  Value* v = bytesLeft() >= 20 ? intVariable(ip + 12, sp) : nullptr;
  if (!v) goto pushVarAlone;
  int32_t r = variable->asInt();
  v->word = static_cast<uint32_t>(op == 0x210 ? r : wrapAdd(v->asInt(), r));
  ip += 20;
  SORVEN_NEXT();
}

  // Dropping an int or a float; strings and arrays are released in `step`.
pop:
  if (depth() < 1 || sp[-1].ownsObject()) goto slow;
  --sp;
  ip += 2;
  SORVEN_NEXT();

lineOp:
  if (!linesInline) goto slow;
  f->line = rd16(ip + 2);
  if (marksRead) {
    if (o->readMarks) m.readMarkFlag_ = o->readMarks->mark(static_cast<uint32_t>(f->line)) ? 1 : 0;
    else if (t->depth == 0) m.readMarkFlag_ = 0;
  }
  ip += 4;
  SORVEN_NEXT();
#undef SORVEN_INT_RESULT
#undef SORVEN_JUMP
#undef SORVEN_NEXT
#undef SORVEN_DISPATCH
slow:
  f->top = static_cast<int32_t>(sp - t->stack.data());
  f->position = o->base + static_cast<uint32_t>(ip - code);
}

bool Interpreter::step() {
  faulted = false;
  if (m.instructionBudget_ >= 0 && m.instructionBudget_-- == 0) {
    m.instructionBudget_ = 0;
    m.stop_ = kYield;
    return false;
  }
  t = m.current();
  if (!t) return false;
  f = &t->frame();
  if (f->position == 0) {
    m.returnFromFrame();
    return m.stop_ == kContinue;
  }
  obj = m.objects().objectOfAddress(f->position);
  if (!obj) {
    fault(sjis::fromUtf8("Bytecode : 実行位置がオブジェクトの外です"));
    return m.stop_ == kContinue;
  }
  at = f->position - obj->base;
  auto truncated = [&] {
    fault(sjis::fromUtf8("Bytecode : 命令がオブジェクトの終わりを越えています"));
    return m.stop_ == kContinue;
  };
  if (!need(2)) return truncated();
  uint16_t op = u16();

  // Operand sizes, checked before anything is done.
  uint32_t fixed = 0;
  if ((op >= 0x1B0 && op <= 0x260 && isVariableAssign(op >= 0x210 ? op - 0x210 : op - 0x1B0)) ||
      (op >= 0x270 && op <= 0x320 && isElementAssign(op >= 0x2D0 ? op - 0x2D0 : op - 0x270)))
    fixed = 8;
  else switch (op) {
    case 0x800: case 0x803: case 0x82C: case 0x82D: case 0x82E: case 0x830: case 0x831: case 0x832:
    case 0x833: case 0x838: case 0x839: case 0x83B: case 0x83C: case 0x83D: case 0x843: case 0x845:
    case 0x847: fixed = 4; break;
    case 0x802: case 0x837: fixed = 8; break;
    case 0x80F: case 0x810: fixed = 10; break;
    case 0x834: case 0x835: fixed = 6; break;
    case 0x83A: case 0x801: case 0x829: case 0x836: case 0x840: case 0x842: case 0x850: fixed = 2; break;
  }
  if (!need(fixed)) return truncated();
  switch (op) {
    case 0x801: case 0x829: case 0x836: case 0x840: case 0x842: {
      int16_t n = static_cast<int16_t>(rd16(&obj->code[at]));
      if (n < 0 || !need(2 + static_cast<uint32_t>(n))) return truncated();
      break;
    }
    case 0x850: {
      int16_t n = static_cast<int16_t>(rd16(&obj->code[at]));
      if (n <= 0 || !need(2 + 4 * static_cast<uint32_t>(n))) return truncated();
      break;
    }
  }

  if (op >= 0x100 && op <= 0x1A9) {
    switch (op) {
      case 0x100: case 0x108: case 0x110: case 0x118: case 0x120: case 0x128: case 0x130: case 0x138:
      case 0x140: case 0x148: case 0x150: case 0x158: case 0x160: case 0x168: case 0x170: case 0x178:
      case 0x180: case 0x188:
        if (stackHas(2)) binaryInt(op);
        break;
      case 0x101: case 0x109: case 0x119: case 0x121: case 0x139: case 0x141: case 0x149: case 0x151:
      case 0x159: case 0x161:
        if (stackHas(2)) binaryFloat(op);
        break;
      case 0x11A: case 0x13A: case 0x142: case 0x14A: case 0x152: case 0x15A: case 0x162:
      case 0x15B: case 0x15C: case 0x15D: case 0x163: case 0x164: case 0x165:
        if (stackHas(2)) binaryString(op);
        break;
      case 0x190: case 0x198: case 0x1A0: case 0x1A1: {
        if (!stackHas(1)) break;
        Value& v = st()[top() - 1];
        if (op == 0x1A1) {
          v.word ^= 0x80000000u;
          break;
        }
        int32_t x = v.type == ValueType::Float ? truncate(v.asFloat()) : v.asInt();
        release(v);
        int32_t r = op == 0x190 ? (x == 0 ? 1 : 0) : op == 0x198 ? ~x : wrapSub(0, x);
        v = Value{v.id, ValueType::Int, Scope::Local, static_cast<uint32_t>(r)};
        break;
      }
      case 0x191: case 0x1A8: case 0x1A9: break;
      default: goto undefined;
    }
    setPosition();
    return m.stop_ == kContinue;
  }
  if (op >= 0x1B0 && op <= 0x260) {
    if (!isVariableAssign(op >= 0x210 ? op - 0x210 : op - 0x1B0)) goto undefined;
    assignVariable(op);
    return m.stop_ == kContinue;
  }
  if (op >= 0x270 && op <= 0x320) {
    if (!isElementAssign(op >= 0x2D0 ? op - 0x2D0 : op - 0x270)) goto undefined;
    assignElement(op);
    return m.stop_ == kContinue;
  }

  switch (op) {
    case 0x800: pushValue(Value::ofInt(static_cast<int32_t>(u32()))); break;
    case 0x803: pushValue(Value{0, ValueType::Float, Scope::Local, u32()}); break;
    case 0x801: {
      int16_t n = s16();
      std::string_view bytes(reinterpret_cast<const char*>(&obj->code[at]), static_cast<size_t>(n));
      at += static_cast<uint32_t>(n);
      if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
      m.pushString(bytes);
      break;
    }
    case 0x802: pushVariable(); break;
    case 0x837: pushElement(); break;
    case 0x82F:
      if (stackHas(1)) m.pop();
      break;
    case 0x83E:
      if (stackHas(1)) {
        Value& v = st()[top() - 1];
        if (v.type == ValueType::Float) v = Value{v.id, ValueType::Int, v.scope, static_cast<uint32_t>(truncate(v.asFloat()))};
      }
      break;
    case 0x83F:
      if (stackHas(1)) {
        Value& v = st()[top() - 1];
        if (v.type == ValueType::Int) v = Value{v.id, ValueType::Float, v.scope, floatBits(static_cast<float>(v.asInt()))};
      }
      break;
    case 0x82C: jumpBy(static_cast<int32_t>(u32())); break;
    case 0x82D:
    case 0x82E: {
      int32_t distance = static_cast<int32_t>(u32());
      if (!stackHas(1)) break;
      bool value = truth(st()[top() - 1]);
      m.pop();
      if (value == (op == 0x82D)) jumpBy(distance);
      break;
    }
    case 0x850: jumpTable(); break;
    case 0x830: switchStore(); break;
    case 0x831: case 0x832: case 0x833: case 0x838: case 0x839: caseCompare(op); break;
    case 0x80F: case 0x810: call(op == 0x80F); return m.stop_ == kContinue;
    case 0x82B:
      setPosition();
      m.returnFromFrame();
      return m.stop_ == kContinue;
    case 0x829: reserveLocals(); break;
    case 0x836: checkParameters(); break;
    case 0x834:
    case 0x835: {
      uint32_t key = u32();
      int16_t argc = s16();
      setPosition();
      m.dispatch(key, argc < 0 ? 0 : argc, op == 0x834);
      return m.stop_ == kContinue;
    }
    case 0x83B: case 0x83C: case 0x83D: case 0x843: skipTarget(op); return m.stop_ == kContinue;
    case 0x844: f->skipA = f->skipB = f->skipC = 0; break;
    case 0x845: {
      bool ok;
      uint32_t target = targetBy(static_cast<int32_t>(u32()), &ok);
      if (ok) f->breakTarget = obj->base + target;
      break;
    }
    case 0x846: doBreak(); return m.stop_ == kContinue;
    case 0x847: {
      bool ok;
      uint32_t target = targetBy(static_cast<int32_t>(u32()), &ok);
      if (ok) f->returnTarget = obj->base + target, f->clearWait();
      break;
    }
    case 0x83A: line(); break;
    case 0x840: {
      int16_t n = s16();
      std::string_view bytes(reinterpret_cast<const char*>(&obj->code[at]), static_cast<size_t>(n));
      at += static_cast<uint32_t>(n);
      bytes = bytes.substr(0, bytes.find('\0'));  // the compiler stores the text with its zero
      m.text_.append(bytes);
      break;
    }
    case 0x841:
      setPosition();
      m.showText();
      return m.stop_ == kContinue;
    case 0x842: textControl(); break;
    default:
      goto undefined;
  }
  setPosition();
  return m.stop_ == kContinue;

undefined:
  // Reported, then execution goes on with the next two bytes.
  f->position = obj->base + at;
  m.scriptError(message("コード[%04X]は定義されていません", op));
  return m.stop_ == kContinue;
}

void Interpreter::binaryInt(uint16_t op) {
  Value* s = st();
  Value& l = s[top() - 2];
  Value r = s[top() - 1];
  int32_t a = l.type == ValueType::Float ? truncate(l.asFloat()) : l.asInt();
  int32_t b = r.type == ValueType::Float ? truncate(r.asFloat()) : r.asInt();
  int32_t x = 0;
  switch (op) {
    case 0x100: x = wrapMul(a, b); break;
    case 0x108: x = safeDiv(a, b); break;
    case 0x110: x = safeRem(a, b); break;
    case 0x118: x = wrapAdd(a, b); break;
    case 0x120: x = wrapSub(a, b); break;
    case 0x128: x = shiftRight(a, b); break;
    case 0x130: x = shiftLeft(a, b); break;
    case 0x138: x = a <= b; break;
    case 0x140: x = a < b; break;
    case 0x148: x = a >= b ? -1 : 0; break;
    case 0x150: x = a > b; break;
    case 0x158: x = a == b; break;
    case 0x160: x = a != b; break;
    case 0x168: x = a ^ b; break;
    case 0x170: x = a != 0 && b != 0; break;
    case 0x178: x = a != 0 || b != 0; break;
    case 0x180: x = a & b; break;
    case 0x188: x = a | b; break;
  }
  release(l);
  release(r);
  l = Value{l.id, ValueType::Int, Scope::Local, static_cast<uint32_t>(x)};
  --top();
}

void Interpreter::binaryFloat(uint16_t op) {
  Value* s = st();
  Value& l = s[top() - 2];
  Value r = s[top() - 1];
  double a = asDouble(l), b = asDouble(r);
  Value result{l.id, ValueType::Float, Scope::Local, 0};
  auto setFloat = [&](double d) { result.word = floatBits(static_cast<float>(d)); };
  auto setInt = [&](int32_t i) { result.type = ValueType::Int, result.word = static_cast<uint32_t>(i); };
  switch (op) {
    case 0x101: setFloat(a * b); break;
    case 0x109: setFloat(a / (b == 0.0 ? 0.00001 : b)); break;
    case 0x119: setFloat(a + b); break;
    case 0x121: setFloat(a - b); break;
    case 0x139: setInt(a <= b); break;
    case 0x141: setInt(a < b ? -1 : 0); break;
    case 0x149: setInt(a >= b ? -1 : 0); break;
    case 0x151: setInt(a > b); break;
    case 0x159: setInt(a == b); break;
    case 0x161: setInt(a != b); break;
  }
  release(l);
  release(r);
  l = result;
  --top();
}

void Interpreter::binaryString(uint16_t op) {
  Value* s = st();
  Value l = s[top() - 2];
  Value r = s[top() - 1];
  auto textOf = [&](const Value& v) { return v.type == ValueType::String ? m.heap().text(v.word) : std::string_view(); };
  Value result = Value::ofInt(0);
  if (op == 0x11A) {
    std::string joined(textOf(l));
    joined += textOf(r);
    result.type = ValueType::String;
    result.word = m.heap().newString(joined);
  } else if ((op >= 0x15B && op <= 0x15D) || (op >= 0x163 && op <= 0x165)) {
    bool same = l.type == r.type && l.word == r.word;
    result.word = (op <= 0x15D) == same ? 1 : 0;
  } else {
    int c = sjis::compareFolded(textOf(l), textOf(r));
    bool x = false;
    switch (op) {
      case 0x13A: x = c <= 0; break;
      case 0x142: x = c < 0; break;
      case 0x14A: x = c >= 0; break;
      case 0x152: x = c > 0; break;
      case 0x15A: x = c == 0; break;
      case 0x162: x = c != 0; break;
    }
    result.word = x ? 1 : 0;
  }
  result.id = l.id;
  release(l);
  release(r);
  s = st();
  s[top() - 2] = result;
  --top();
}

void Interpreter::assignVariable(uint16_t op) {
  bool popping = op >= 0x210;
  int sub = popping ? op - 0x210 : op - 0x1B0;
  VarRef ref = varref();
  setPosition();
  if (!stackHas(1)) return;
  if (static_cast<int>(ref.scope) > 3) return fault(sjis::fromUtf8("Bytecode : 変数のスコープが不正です"));
  uint16_t hint = rd16(ref.slotWord);
  Value rhs = st()[top() - 1];
  // Plain assignments convert the right-hand value to the instruction's scalar type.
  if (sub == 0 && rhs.type == ValueType::Float) rhs = Value{rhs.id, ValueType::Int, rhs.scope, static_cast<uint32_t>(truncate(rhs.asFloat()))};
  if (sub == 1 && rhs.type == ValueType::Int) rhs = Value{rhs.id, ValueType::Float, rhs.scope, floatBits(static_cast<float>(rhs.asInt()))};
  ValueType createType = rhs.type;
  Value* var = m.findOrCreateVariable(ref.scope, ref.id, &hint, ref.slot(), createType);
  if (ref.scope != Scope::Local && hint != rd16(ref.slotWord)) std::memcpy(ref.slotWord, &hint, 2);
  if (!var) return fault(sjis::fromUtf8("Bytecode : ローカル変数がスタックの外です"));

  Value result = rhs;
  if (sub <= 5) {
    m.heap().retain(rhs);
    assignInto(m.heap(), *var, rhs);
  } else if (sub == 0x22) {
    std::string joined(var->type == ValueType::String ? m.heap().text(var->word) : std::string_view());
    if (rhs.type == ValueType::String) joined += m.heap().text(rhs.word);
    Value fresh{0, ValueType::String, Scope::Local, m.heap().newString(joined)};
    assignInto(m.heap(), *var, fresh);
    m.heap().retain(fresh);
    result = Value{rhs.id, ValueType::String, Scope::Local, fresh.word};
  } else if (isIntCompound(sub)) {
    int32_t a = var->type == ValueType::Int ? var->asInt() : var->type == ValueType::Float ? truncate(var->asFloat()) : 0;
    // The right-hand word is taken as an int whatever its type; only plain assignment converts.
    Value x{0, ValueType::Int, Scope::Local, static_cast<uint32_t>(compoundInt(sub, a, rhs.asInt()))};
    assignInto(m.heap(), *var, x);
    result = Value{rhs.id, ValueType::Int, Scope::Local, x.word};
  } else {  // float compounds: 0x09, 0x11, 0x21, 0x29
    double a = var->type == ValueType::Float || var->type == ValueType::Int ? asDouble(*var) : 0.0;
    double b = asDouble(rhs);
    double x = sub == 0x09 ? a * b : sub == 0x11 ? a / (b == 0.0 ? 0.00001 : b) : sub == 0x21 ? a + b : a - b;
    Value v = Value::ofFloat(static_cast<float>(x));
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
  if (ref.scope != Scope::Local && hint != rd16(ref.slotWord)) std::memcpy(ref.slotWord, &hint, 2);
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
  switch (ref.indices) {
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
    idx[i] = v.type == ValueType::Float ? truncate(v.asFloat()) : v.asInt();
    m.heap().release(v);
  }
  return true;
}

void Interpreter::assignElement(uint16_t op) {
  bool popping = op >= 0x2D0;
  int sub = popping ? op - 0x2D0 : op - 0x270;
  VarRef ref = varref();
  setPosition();
  if (ref.indices < 1 || ref.indices > 3 || static_cast<int>(ref.scope) > 3)
    return fault(sjis::fromUtf8("Bytecode : 配列参照が不正です"));
  if (!stackHas(ref.indices + 1)) return;
  int32_t idx[3];
  popIndices(m, ref.indices, idx);
  Value* var = arrayVariable(ref);
  uint32_t* e = var ? element(ref, var, idx) : nullptr;
  bool stringArray = var && var->type == ValueType::StringArray;
  bool stringOp = sub == 2 || sub == 0x22;
  if (e && stringArray != stringOp) typeError(), e = nullptr;
  Value& rhs = st()[top() - 1];
  if (e) {
    if (sub == 2) {
      uint32_t old = *e;
      if (rhs.type == ValueType::String && m.heap().isString(rhs.word)) m.heap().retain(rhs.word), *e = rhs.word;
      else *e = m.heap().newString("");
      m.heap().release(old);
    } else if (sub == 0x22) {
      std::string joined(m.heap().text(*e));
      if (rhs.type == ValueType::String) joined += m.heap().text(rhs.word);
      uint32_t old = *e;
      *e = m.heap().newString(joined);
      m.heap().release(old);
    } else if (sub == 0 || sub == 1 || sub == 0x21) {
      *e = rhs.word;
    } else if (isIntCompound(sub)) {
      *e = static_cast<uint32_t>(compoundInt(sub, static_cast<int32_t>(*e), static_cast<int32_t>(rhs.word)));
      if (sub == 0x08) {
        release(rhs);
        rhs = Value{rhs.id, ValueType::Int, Scope::Local, *e};
      }
    } else {
      double a = bitsFloat(*e);
      double x;
      if (sub == 0x09) x = a * static_cast<double>(static_cast<int32_t>(rhs.word));
      else if (sub == 0x11) x = bitsFloat(rhs.word) == 0.0f ? a * 10000.0 : a / bitsFloat(rhs.word);
      else x = a - bitsFloat(rhs.word);
      *e = floatBits(static_cast<float>(x));
    }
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
  if (ref.scope != Scope::Local && hint != rd16(ref.slotWord)) std::memcpy(ref.slotWord, &hint, 2);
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
      out.word = static_cast<uint32_t>(unaryInt(takeStepped(x, ref.step), ref.unary));
    }
  } else if (ref.type == ValueType::Float && var->type == ValueType::Int) {
    // An int variable read as a float: the value is converted, the variable stays an int.
    int32_t& x = *reinterpret_cast<int32_t*>(&var->word);
    out.word = floatBits(unaryFloat(static_cast<float>(takeStepped(x, ref.step)), ref.unary));
  } else if (ref.type == ValueType::Float) {
    float x = var->asFloat();
    float v = takeStepped(x, ref.step);
    var->word = floatBits(x);
    out.word = floatBits(unaryFloat(v, ref.unary));
  } else {
    m.heap().retain(var->word);
    out.word = var->word;
  }
  pushValue(out);
}

void Interpreter::pushElement() {
  VarRef ref = varref();
  setPosition();
  if (ref.indices < 1 || ref.indices > 3 || static_cast<int>(ref.scope) > 3)
    return fault(sjis::fromUtf8("Bytecode : 配列参照が不正です"));
  if (!stackHas(ref.indices)) return;
  int32_t idx[3];
  popIndices(m, ref.indices, idx);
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
    int32_t v = takeStepped(x, ref.step);
    *e = static_cast<uint32_t>(x);
    out.word = static_cast<uint32_t>(unaryInt(v, ref.unary));
  } else {
    float x = bitsFloat(*e);
    float v = takeStepped(x, ref.step);
    *e = floatBits(x);
    out.word = floatBits(unaryFloat(v, ref.unary));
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
    std::memcpy(cacheWord, &cache, 4);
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

void Interpreter::caseCompare(uint16_t op) {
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
    int32_t a = x.asInt(), b = sv->type == ValueType::Float ? truncate(sv->asFloat()) : sv->asInt();
    c = a < b ? -1 : a > b ? 1 : 0;
  }
  bool holds = op == 0x831 ? c == 0 : op == 0x832 ? c > 0 : op == 0x833 ? c < 0 : op == 0x838 ? c <= 0 : c >= 0;
  if (!holds) jumpBy(distance);
}

void Interpreter::skipTarget(uint16_t op) {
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
    case 0x83B: f->skipA = address; take(f->skipA, t->clickA); break;
    case 0x83D: f->skipB = address; take(f->skipB, t->clickB); break;
    case 0x83C: f->skipC = address; take(f->skipC, t->clickC); break;
    case 0x843:
      f->skipA = f->skipB = f->skipC = address;
      take(f->skipA, t->clickA);
      take(f->skipC, t->clickC);
      take(f->skipB, t->clickB);
      break;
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
                                                        : format("%d", v.asInt());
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
    if (callee.position >= 2) callee.position -= 2;
    switch (t.state) {
      case ThreadState::Running: t.state = ThreadState::AskedToEnd; break;
      case ThreadState::RunningReturnTargets: t.state = ThreadState::ReturnTargetsDone; break;
      case ThreadState::RunningEndFunction: t.state = ThreadState::ToBeFreed; break;
      default: break;
    }
    stop_ = kYield;
    return;
  }
  int32_t calleeTop = callee.top;
  --t.depth;
  Frame& caller = t.frame();
  int32_t from = std::max(caller.top, 1);
  if (caller.discardResult || calleeTop <= from) {
    for (int32_t i = from; i < calleeTop; ++i) heap_.release(t.stack[i]);
    if (!caller.discardResult) t.stack[from] = Value::ofInt(0), caller.top = from + 1;
  } else {
    Value result = t.stack[calleeTop - 1];
    for (int32_t i = from; i < calleeTop - 1; ++i) heap_.release(t.stack[i]);
    t.stack[from] = result;
    caller.top = from + 1;
  }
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
