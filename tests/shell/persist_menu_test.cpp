// The menu side of persistence over an assembled run: quick save and quick load with their
// questions and messages.
#include <gtest/gtest.h>

#include "common/sjis.h"
#include "common/whole_file.h"
#include "persist/save_file.h"
#include "shell/assembled_run.h"
#include "vm/bytecode_builder.h"

namespace sorven::shell {
namespace {

using platform::BoxAnswer;

// Gives every test an assembled run whose script machine stands inside an installed object, so
// that a save point can be taken without running a real script. The helpers read the results from
// outside: the save files on disk, the registry and the message boxes shown.
class QuickSaveTest : public ::testing::Test {
 protected:
  QuickSaveTest() {
    run.subsystems->reset({ResetKind::Startup});
    vm::Machine& m = run.subsystems->machine().vm();
    vm::ScriptObject* object =
        m.objects().install("START.SVO", 0, vm::test::Code().line(1).pushInt(0).ret().image(), m.readMarks());
    m.frame().position = object->base + 8;  // as in a built-in call at the start of the code
  }
  persist::Persistence& persistence() { return run.subsystems->persist().persistence(); }
  void savePoint(const std::string& info) { persistence().savePoint(info); }
  // The tests meet k from 0 to 7, the eight places of the quick save ring.
  std::filesystem::path quickFile(int k) const {
    return run.folder.path / "user" / "savedata" / ("sorven_quick" + std::to_string(k) + ".sav");
  }
  // A missing file and a file without a readable header give different texts, so a failed
  // comparison tells which of the two happened.
  std::string infoOf(int k) const {
    std::optional<std::vector<uint8_t>> file = readWholeFile(quickFile(k));
    return file ? persist::saveInfo(*file).value_or("<no magic>") : "<none>";
  }
  // Box texts are kept in Shift-JIS and converted here, because the expected literals are UTF-8.
  std::vector<std::string> shownTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : run.boxes.shown) texts.push_back(sjis::toUtf8(box.text));
    return texts;
  }

  testing::AssembledRun run;
};

// QuickNum holds the slot written last, and the next save goes to the one after it, modulo 8. With
// nothing stored the first save takes slot 1, the seventh slot 7, the eighth slot 0, and the ninth
// returns to slot 1 and replaces "save 1".
TEST_F(QuickSaveTest, EightQuickSavesFillTheRingAndTheNinthOverwritesTheOldest) {
  RuntimePersist& p = run.subsystems->persist();
  for (int i = 1; i <= 8; ++i) {
    savePoint("save " + std::to_string(i));
    p.quickSave();
  }
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(infoOf(k), "save " + std::to_string(k));
  EXPECT_EQ(infoOf(0), "save 8");
  EXPECT_EQ(run.registry.getInt("QuickNum", -1), 0);
  savePoint("save 9");
  p.quickSave();
  EXPECT_EQ(infoOf(1), "save 9");
  EXPECT_EQ(run.registry.getInt("QuickNum", -1), 1);
  EXPECT_EQ(shownTexts().back(), "クイックセーブしました");

  // Quick load takes the newest, after its question (QUICKLOAD_FAILSAFE defaults to 2).
  p.quickLoad();
  EXPECT_EQ(shownTexts().back(), "クイックロードします。よろしいですか？");
  ASSERT_TRUE(persistence().loadPending());
  // The quick load has only marked the load as pending. The reset and then loadRequestedSave carry
  // it out, and the pending request must survive that reset.
  run.subsystems->reset({ResetKind::Load});
  ASSERT_TRUE(run.subsystems->loadRequestedSave());
  EXPECT_EQ(persistence().snapshot().info, "save 9");
}

// QuicksaveFailsafe 1 makes the quick save ask first. After No the question is the only box, so no
// success message follows a save that was not made.
TEST_F(QuickSaveTest, QuestionsAnsweredNoChangeNothing) {
  RuntimePersist& p = run.subsystems->persist();
  run.registry.setInt("QuicksaveFailsafe", 1);
  savePoint("kept back");
  run.boxes.answers = {BoxAnswer::No, BoxAnswer::No};
  p.quickSave();
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"クイックセーブします。よろしいですか？"}));
  EXPECT_FALSE(std::filesystem::exists(quickFile(1)));
  p.quickLoad();
  EXPECT_FALSE(persistence().loadPending());
  EXPECT_EQ(shownTexts().size(), 2u);
}

// With QuickloadFailsafe 0 there is no question, so the first box shown is already the error
// message.
TEST_F(QuickSaveTest, QuickLoadWithoutAQuickSaveOrWithADamagedOneSaysSo) {
  RuntimePersist& p = run.subsystems->persist();
  run.registry.setInt("QuickloadFailsafe", 0);
  p.quickLoad();
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"クイックセーブされていません"}));
  // QuickNum is not stored here, so the quick load looks in slot 0. Four bytes are too short for a
  // save, and the load must be refused before it becomes pending.
  std::filesystem::create_directories(quickFile(0).parent_path());
  ASSERT_TRUE(writeFileAtomically(quickFile(0), std::vector<uint8_t>{'S', 'o', 'r', 'v'}));
  p.quickLoad();
  EXPECT_EQ(shownTexts().back(), "ロードに失敗しました");
  EXPECT_FALSE(persistence().loadPending());
}

// Without a snapshot QuickNum must stay unset as well, or the ring would point at a slot that was
// never written.
TEST_F(QuickSaveTest, AQuickSaveBeforeAnySavePointWritesNothingAndClaimsNothing) {
  persistence().reset(false, false);  // the snapshot goes
  run.subsystems->persist().quickSave();
  EXPECT_FALSE(std::filesystem::exists(quickFile(1)));
  EXPECT_EQ(run.registry.getInt("QuickNum", -1), -1);
  EXPECT_TRUE(shownTexts().empty());
}

// The console is turned on and the line logged before the save point, since the snapshot takes its
// state there.
TEST_F(QuickSaveTest, ASaveKeepsTheConsoleStateAndTheMessageLog) {
  text::MessageConsole& console = run.subsystems->text().console();
  console.turnOn(0, 0);
  console.log().appendText("logged line");
  savePoint("with text");
  EXPECT_EQ(persistence().snapshot().record.consoleOn, 1);
  run.subsystems->persist().quickSave();
  std::optional<std::vector<uint8_t>> file = readWholeFile(quickFile(1));
  ASSERT_TRUE(file);
  // The log lies at 2336 in the header block, its newest record at the end: "logged line", 0, 14.
  EXPECT_EQ(std::string(file->begin() + 2336 + 40000 - 14, file->begin() + 2336 + 40000 - 3), "logged line");
  EXPECT_EQ((*file)[2332], 1);

  // Emptying the log first proves that the line found afterwards came from the file.
  console.log().clear();
  run.subsystems->persist().quickLoad();
  run.subsystems->reset({ResetKind::Load});
  std::optional<int32_t> consoleOn = run.subsystems->loadRequestedSave();
  ASSERT_TRUE(consoleOn);
  EXPECT_EQ(*consoleOn, 1);
  auto back = console.log().at(console.log().before(text::MessageLog::kEnd).value_or(0));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->body, "logged line");
}

}  // namespace
}  // namespace sorven::shell
