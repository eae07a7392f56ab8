/*
 * Checks what the save and load dialogs list, using real files in a temporary folder. Saves are
 * written through the independent layout writer, and slotPage then finds them through the path
 * link given to Persistence. Numbered pages, the page of automatic and quick saves, and the choice
 * of the first tab are covered in turn.
 */
#include "persist/slot_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "common/sjis.h"
#include "common/whole_file.h"
#include "persist/independent_save.h"
#include "persist/persistence.h"
#include "persist/slots.h"
#include "vm/machine_fixture.h"

namespace sorven::persist {
namespace {

namespace fs = std::filesystem;

// The member order matters: folder and quickNum are initialised before persistence, whose links
// refer to both. The process id in the folder name keeps parallel runs apart.
class SlotPageTest : public vm::test::MachineTest {
 protected:
  SlotPageTest() : persistence(m, links()) { fs::create_directories(folder / "savedata"); }
  ~SlotPageTest() override { fs::remove_all(folder); }
  PersistenceLinks links() {
    PersistenceLinks l;
    l.userDataPath = [this](std::string_view name) {
      std::string path(name);
      // File names arrive with backslashes, which are ordinary name characters here, so they are
      // turned into directory separators.
      std::replace(path.begin(), path.end(), '\\', '/');
      return folder / path;
    };
    // The link reads the member at the time of the call, so a test may change quickNum after
    // construction.
    l.quickNum = [this] { return quickNum; };
    return l;
  }
  // A save file made by the layout alone, with `info` (UTF-8).
  void saveWithInfo(const std::string& relative, const std::string& info) {
    test::LayoutSave s;
    s.info = sjis::fromUtf8(info);
    s.frames.push_back({});
    ASSERT_TRUE(writeFileAtomically(folder / relative, test::writeLayout(s)));
  }

  fs::path folder = fs::temp_directory_path() / ("sorven_slots_" + std::to_string(::getpid()));
  int32_t quickNum = 5;
  Persistence persistence;
};

TEST_F(SlotPageTest, NumberedPagesListTenSlotsWithTheirTextsTimesAndMark) {
  saveWithInfo("savedata/sorven_0101.sav", "第一章∵森の中");
  saveWithInfo("savedata/sorven_0102.sav", "only a comment");
  std::ofstream(folder / "savedata/sorven_0103.sav") << "not a save";
  // Page bases are 100 apart while labels run on by ten a page: slot 101 is labelled 1, slot 110
  // is 10, and slot 1001, on the tenth page, is 91. The last argument is the slot to mark.
  std::vector<SlotRow> page = slotPage(persistence, 101, 102);
  ASSERT_EQ(page.size(), 10u);
  EXPECT_EQ(page[0].label, "  1");
  EXPECT_EQ(page[9].label, " 10");
  EXPECT_EQ(page[9].slot, 110);
  EXPECT_EQ(sjis::toUtf8(page[0].chapter), "第一章");
  EXPECT_EQ(sjis::toUtf8(page[0].comment), "森の中");
  // Without the ∵ mark the whole text counts as comment and the chapter stays empty.
  EXPECT_EQ(page[1].chapter, "");
  EXPECT_EQ(page[1].comment, "only a comment");
  EXPECT_EQ(page[0].time.size(), 17u);  // "YY/MM/DD hh:mm:ss"
  EXPECT_EQ(page[2].time, "");          // a wrong magic counts as no file
  EXPECT_FALSE(page[0].marked);
  EXPECT_TRUE(page[1].marked);
  std::vector<SlotRow> last = slotPage(persistence, 1001, 0);
  EXPECT_EQ(last[0].label, " 91");
  EXPECT_EQ(last[9].label, "100");
}

TEST_F(SlotPageTest, TheAutoQuickPageListsTheAutomaticSaveAndTheQuickSavesNewestFirst) {
  saveWithInfo("savedata/sorven_last.sav", "auto");
  saveWithInfo("savedata/sorven_quick5.sav", "newest");  // QuickNum 5
  saveWithInfo("savedata/sorven_quick4.sav", "older");
  std::vector<SlotRow> page = slotPage(persistence, kAutoQuickBase, 0);
  std::vector<int32_t> slots;
  std::vector<std::string> labels;
  for (const SlotRow& r : page) slots.push_back(r.slot), labels.push_back(r.label);
  // With QuickNum 5, slot 10003 is the file quick5 and slot 10004 is quick4, which gives the
  // newest-first order. The second row has no label and keeps the plain number 1102.
  EXPECT_EQ(slots, (std::vector<int32_t>{10001, 1102, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010}));
  EXPECT_EQ(labels, (std::vector<std::string>{"Auto", "", "Q 01", "Q 02", "Q 03", "Q 04", "Q 05", "Q 06", "Q 07", "Q 08"}));
  EXPECT_EQ(page[2].comment, "newest");
  EXPECT_EQ(page[3].comment, "older");
  // No slot was passed for marking, yet the automatic save and the newest quick save are marked.
  EXPECT_TRUE(page[0].marked);
  EXPECT_TRUE(page[2].marked);
  EXPECT_FALSE(page[3].marked);
}

TEST_F(SlotPageTest, TheSaveDialogNeverShowsTheAutoQuickPage) {
  SlotDialogSpec save = slotDialogSpec(persistence, false, 0, 1101);
  EXPECT_EQ(save.tabs.size(), 10u);
  // The requested first slot 1101 belongs to the eleventh tab, which the save dialog lacks, so it
  // falls back to the first.
  EXPECT_EQ(save.firstTab, 0);
  EXPECT_EQ(sjis::toUtf8(save.caption), "データのセーブ");
  SlotDialogSpec load = slotDialogSpec(persistence, true, 0, 1101);
  ASSERT_EQ(load.tabs.size(), 11u);
  EXPECT_EQ(load.tabs.back(), "Auto / Quick");
  EXPECT_EQ(load.firstTab, 10);
  // Page index is (slot - 101) / 100, so 301 gives 2. The value -99 also divides evenly, to -2,
  // and has to be refused by range.
  EXPECT_EQ(firstPage(301, false), 2);
  EXPECT_EQ(firstPage(555, true), 0);  // not a page's first slot
  EXPECT_EQ(firstPage(-99, true), 0);
  EXPECT_EQ(pageBase(10), 1101);
}

}  // namespace
}  // namespace sorven::persist
