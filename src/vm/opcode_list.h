#pragma once
// The instruction set, listed once. Every other view of it (the Op enum, the opcode table of the
// assembler and disassembler, the interpreter's dispatch tables, the test builder's named
// instructions) expands these lists, so an opcode number appears nowhere else.
//
// SORVEN_OPCODES(X, VAR, ELEMENT):
//   X(Name, code, "mnemonic", operand kinds...)    any instruction but the assignments
//   VAR(Name, code, "mnemonic", type)              assignment to a variable of `type`
//   ELEMENT(Name, code, "mnemonic", type)          assignment to an array element of `type`
// Each assignment also has a popping form NamePop at code + kPopFormOffset named "mnemonic.pop".
// The variable loads push.var and push.el are X entries with a VarRef operand; the table marks
// push.el as an element instruction.

#define SORVEN_OPCODES(X, VAR, ELEMENT)                                              \
  /* Operators: pop the right operand, then the left, push the result. */            \
  X(MulInt, 0x100, "mul.i")                                                          \
  X(MulFloat, 0x101, "mul.f")                                                        \
  /* The script format requires a zero divisor to give left x 10000, */            \
  X(DivInt, 0x108, "div.i")                                                          \
  /* to be replaced by 0.00001 in float division, */                                 \
  X(DivFloat, 0x109, "div.f")                                                        \
  /* and to give 0 as a remainder. */                                                \
  X(ModInt, 0x110, "mod.i")                                                          \
  X(AddInt, 0x118, "add.i")                                                          \
  X(AddFloat, 0x119, "add.f")                                                        \
  X(AddString, 0x11A, "add.s")                                                       \
  X(SubInt, 0x120, "sub.i")                                                          \
  X(SubFloat, 0x121, "sub.f")                                                        \
  X(ShrInt, 0x128, "shr.i")                                                          \
  X(ShlInt, 0x130, "shl.i")                                                          \
  X(LeInt, 0x138, "le.i")                                                            \
  X(LeFloat, 0x139, "le.f")                                                          \
  X(LeString, 0x13A, "le.s")                                                         \
  X(LtInt, 0x140, "lt.i")                                                            \
  /* The script format requires float less-than to give -1, not 1. */                \
  X(LtFloat, 0x141, "lt.f")                                                          \
  X(LtString, 0x142, "lt.s")                                                         \
  /* The script format requires int and float greater-or-equal to give -1. */        \
  X(GeInt, 0x148, "ge.i")                                                            \
  X(GeFloat, 0x149, "ge.f")                                                          \
  X(GeString, 0x14A, "ge.s")                                                         \
  X(GtInt, 0x150, "gt.i")                                                            \
  X(GtFloat, 0x151, "gt.f")                                                          \
  X(GtString, 0x152, "gt.s")                                                         \
  X(EqInt, 0x158, "eq.i")                                                            \
  X(EqFloat, 0x159, "eq.f")                                                          \
  X(EqString, 0x15A, "eq.s")                                                         \
  X(EqIntArray, 0x15B, "eq.ia")                                                      \
  X(EqFloatArray, 0x15C, "eq.fa")                                                    \
  X(EqStringArray, 0x15D, "eq.sa")                                                   \
  X(NeInt, 0x160, "ne.i")                                                            \
  X(NeFloat, 0x161, "ne.f")                                                          \
  X(NeString, 0x162, "ne.s")                                                         \
  X(NeIntArray, 0x163, "ne.ia")                                                      \
  X(NeFloatArray, 0x164, "ne.fa")                                                    \
  X(NeStringArray, 0x165, "ne.sa")                                                   \
  X(XorInt, 0x168, "xor.i")                                                          \
  X(LogicalAnd, 0x170, "land")                                                       \
  X(LogicalOr, 0x178, "lor")                                                         \
  X(AndInt, 0x180, "and.i")                                                          \
  X(OrInt, 0x188, "or.i")                                                            \
  X(LogicalNot, 0x190, "lnot")                                                       \
  X(Nop, 0x191, "nop")                                                               \
  X(NotInt, 0x198, "not.i")                                                          \
  X(NegInt, 0x1A0, "neg.i")                                                          \
  /* The script format requires float negation to flip the sign bit of any word. */  \
  X(NegFloat, 0x1A1, "neg.f")                                                        \
  X(Nop2, 0x1A8, "nop2")                                                             \
  X(Nop3, 0x1A9, "nop3")                                                             \
  /* Assignments to variables. */                                                    \
  VAR(SetInt, 0x1B0, "set.i", kTypeInt)                                              \
  VAR(SetFloat, 0x1B1, "set.f", kTypeFloat)                                          \
  VAR(SetString, 0x1B2, "set.s", kTypeString)                                        \
  VAR(SetIntArray, 0x1B3, "set.ia", kTypeIntArray)                                   \
  VAR(SetFloatArray, 0x1B4, "set.fa", kTypeFloatArray)                               \
  VAR(SetStringArray, 0x1B5, "set.sa", kTypeStringArray)                             \
  /* The script format requires the int compounds to read the right-hand word as an */ \
  /* int, whatever its type. */                                                      \
  VAR(MulSetInt, 0x1B8, "mulset.i", kTypeInt)                                        \
  VAR(MulSetFloat, 0x1B9, "mulset.f", kTypeFloat)                                    \
  VAR(DivSetInt, 0x1C0, "divset.i", kTypeInt)                                        \
  VAR(DivSetFloat, 0x1C1, "divset.f", kTypeFloat)                                    \
  VAR(ModSetInt, 0x1C8, "modset.i", kTypeInt)                                        \
  VAR(AddSetInt, 0x1D0, "addset.i", kTypeInt)                                        \
  VAR(AddSetFloat, 0x1D1, "addset.f", kTypeFloat)                                    \
  VAR(AddSetString, 0x1D2, "addset.s", kTypeString)                                  \
  VAR(SubSetInt, 0x1D8, "subset.i", kTypeInt)                                        \
  VAR(SubSetFloat, 0x1D9, "subset.f", kTypeFloat)                                    \
  VAR(ShlSetInt, 0x1E0, "shlset.i", kTypeInt)                                        \
  VAR(ShrSetInt, 0x1E8, "shrset.i", kTypeInt)                                        \
  VAR(AndSetInt, 0x1F0, "andset.i", kTypeInt)                                        \
  VAR(XorSetInt, 0x1F8, "xorset.i", kTypeInt)                                        \
  VAR(OrSetInt, 0x200, "orset.i", kTypeInt)                                          \
  /* Assignments to array elements. */                                               \
  /* The script format requires the right-hand word stored as it is, unconverted. */ \
  ELEMENT(ElementSetInt, 0x270, "eset.i", kTypeInt)                                  \
  ELEMENT(ElementSetFloat, 0x271, "eset.f", kTypeFloat)                              \
  ELEMENT(ElementSetString, 0x272, "eset.s", kTypeString)                            \
  /* The script format requires the product to replace the right-hand value. */      \
  ELEMENT(ElementMulSetInt, 0x278, "emulset.i", kTypeInt)                            \
  /* The script format requires the right-hand word to be read as an int. */         \
  ELEMENT(ElementMulSetFloat, 0x279, "emulset.f", kTypeFloat)                        \
  ELEMENT(ElementDivSetInt, 0x280, "edivset.i", kTypeInt)                            \
  /* The script format requires a zero divisor to give element x 10000 here. */      \
  ELEMENT(ElementDivSetFloat, 0x281, "edivset.f", kTypeFloat)                        \
  ELEMENT(ElementModSetInt, 0x288, "emodset.i", kTypeInt)                            \
  ELEMENT(ElementAddSetInt, 0x290, "eaddset.i", kTypeInt)                            \
  /* The script format requires this to store the right-hand word, not to add it. */ \
  ELEMENT(ElementAddSetFloat, 0x291, "eaddset.f", kTypeFloat)                        \
  ELEMENT(ElementAddSetString, 0x292, "eaddset.s", kTypeString)                      \
  ELEMENT(ElementSubSetInt, 0x298, "esubset.i", kTypeInt)                            \
  ELEMENT(ElementSubSetFloat, 0x299, "esubset.f", kTypeFloat)                        \
  ELEMENT(ElementShlSetInt, 0x2A0, "eshlset.i", kTypeInt)                            \
  ELEMENT(ElementShrSetInt, 0x2A8, "eshrset.i", kTypeInt)                            \
  ELEMENT(ElementAndSetInt, 0x2B0, "eandset.i", kTypeInt)                            \
  ELEMENT(ElementXorSetInt, 0x2B8, "exorset.i", kTypeInt)                            \
  ELEMENT(ElementOrSetInt, 0x2C0, "eorset.i", kTypeInt)                              \
  /* Loads and constants. */                                                         \
  X(PushInt, 0x800, "push.i", Imm32)                                                 \
  X(PushString, 0x801, "push.s", Bytes)                                              \
  X(PushVariable, 0x802, "push.var", VarRef)                                         \
  X(PushFloat, 0x803, "push.f", Float32)                                             \
  X(Call, 0x80F, "call", Hash32, Imm32, Count16)                                     \
  X(CallPop, 0x810, "call.pop", Hash32, Imm32, Count16)                              \
  X(Locals, 0x829, "locals", TypeBytes)                                              \
  X(Return, 0x82B, "return")                                                         \
  X(Jump, 0x82C, "jmp", Off32)                                                       \
  X(JumpIfTrue, 0x82D, "jt", Off32)                                                  \
  X(JumpIfFalse, 0x82E, "jf", Off32)                                                 \
  X(Pop, 0x82F, "pop")                                                               \
  X(Switch, 0x830, "switch", Off32)                                                  \
  X(CaseEq, 0x831, "case.eq", Off32)                                                 \
  X(CaseGt, 0x832, "case.gt", Off32)                                                 \
  X(CaseLt, 0x833, "case.lt", Off32)                                                 \
  X(Builtin, 0x834, "builtin", Hash32, Count16)                                      \
  X(BuiltinPop, 0x835, "builtin.pop", Hash32, Count16)                               \
  X(Params, 0x836, "params", TypeBytes)                                              \
  X(PushElement, 0x837, "push.el", VarRef)                                           \
  X(CaseLe, 0x838, "case.le", Off32)                                                 \
  X(CaseGe, 0x839, "case.ge", Off32)                                                 \
  X(Line, 0x83A, "line", Line16)                                                     \
  X(SkipA, 0x83B, "skip.a", Off32)                                                   \
  X(SkipC, 0x83C, "skip.c", Off32)                                                   \
  X(SkipB, 0x83D, "skip.b", Off32)                                                   \
  X(FloatToInt, 0x83E, "ftoi")                                                       \
  X(IntToFloat, 0x83F, "itof")                                                       \
  X(Text, 0x840, "text", Bytes)                                                      \
  X(Show, 0x841, "show")                                                             \
  X(TextControl, 0x842, "textctl", Bytes)                                            \
  X(SkipAll, 0x843, "skip.abc", Off32)                                               \
  X(SkipClear, 0x844, "skip.clear")                                                  \
  X(BreakAt, 0x845, "break.at", Off32)                                               \
  X(Break, 0x846, "break")                                                           \
  X(ReturnAt, 0x847, "return.at", Off32)                                             \
  X(JumpTable, 0x850, "jtab", OffTable)
