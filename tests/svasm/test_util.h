#pragma once
// Helpers of the svasm tests: objects written as hex, and assembling that must succeed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "svasm/assembler.h"

namespace sorven::svasm::testing {

// "2B 08 3A08" -> {0x2B, 0x08, 0x3A, 0x08}; blanks are ignored.
inline std::vector<uint8_t> hexBytes(std::string_view hex) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : hex)
    if (c != ' ' && c != '\n') digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

inline vm::ObjectImage assembleOk(std::string_view source) {
  AssemblyResult result = assemble(source, "test.svs");
  std::string errors;
  for (const SourceError& error : result.errors) errors += error.text() + "\n";
  EXPECT_TRUE(result.image.has_value()) << errors << "in:\n" << source;
  return result.image.value_or(vm::ObjectImage{});
}

inline std::vector<uint8_t> codeOf(std::string_view source) { return assembleOk(source).code; }

}  // namespace sorven::svasm::testing
