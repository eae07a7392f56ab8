#include "common/safe_name.h"

#include <gtest/gtest.h>

#include "common/sjis.h"

namespace sorven {
namespace {

TEST(SafePathComponent, LeavesOneHarmlessComponent) {
  const std::pair<std::string, std::string> cases[] = {
      {"SORVEN_SYSTEM", "SORVEN_SYSTEM"},
      {"../../../../x", "___.._.._.._x"},
      {"../../y/z", "___.._y_z"},
      {"..", "__"},
      {".hidden", "_hidden"},
      {"a\\b", "a_b"},
      {"tab\there\x7F", "tab_here_"},
      {"", "fallback"},
      {"\x83\x5C", "\x83\x5C"},  // "ソ": its trail byte is the code of '\\', but it is text
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(safePathComponent(name, "fallback"), expected) << name;
}

}  // namespace
}  // namespace sorven
