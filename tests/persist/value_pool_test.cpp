/*
 * Checks the pool in which saves keep strings and arrays. A writer turns heap values into pool
 * bytes and 16-byte records, and a reader rebuilds them in another heap, where values that shared
 * an object must share it again. The second test hands the reader damaged pools and requires a
 * refusal that leaves the heap empty. Live object counts are taken after the reader is gone, so
 * references it held itself are included in the check.
 */
#include "persist/value_pool.h"

#include <gtest/gtest.h>

#include "persist/independent_save.h"

namespace sorven::persist {
namespace {

using test::le32;
using test::poolIntArray;
using test::poolString;
using test::poolStringArray;
using vm::Scope;
using vm::Value;
using vm::ValueType;

// A record is four 32-bit words: id, type, pool offset and value.
std::vector<uint8_t> recordBytes(std::initializer_list<test::LayoutRecord> records) {
  std::vector<uint8_t> out;
  for (const auto& r : records) {
    std::vector<uint8_t> b(16);
    test::putLe32(b, 0, r.id), test::putLe32(b, 4, r.type), test::putLe32(b, 8, r.offset), test::putLe32(b, 12, r.value);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

TEST(ValuePool, SharedObjectsAreWrittenOnceAndSharedAgainAfterReading) {
  vm::Heap heap;
  vm::Handle array = heap.newArray(ValueType::IntArray, 2, 1, 1);
  heap.array(array)->elements = {7, 9};
  heap.retain(array);
  vm::Handle strings = heap.newArray(ValueType::StringArray, 3, 1, 1);
  vm::Handle shared = heap.newString("same");
  // Whatever the slot holds is released before its handle is overwritten, or that reference could
  // not be given back later.
  heap.release(heap.array(strings)->elements[1]);
  heap.array(strings)->elements[1] = shared;
  // The array slot took over the reference that came with the new string; the variable with id 4
  // needs one of its own.
  heap.retain(shared);
  std::vector<Value> values{{1, ValueType::IntArray, Scope::Global, array},
                            {2, ValueType::IntArray, Scope::Global, array},
                            {3, ValueType::StringArray, Scope::Global, strings},
                            {4, ValueType::String, Scope::Global, shared},
                            {5, ValueType::Float, Scope::Global, vm::floatBits(1.5f)}};
  PoolWriter writer(heap);
  writer.add(values);
  std::vector<uint8_t> pool = writer.pool(), records = writer.records(0);

  // The layout by hand: the array (count 2) at 0, 20 + 2 * 4 + 4 bytes; the string array at 32,
  // 24 + 3 * 4 bytes, its elements never assigned written as -1 and its one string right after.
  ASSERT_EQ(pool.size(), 32u + 36u + 12u + 5u);
  // In an array the reference count is at 0, the first size at 8 and the elements from 20 on; a
  // string array's elements start at 24.
  EXPECT_EQ(le32(pool, 0), 2u);
  EXPECT_EQ(le32(pool, 8), 2u);
  EXPECT_EQ(le32(pool, 20), 7u);
  EXPECT_EQ(le32(pool, 32 + 4), 32u);
  EXPECT_EQ(le32(pool, 32 + 24), 0xFFFFFFFFu);
  // The string array begins at 32 and takes 36 bytes, so its string lies at 68. The variable's
  // record below names the same offset.
  EXPECT_EQ(le32(pool, 32 + 28), 68u);
  EXPECT_EQ(le32(pool, 32 + 32), 0xFFFFFFFFu);
  EXPECT_EQ(le32(pool, 68), 2u);  // the string: an element and a variable
  EXPECT_EQ(test::zeroText(pool, 80, 5), "same");
  EXPECT_EQ(le32(records, 8), 0u);
  EXPECT_EQ(le32(records, 16 + 8), 0u);
  EXPECT_EQ(le32(records, 48 + 8), 68u);
  // A float is stored as its bits in the record's last word and takes no room in the pool.
  EXPECT_EQ(le32(records, 64 + 12), vm::floatBits(1.5f));

  vm::Heap fresh;
  size_t made;
  {
    PoolReader reader(pool, fresh);
    auto back = reader.read(records, values.size(), Scope::Global);
    ASSERT_TRUE(back);
    const std::vector<Value>& v = *back;
    EXPECT_EQ(v[0].word, v[1].word);
    fresh.array(v[0].word)->elements[0] = 11;  // one object: the change shows through both
    EXPECT_EQ(fresh.array(v[1].word)->elements[0], 11u);
    const vm::ArrayObject* back3 = fresh.array(v[2].word);
    ASSERT_EQ(back3->elements.size(), 3u);
    // An element written as -1 reads back as an empty text.
    EXPECT_EQ(fresh.text(back3->elements[0]), "");
    EXPECT_EQ(back3->elements[1], v[3].word);
    EXPECT_EQ(fresh.text(v[3].word), "same");
    EXPECT_EQ(v[4].asFloat(), 1.5f);
    // The count is taken before the release, so the check for zero below cannot pass merely
    // because nothing was created.
    made = fresh.liveObjects();
    releaseAll(fresh, v);
  }
  EXPECT_GT(made, 0u);
  // Both releaseAll and the end of the reader's block come before this check.
  EXPECT_EQ(fresh.liveObjects(), 0u);  // every count went back
  releaseAll(heap, values);
}

TEST(ValuePool, HostilePoolsAreRefusedWithoutLeaks) {
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>& pool)> build;  // returns the records
  };
  // Each builder fills the pool it is given and returns records that lead the reader to the
  // damage.
  std::vector<Case> cases{
      {"offset past the pool", [](auto& pool) {
         poolString(pool, "x");
         return recordBytes({{1, 2, 1000, 0}});
       }},
      {"string longer than the pool", [](auto& pool) {
         uint32_t at = poolString(pool, "abc");
         // The length sits 8 bytes into a string. This is the largest signed 32-bit value, so
         // adding it to an offset in 32 bits would overflow.
         test::putLe32(pool, at + 8, 0x7FFFFFFF);
         return recordBytes({{1, 2, at, 0}});
       }},
      {"unknown type", [](auto&) { return recordBytes({{1, 9, 0, 0}}); }},
      {"array sizes that overflow", [](auto& pool) {
         uint32_t at = poolIntArray(pool, 1, 1, 1, {1});
         // The three sizes multiply to 2^48, which is 0 in 32 bits and would pass for an empty
         // array.
         test::putLe32(pool, at + 8, 0x10000), test::putLe32(pool, at + 12, 0x10000), test::putLe32(pool, at + 16, 0x10000);
         return recordBytes({{1, 3, at, 0}});
       }},
      {"negative size", [](auto& pool) {
         uint32_t at = poolIntArray(pool, 1, 1, 1, {1});
         test::putLe32(pool, at + 8, 0xFFFFFFFF);
         return recordBytes({{1, 3, at, 0}});
       }},
      {"string array element naming the array (a cycle)", [](auto& pool) {
         // The pool is empty before this call, so the array itself lies at offset 0, the very
         // offset its element names.
         uint32_t at = poolStringArray(pool, 1, {0});
         return recordBytes({{1, 5, at, 0}});
       }},
      {"one offset read as two kinds", [](auto& pool) {
         uint32_t at = poolIntArray(pool, 1, 1, 1, {5});
         // The first record makes an integer array at this offset, so the second must not be
         // handed that object as a string.
         return recordBytes({{1, 3, at, 0}, {2, 2, at, 0}});
       }},
      {"objects sharing bytes", [](auto& pool) {
         // Read from 4 on, the sizes and elements of the first array make a second one (1 x 1 x 3).
         uint32_t at = poolIntArray(pool, 4, 1, 1, {3, 1, 1, 1});
         // By the array layout both end at byte 40 (20 + 16 + 4 and 4 + 20 + 12 + 4), so checking
         // bounds alone would accept the second.
         return recordBytes({{1, 3, at, 0}, {2, 3, at + 4, 0}});
       }},
      {"element offset past the pool", [](auto& pool) {
         uint32_t at = poolStringArray(pool, 2, {0xFFFFFFFF, 4000});
         // The string "kept" is read successfully before the array fails, so the refusal has to
         // give back an object already made.
         return recordBytes({{1, 2, poolString(pool, "kept"), 0}, {2, 5, at, 0}});
       }},
  };
  for (const Case& c : cases) {
    vm::Heap heap;
    std::vector<uint8_t> pool;
    // The builder has to run before the reader is created, because it is what fills the pool.
    std::vector<uint8_t> records = c.build(pool);
    {
      PoolReader reader(pool, heap);
      EXPECT_FALSE(reader.read(records, records.size() / 16, Scope::Global)) << c.what;
    }
    EXPECT_EQ(heap.liveObjects(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace sorven::persist
