/*
 * Checks the system file, which holds persistent variables and the hashes of seen names, and then
 * the name table and slot file names by themselves. Files are encoded, compared with fixed offsets
 * and decoded into a fresh heap, so a string that comes back must have come from the file. The
 * damage cases separate a file too short for its table from one whose variables alone are lost.
 */
#include "persist/system_file.h"

#include <gtest/gtest.h>

#include "common/hash.h"
#include "persist/independent_save.h"
#include "persist/slots.h"

namespace sorven::persist {
namespace {

using vm::Scope;
using vm::ValueType;

TEST(SystemFile, PersistentVariablesAndSeenNamesComeBack) {
  vm::Heap heap;
  vm::VariableTable persistent;
  persistent.records() = {{crc32("#n"), ValueType::Int, Scope::Persistent, 3},
                          {crc32("#name"), ValueType::String, Scope::Persistent, heap.newString("\x83\x51\x81\x5B\x83\x80")}};
  SeenNames seen;
  ASSERT_EQ(seen.add("CG01.png"), 0);
  ASSERT_EQ(seen.add("ev02"), 0);
  std::vector<uint8_t> file = encodeSystemFile(persistent.records(), heap, seen);

  // By the layout: magic, N, P, then the table's first entries in order of addition.
  ASSERT_EQ(file.size(), 40024u + 32u + 12u + 7u);
  // The explicit length 16 takes the zero byte into the comparison.
  EXPECT_EQ(std::string(file.begin(), file.begin() + 16), std::string("SorvenSysV1.100\0", 16));
  EXPECT_EQ(test::le32(file, 16), 2u);
  // The pool is 19 bytes: a 12-byte string header, six bytes of text and a zero.
  EXPECT_EQ(test::le32(file, 20), 19u);
  EXPECT_EQ(test::le32(file, 24), crc32("cg01"));
  EXPECT_EQ(test::le32(file, 28), crc32("ev02"));
  // Table places not yet used hold 0.
  EXPECT_EQ(test::le32(file, 32), 0u);

  vm::Heap fresh;
  vm::VariableTable back;
  SeenNames seenBack;
  ASSERT_EQ(decodeSystemFile(file, fresh, back, seenBack), SystemFileState::Read);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back.records()[0].word, 3u);
  EXPECT_EQ(fresh.text(back.records()[1].word), "\x83\x51\x81\x5B\x83\x80");
  // Extension and letter case are dropped on both sides, so this finds the entry added as
  // CG01.png.
  EXPECT_TRUE(seenBack.contains("cg01.BMP"));
  EXPECT_FALSE(seenBack.contains("cg02"));
  // The table's string references go back while the heap they belong to still exists.
  back.clear(fresh);
  persistent.clear(heap);
}

TEST(SystemFile, ADamagedFileKeepsTheTableAndStartsWithoutVariables) {
  vm::Heap heap;
  vm::VariableTable persistent;
  persistent.records() = {{1, ValueType::String, Scope::Persistent, heap.newString("x")}};
  SeenNames seen;
  seen.add("a");
  std::vector<uint8_t> good = encodeSystemFile(persistent.records(), heap, seen);
  persistent.clear(heap);

  auto stateOf = [&](std::vector<uint8_t> file, bool* tableKept) {
    vm::Heap h;
    vm::VariableTable table;
    SeenNames names;
    SystemFileState state = decodeSystemFile(file, h, table, names);
    *tableKept = names.contains("a");
    EXPECT_TRUE(state == SystemFileState::Read || table.size() == 0);
    // The one variable is a string, so a successful read leaves one live object and one record,
    // and a damaged file must leave none of either.
    EXPECT_EQ(h.liveObjects(), table.size());
    table.clear(h);
    return state;
  };
  bool kept = false;
  std::vector<uint8_t> wrongMagic = good;
  wrongMagic[3] = 'X';
  EXPECT_EQ(stateOf(wrongMagic, &kept), SystemFileState::Damaged);
  EXPECT_TRUE(kept);
  EXPECT_EQ(stateOf(std::vector<uint8_t>(good.begin(), good.end() - 1), &kept), SystemFileState::Damaged);
  EXPECT_TRUE(kept);
  std::vector<uint8_t> badOffset = good;
  // The first record starts at 40024 and its pool offset lies 8 bytes in. Moved from 0 to 4, it
  // leaves 10 of the pool's 14 bytes, fewer than a string header takes.
  test::putLe32(badOffset, 40024 + 8, 4);
  EXPECT_EQ(stateOf(badOffset, &kept), SystemFileState::Damaged);
  // The fixed part is 16 + 4 + 4 + 10000 * 4 = 40024 bytes. One byte less counts as no file at
  // all, so the names are not kept either.
  EXPECT_EQ(stateOf(std::vector<uint8_t>(good.begin(), good.begin() + 40023), &kept), SystemFileState::Absent);
  EXPECT_FALSE(kept);
}

TEST(SeenNames, AFullTableRefusesNewNamesButKnowsTheOldOnes) {
  SeenNames seen;
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(seen.add("name" + std::to_string(i)), 0);
  EXPECT_EQ(seen.add("another"), -1);
  // This reduces to name17, which is already in the table, and so succeeds although the table is
  // full.
  EXPECT_EQ(seen.add("NAME17.ogg"), 0);
  EXPECT_TRUE(seen.contains("name9999"));
  EXPECT_FALSE(seen.contains("another"));
}

TEST(SeenNames, NamesAreCutAtTheirFirstDotAndFoldedToLowerCase) {
  EXPECT_EQ(SeenNames::hashOf("Ev01.Part2.png"), crc32("ev01"));
  // Full-width Ａ (0x82 0x60) folds to ａ (0x82 0x81).
  EXPECT_EQ(SeenNames::hashOf("\x82\x60.x"), crc32("\x82\x81"));
}

TEST(Slots, SlotNumbersNameTheirFiles) {
  struct Case {
    int32_t slot, quickNum;
    const char* file;
  };
  // The quick number counts down from QuickNum as the slot goes up and wraps by 8: slot 10010 with
  // QuickNum 5 gives 5 - 7 = -2, hence quick6, and slot 10000 with QuickNum 2 gives 2 + 3 = 5.
  for (const Case& c : {Case{-5, 0, "savedata\\sorven_last.sav"}, Case{10001, 3, "savedata\\sorven_last.sav"},
                        Case{0, 0, "savedata\\sorven_0000.sav"}, Case{9999, 0, "savedata\\sorven_9999.sav"},
                        Case{10003, 5, "savedata\\sorven_quick5.sav"}, Case{10004, 5, "savedata\\sorven_quick4.sav"},
                        Case{10010, 5, "savedata\\sorven_quick6.sav"}, Case{10000, 2, "savedata\\sorven_quick5.sav"},
                        Case{10008, 2, "savedata\\sorven_quick5.sav"}, Case{10020, 0, "savedata\\sorven_quick-1.sav"}})
    EXPECT_EQ(slotFileName(c.slot, c.quickNum), c.file) << c.slot;
  // The numbered form gives 10001 no special meaning, whereas slotFileName maps it to the
  // automatic save.
  EXPECT_EQ(numberedFileName(10001), "savedata\\sorven_10001.sav");
}

}  // namespace
}  // namespace sorven::persist
