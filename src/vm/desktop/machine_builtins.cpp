/*
 * Turns tables of script built-ins into registry entries bound to one MachineBuiltins object, or
 * into a plain list of declarations that needs no object. The arithmetic and string tables below
 * hold small handlers that get that object and the call, read their arguments with a default for
 * those left out, and answer through the call. Of these handlers, `rand` and `frand%` use the
 * shared services (generator and error report); the others work on their arguments alone.
 */
#include "vm/desktop/machine_builtins.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "common/format.h"
#include "common/hash.h"
#include "common/script_errors.h"
#include "common/sjis.h"
#include "vm/desktop/machine_strings.h"
#include "vm/desktop/machine_text_file.h"

namespace sorven::vm {

// The asserts vanish in builds with NDEBUG, so the caller must really set these five pointers. The
// callbacks are not checked because MachineServices gives each a default.
MachineBuiltins::MachineBuiltins(MachineServices services) : services_(std::move(services)) {
  assert(services_.boxes && services_.clipboard && services_.dialogs && services_.errors && services_.debugLog);
}

// Both registerIn and section walk this list, so a table added here is registered and declared
// together.
std::vector<BuiltinTable<MachineBuiltins>> MachineBuiltins::tables() {
  return {arithmeticTable(), stringTable(), fileTable(), dialogTable(), systemTable()};
}

void MachineBuiltins::registerIn(BuiltinRegistry& registry) {
  for (BuiltinTable<MachineBuiltins> table : tables()) registry.addTable(table, *this);
}

// Static, so the declarations can be had without any services.
BuiltinSection MachineBuiltins::section() {
  BuiltinSection section{"machine", {}};
  for (BuiltinTable<MachineBuiltins> table : tables())
    for (const BuiltinDeclaration& declaration : declarationsOf(table)) section.builtins.push_back(declaration);
  return section;
}

namespace {

constexpr double kPi = 3.1415926535;  // the engine's own value, kept for identical results
constexpr int kGeneratorMax = 32767;

// The product is computed in double, and the callers narrow to float after the sine, cosine or
// tangent, which keeps rounding to one step.
double degreesToRadians(float degrees) { return degrees * kPi / 180.0; }

// Starts from the first argument, not from 0, so the largest of -5 and -2 is -2. Without arguments
// the answer is 0.
int32_t extremeOf(const BuiltinCall& call, bool largest) {
  if (call.argCount() == 0) return 0;
  int32_t result = call.intArg(0);
  for (int i = 1; i < call.argCount(); ++i)
    result = largest ? std::max(result, call.intArg(i)) : std::min(result, call.intArg(i));
  return result;
}

// compare() promises no more than the sign of its result; scripts get exactly -1, 0 or 1.
int32_t sign(int comparison) { return comparison < 0 ? -1 : comparison > 0 ? 1 : 0; }

}  // namespace

BuiltinTable<MachineBuiltins> MachineBuiltins::arithmeticTable() {
  static constexpr BuiltinDef<MachineBuiltins> kTable[] = {
      {"abs", "n",
       [](MachineBuiltins&, BuiltinCall& call) {
         // Negating in unsigned arithmetic avoids signed overflow: -2147483648 has no positive
         // counterpart and comes back unchanged.
         uint32_t value = static_cast<uint32_t>(call.intArgOr(0, 0));
         call.returnInt(static_cast<int32_t>(static_cast<int32_t>(value) < 0 ? 0u - value : value));
       }},
      {"max", "values...", [](MachineBuiltins&, BuiltinCall& call) { call.returnInt(extremeOf(call, true)); }},
      {"min", "values...", [](MachineBuiltins&, BuiltinCall& call) { call.returnInt(extremeOf(call, false)); }},
      {"rand", "n",
       [](MachineBuiltins& b, BuiltinCall& call) {
         // A left-out argument counts as 0 too. The test must precede the % below, which would
         // otherwise divide by zero. A range above 32767 returns the draw as it is.
         int32_t range = call.intArgOr(0, 0);
         if (range == 0) {
           b.services_.errors->report(message("乱数の種に０が指定されました。"));
           call.returnInt(0);
           return;
         }
         // As the C library's %: a negative range still gives 0 ... |range| - 1.
         call.returnInt(b.services_.random() % range);
       }},
      {"frand%", "",
       [](MachineBuiltins& b, BuiltinCall& call) {
         // Starting at the rejected value makes the loop draw at least once. A draw of 16384 gives
         // about 0.500015, and the largest accepted one, 32766, stays below 1.
         int draw = kGeneratorMax;
         // 32767 itself would give 1.0; the bound only guards against a broken generator.
         for (int attempt = 0; attempt < 64 && draw == kGeneratorMax; ++attempt) draw = b.services_.random();
         call.returnFloat(draw == kGeneratorMax ? 0.0f : static_cast<float>(draw / 32767.0));
       }},
      {"sin%", "degrees%",
       [](MachineBuiltins&, BuiltinCall& call) {
         call.returnFloat(static_cast<float>(std::sin(degreesToRadians(call.floatArgOr(0, 0)))));
       }},
      {"cos%", "degrees%",
       [](MachineBuiltins&, BuiltinCall& call) {
         call.returnFloat(static_cast<float>(std::cos(degreesToRadians(call.floatArgOr(0, 0)))));
       }},
      {"tan%", "degrees%",
       [](MachineBuiltins&, BuiltinCall& call) {
         call.returnFloat(static_cast<float>(std::tan(degreesToRadians(call.floatArgOr(0, 0)))));
       }},
      {"atoi", "text$",
       [](MachineBuiltins&, BuiltinCall& call) { call.returnInt(leadingInt(call.stringArgOr(0, ""))); }},
      {"itoa$", "n", [](MachineBuiltins&, BuiltinCall& call) { call.returnString(decimalText(call.intArgOr(0, 0))); }},
      {"chr$", "values...",
       [](MachineBuiltins&, BuiltinCall& call) {
         // Each argument is unpacked from its low byte upwards until the low byte is 0: 0x4241
         // gives "AB", while 0x410042 gives just "B". A two-byte character therefore needs its
         // lead byte in the low position. The unsigned shift brings in zeros, so a negative value
         // ends after four bytes at most.
         std::string text;
         for (int i = 0; i < call.argCount(); ++i) {
           for (uint32_t value = static_cast<uint32_t>(call.intArg(i)); value & 0xFF; value >>= 8)
             text.push_back(static_cast<char>(value & 0xFF));
         }
         call.returnString(text);
       }},
  };
  return kTable;
}

BuiltinTable<MachineBuiltins> MachineBuiltins::stringTable() {
  static constexpr BuiltinDef<MachineBuiltins> kTable[] = {
      {"strlen", "text$",
       [](MachineBuiltins&, BuiltinCall& call) {
         call.returnInt(static_cast<int32_t>(sjis::charCount(call.stringArgOr(0, ""))));
       }},
      {"strleft$", "text$, n",
       [](MachineBuiltins&, BuiltinCall& call) {
         call.returnString(charRange(call.stringArgOr(0, ""), 0, call.intArgOr(1, 0)));
       }},
      {"strright$", "text$, n",
       [](MachineBuiltins&, BuiltinCall& call) {
         std::string text = call.stringArgOr(0, "");
         // Capping the count keeps the start from going below 0: with 5 characters, n = 3 starts
         // at 2, and n = 9 takes all 5 from 0.
         int64_t count = std::min<int64_t>(call.intArgOr(1, 0), sjis::charCount(text));
         call.returnString(charRange(text, static_cast<int64_t>(sjis::charCount(text)) - count, count));
       }},
      {"strmid$", "text$, start, n",
       [](MachineBuiltins&, BuiltinCall& call) {
         call.returnString(charRange(call.stringArgOr(0, ""), call.intArgOr(1, 0), call.intArgOr(2, 0)));
       }},
      {"strstr", "text$, part$",
       [](MachineBuiltins&, BuiltinCall& call) {
         call.returnInt(findFolded(call.stringArgOr(0, ""), call.stringArgOr(1, "")));
       }},
      {"strcmp", "s1$, s2$",
       [](MachineBuiltins&, BuiltinCall& call) {
         // The second text is compared with the first, so "a", "b" gives 1: positive means that s2
         // sorts after s1. Bytes compare as unsigned values.
         call.returnInt(sign(call.stringArgOr(1, "").compare(call.stringArgOr(0, ""))));
       }},
      {"stricmp", "s1$, s2$",
       [](MachineBuiltins&, BuiltinCall& call) {
         // Same argument order as strcmp, so the signs of the two agree in meaning.
         call.returnInt(sign(sjis::compareFolded(call.stringArgOr(1, ""), call.stringArgOr(0, ""))));
       }},
      {"strmatch", "s1$, s2$",
       [](MachineBuiltins&, BuiltinCall& call) {
         // A match is -1, not 1, so scripts must test for nonzero.
         call.returnInt(wildcardMatch(call.stringArgOr(0, ""), call.stringArgOr(1, "")) ? -1 : 0);
       }},
      {"strlwr$", "text$",
       [](MachineBuiltins&, BuiltinCall& call) { call.returnString(sjis::toLower(call.stringArgOr(0, ""))); }},
      {"strupr$", "text$",
       [](MachineBuiltins&, BuiltinCall& call) { call.returnString(sjis::toUpper(call.stringArgOr(0, ""))); }},
      {"strsplit$", "text$, n",
       [](MachineBuiltins&, BuiltinCall& call) {
         std::vector<std::string> fields = splitFields(call.stringArgOr(0, ""));
         int32_t index = call.intArgOr(1, 0);
         // Fields count from 0. A negative index or one past the last field gives an empty text
         // without an error.
         call.returnString(index >= 0 && static_cast<size_t>(index) < fields.size() ? fields[index] : "");
       }},
      {"strcount", "text$",
       [](MachineBuiltins&, BuiltinCall& call) {
         std::string text = call.stringArgOr(0, "");
         // Empty text is answered here as 0 fields, whatever splitFields makes of it.
         call.returnInt(text.empty() ? 0 : static_cast<int32_t>(splitFields(text).size()));
       }},
      {"strhash", "text$",
       [](MachineBuiltins&, BuiltinCall& call) {
         // Lower-casing comes first, so "ABC" and "abc" share a hash. The 32 bits are then read as
         // signed: 0xFFFFFFFF becomes -1. Changing either step would break scripts that hold hash
         // values.
         call.returnInt(static_cast<int32_t>(crc32(sjis::toLower(call.stringArgOr(0, "")))));
       }},
  };
  return kTable;
}

}  // namespace sorven::vm
