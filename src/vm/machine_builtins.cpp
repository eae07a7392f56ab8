/*
 * Registers the arithmetic and string functions that scripts call, as small lambdas that read
 * their arguments from the BuiltinCall and leave the result in it. Most arguments are read with a
 * default, so a short call still gives a result. The random functions reach their generator
 * through the services and capture this, so the MachineBuiltins object must live as long as the
 * registry can call them.
 */
#include "vm/machine_builtins.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "common/format.h"
#include "common/hash.h"
#include "common/script_errors.h"
#include "common/sjis.h"
#include "vm/machine_strings.h"
#include "vm/machine_text_file.h"

namespace sorven::vm {

MachineBuiltins::MachineBuiltins(MachineServices services) : services_(std::move(services)) {
  // Checks the member, because the parameter has already been moved from.
  assert(services_.boxes && services_.clipboard && services_.dialogs && services_.errors && services_.debugLog);
}

// Registering twice in the same Machine throws, since Machine::add refuses a key it already holds.
void MachineBuiltins::registerIn(BuiltinRegistry& registry) {
  addArithmetic(registry);
  addStrings(registry);
  addFiles(registry);
  addDialogs(registry);
  addSystem(registry);
}

namespace {

constexpr double kPi = 3.1415926535;  // the engine's own value, kept for identical results
constexpr int kGeneratorMax = 32767;

// Computed in double and narrowed to float by the callers. As kPi is cut short, sin% of 180 gives
// about 9e-11, not 0.
double degreesToRadians(float degrees) { return degrees * kPi / 180.0; }

int32_t extremeOf(const BuiltinCall& call, bool largest) {
  // No arguments gives 0; otherwise the first one is the starting value, so max(-5, -3) is -3 and
  // not 0.
  if (call.argCount() == 0) return 0;
  int32_t result = call.intArg(0);
  for (int i = 1; i < call.argCount(); ++i)
    result = largest ? std::max(result, call.intArg(i)) : std::min(result, call.intArg(i));
  return result;
}

// Comparisons promise just a sign, not a size; scripts get exactly -1, 0 or 1.
int32_t sign(int comparison) { return comparison < 0 ? -1 : comparison > 0 ? 1 : 0; }

}  // namespace

void MachineBuiltins::addArithmetic(BuiltinRegistry& registry) {
  registry.addPlain("abs", [](BuiltinCall& call) {
    // Negating as unsigned avoids signed overflow: -5 gives 5, and -2147483648 comes back
    // unchanged.
    uint32_t value = static_cast<uint32_t>(call.intArgOr(0, 0));
    call.returnInt(static_cast<int32_t>(static_cast<int32_t>(value) < 0 ? 0u - value : value));
  });
  registry.addPlain("max", [](BuiltinCall& call) { call.returnInt(extremeOf(call, true)); });
  registry.addPlain("min", [](BuiltinCall& call) { call.returnInt(extremeOf(call, false)); });
  registry.addPlain("rand", [this](BuiltinCall& call) {
    int32_t range = call.intArgOr(0, 0);
    // Zero has to be caught before the remainder below, which would divide by it.
    if (range == 0) {
      services_.errors->report(message("乱数の種に０が指定されました。"));
      call.returnInt(0);
      return;
    }
    // As the C library's %: a negative range still gives 0 ... |range| - 1.
    call.returnInt(services_.random() % range);
  });
  registry.addPlain("frand%", [this](BuiltinCall& call) {
    int draw = kGeneratorMax;
    // 32767 itself would give 1.0; the bound only guards against a broken generator.
    for (int attempt = 0; attempt < 64 && draw == kGeneratorMax; ++attempt) draw = services_.random();
    // A draw of 16384 gives about 0.500015. If all 64 draws were 32767 the result is 0, so 1.0 is
    // not returned.
    call.returnFloat(draw == kGeneratorMax ? 0.0f : static_cast<float>(draw / 32767.0));
  });
  registry.addPlain("sin%", [](BuiltinCall& call) {
    call.returnFloat(static_cast<float>(std::sin(degreesToRadians(call.floatArgOr(0, 0)))));
  });
  registry.addPlain("cos%", [](BuiltinCall& call) {
    call.returnFloat(static_cast<float>(std::cos(degreesToRadians(call.floatArgOr(0, 0)))));
  });
  registry.addPlain("tan%", [](BuiltinCall& call) {
    call.returnFloat(static_cast<float>(std::tan(degreesToRadians(call.floatArgOr(0, 0)))));
  });
  registry.addPlain("atoi", [](BuiltinCall& call) { call.returnInt(leadingInt(call.stringArgOr(0, ""))); });
  registry.addPlain("itoa$", [](BuiltinCall& call) { call.returnString(decimalText(call.intArgOr(0, 0))); });
  registry.addPlain("chr$", [](BuiltinCall& call) {
    std::string text;
    for (int i = 0; i < call.argCount(); ++i) {
      // An argument carries up to four bytes, lowest first, and ends at the first zero byte:
      // 0x4241 gives "AB", while 0x410042 gives just "B". The value is unsigned so that the shift
      // brings in zeros and the loop ends.
      for (uint32_t value = static_cast<uint32_t>(call.intArg(i)); value & 0xFF; value >>= 8)
        text.push_back(static_cast<char>(value & 0xFF));
    }
    call.returnString(text);
  });
}

void MachineBuiltins::addStrings(BuiltinRegistry& registry) {
  registry.addPlain("strlen", [](BuiltinCall& call) {
    // Counts characters, so a two-byte Shift-JIS character is 1.
    call.returnInt(static_cast<int32_t>(sjis::charCount(call.stringArgOr(0, ""))));
  });
  registry.addPlain("strleft$", [](BuiltinCall& call) {
    call.returnString(charRange(call.stringArgOr(0, ""), 0, call.intArgOr(1, 0)));
  });
  registry.addPlain("strright$", [](BuiltinCall& call) {
    std::string text = call.stringArgOr(0, "");
    // Limiting the count to the length keeps the start from going negative: for 5 characters, a
    // count of 3 starts at 2 and a count of 9 starts at 0.
    int64_t count = std::min<int64_t>(call.intArgOr(1, 0), sjis::charCount(text));
    call.returnString(charRange(text, static_cast<int64_t>(sjis::charCount(text)) - count, count));
  });
  registry.addPlain("strmid$", [](BuiltinCall& call) {
    call.returnString(charRange(call.stringArgOr(0, ""), call.intArgOr(1, 0), call.intArgOr(2, 0)));
  });
  registry.addPlain("strstr", [](BuiltinCall& call) {
    call.returnInt(findFolded(call.stringArgOr(0, ""), call.stringArgOr(1, "")));
  });
  registry.addPlain("strcmp", [](BuiltinCall& call) {
    // Argument 1 is compared against argument 0, so "a" as argument 0 and "b" as argument 1 give
    // 1, the reverse of C's strcmp. stricmp uses the same order.
    call.returnInt(sign(call.stringArgOr(1, "").compare(call.stringArgOr(0, ""))));
  });
  registry.addPlain("stricmp", [](BuiltinCall& call) {
    call.returnInt(sign(sjis::compareFolded(call.stringArgOr(1, ""), call.stringArgOr(0, ""))));
  });
  registry.addPlain("strmatch", [](BuiltinCall& call) {
    // A match is -1, so a script has to test for nonzero and not for 1.
    call.returnInt(wildcardMatch(call.stringArgOr(0, ""), call.stringArgOr(1, "")) ? -1 : 0);
  });
  registry.addPlain("strlwr$", [](BuiltinCall& call) { call.returnString(sjis::toLower(call.stringArgOr(0, ""))); });
  registry.addPlain("strupr$", [](BuiltinCall& call) { call.returnString(sjis::toUpper(call.stringArgOr(0, ""))); });
  registry.addPlain("strsplit$", [](BuiltinCall& call) {
    std::vector<std::string> fields = splitFields(call.stringArgOr(0, ""));
    int32_t index = call.intArgOr(1, 0);
    // The sign is tested before the cast, which would turn a negative index into a huge one. An
    // index outside the fields gives "".
    call.returnString(index >= 0 && static_cast<size_t>(index) < fields.size() ? fields[index] : "");
  });
  registry.addPlain("strcount", [](BuiltinCall& call) {
    std::string text = call.stringArgOr(0, "");
    // Empty text counts as no fields, whatever splitFields would return for it.
    call.returnInt(text.empty() ? 0 : static_cast<int32_t>(splitFields(text).size()));
  });
  registry.addPlain("strhash", [](BuiltinCall& call) {
    // Lowercasing first makes names that differ in case hash alike. Hashes from 0x80000000 up
    // reach the script as negative ints.
    call.returnInt(static_cast<int32_t>(crc32(sjis::toLower(call.stringArgOr(0, "")))));
  });
}

}  // namespace sorven::vm
