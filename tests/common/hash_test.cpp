/*
 * Compares crc32, builtinKey and nameHash64 with fixed results, so a changed polynomial, seed or
 * byte order fails even when the hashes stay self-consistent.
 */
#include "common/hash.h"

#include <gtest/gtest.h>

namespace sorven {
namespace {

// Expected values from Python's zlib.crc32.
TEST(Crc32, StandardValues) {
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32("$init@GLOBAL"), 0xB1BB8ADCu);
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(builtinKey("abs"), 0xB5CD60C8u);
}

TEST(NameHash64, KnownValue) {
  EXPECT_EQ(nameHash64("abc"), 0xE11E20057089DB01ull);
  EXPECT_NE(nameHash64("abc"), nameHash64("abd"));
  EXPECT_EQ(nameHash64(""), 0u);
}

}  // namespace
}  // namespace sorven
