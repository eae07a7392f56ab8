// Development mode's aids as the assembly connects them: the letter key C copies the message
// console's script trace, and sources dropped on the window are compiled and restart the game.

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <fstream>
#include <thread>

#include "common/sjis.h"
#include "platform/about_dialog.h"
#include "platform/clipboard.h"
#include "shell/assembled_run.h"

namespace sorven::shell {
namespace {

using testing::AssembledRun;

// The object that svasm assembles from `source`.
std::vector<uint8_t> assembled(const std::filesystem::path& folder, const std::string& source) {
  // The stream is a temporary that closes at the end of this statement, so the source is
  // completely on disk before svasm opens it.
  std::ofstream(folder / "start.s") << source;
  std::string command = std::string(SVASM_EXECUTABLE) + " " + (folder / "start.s").string() + " -o " +
                        (folder / "start.svo").string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(folder / "start.svo", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Runs the start object's entry until it waits or ends.
void runEntry(AssembledRun& run) {
  // The order matters: built-ins are registered first, then both resets run, and only then is the
  // start object loaded and the current frame pointed at its entry. A reset after that could undo
  // the position.
  RuntimeMachine& machine = run.subsystems->machine();
  run.subsystems->registerBuiltins();
  run.subsystems->reset(ResetKind::Startup);
  run.subsystems->reset(ResetKind::GameStart);
  vm::ScriptObject& start = machine.loader().readObject("start");
  machine.vm().frame().position = start.entryAddress();
  // Five passes are the upper bound, because a script that waits in a loop never empties the
  // thread list.
  for (int pass = 0; pass < 5 && !machine.vm().threads().empty(); ++pass) run.subsystems->runThreadSlices();
}

TEST(DevelopmentAids, TheLetterKeyCCopiesTheConsolesScriptTrace) {
  sorven::testing::TempFolder scratch;
  AssembledRun run(testing::GameFiles{{"start.svo", assembled(scratch.path, R"(
.entry main
main:
    line 3
    textctl "w"
    text "一行目"
    line 9
    push.i 0
    return
)")}});
  runEntry(run);
  EXPECT_TRUE(run.subsystems->machine().developmentKey('C'));
  EXPECT_EQ(sjis::toUtf8(run.subsystems->machine().clipboard().text()), "START.svs(3)\n一行目\r\n\r\n");
  // A letter without a function is reported as not handled.
  EXPECT_FALSE(run.subsystems->machine().developmentKey('D'));
}


// The entry lets the window take dropped sources in `mode` and then waits.
std::string dropGame(int mode) {
  // The mode is pushed as the one argument of drag_accept_files. The endless wait keeps the main
  // thread alive, so a test can see whether a drop asked it to end.
  return ".entry main\nmain:\n    line 1\n    push.i " + std::to_string(mode) +
         "\n    builtin.pop drag_accept_files, 1\nloop:\n    push.i 100\n    builtin.pop wait, 1\n    jmp loop\n";
}

// Drops `file` and gives the compiler up to five seconds.
void dropAndWait(AssembledRun& run, const std::filesystem::path& file) {
  run.window->drop(file.string());
  // 500 turns of 10 ms make the five seconds. serviceMedia runs in each turn, as the main loop is
  // not running here to do it, and the loop stops as soon as the compiler is done.
  for (int i = 0; i < 500 && run.subsystems->machine().droppedSources().compiling(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    run.subsystems->serviceMedia();
  }
  // Separates a compile that ran out of time from one that finished, so later checks don't judge a
  // half-done result.
  EXPECT_FALSE(run.subsystems->machine().droppedSources().compiling());
}

class DroppedSources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder's own compiler: svasm under the compiler's name.
    std::filesystem::create_symlink(SVASM_EXECUTABLE, sources.path / "SorvenCompile");
    // The upper-case extension is on purpose: the drop must accept it, and the object still comes
    // out as Scene.svo.
    std::ofstream(sources.path / "Scene.SVS") << ".entry main\nmain:\n    push.i 0\n    return\n";
    std::ofstream(sources.path / "broken.txt") << "no such instruction\n";
    std::ofstream(sources.path / "picture.png") << "";
  }
  bool mainThreadAskedToEnd(AssembledRun& run) {
    vm::Thread* main = run.subsystems->machine().vm().mainThread();
    // A missing main thread gives false, so the positive check in the mode 2 test can't pass
    // merely because the thread is gone.
    return main && main->state != vm::ThreadState::Running;
  }
  // The start object is built in scratch and the dropped files lie in sources beside the compiler
  // link, so the objects checked for can only come from a drop.
  sorven::testing::TempFolder scratch, sources;
};

TEST_F(DroppedSources, ACompiledSourceInModeTwoAsksEveryThreadToEnd) {
  AssembledRun run(testing::GameFiles{{"start.svo", assembled(scratch.path, dropGame(2))}});
  runEntry(run);
  EXPECT_TRUE(run.window->acceptsDrops);
  int moviesClosed = 0;
  run.subsystems->machine().droppedSources().closeMoviesWith([&] { ++moviesClosed; });
  // The picture is dropped without waiting, since no compile may even begin for it.
  run.window->drop((sources.path / "picture.png").string());
  EXPECT_FALSE(run.subsystems->machine().droppedSources().compiling()) << "only sources are compiled";
  EXPECT_EQ(moviesClosed, 0);
  dropAndWait(run, sources.path / "broken.txt");
  EXPECT_FALSE(mainThreadAskedToEnd(run)) << "a failed compile restarts nothing";
  // After a failed compile no source may remain pending, or a later restart could pick it up.
  EXPECT_TRUE(run.subsystems->machine().droppedSources().pendingSource().empty());
  dropAndWait(run, sources.path / "Scene.SVS");
  EXPECT_TRUE(std::filesystem::exists(sources.path / "Scene.svo"));
  EXPECT_TRUE(mainThreadAskedToEnd(run));
  // The two are broken.txt and Scene.SVS: the movie window closes when a source is dropped,
  // whether or not it compiles. The picture did not count.
  EXPECT_EQ(moviesClosed, 2) << "each source dropped closes the movie window";
}

TEST_F(DroppedSources, ModeOneCompilesWithoutRestartingAndModeZeroTakesNoDrops) {
  AssembledRun run(testing::GameFiles{{"start.svo", assembled(scratch.path, dropGame(1))}});
  runEntry(run);
  dropAndWait(run, sources.path / "Scene.SVS");
  EXPECT_TRUE(std::filesystem::exists(sources.path / "Scene.svo"));
  // Mode 1 stops after the compile: the new object is on disk, but the running script goes on.
  EXPECT_FALSE(mainThreadAskedToEnd(run));
  // Changing the mode takes effect on the window at once, without a reset or a new frame.
  run.subsystems->machine().droppedSources().setMode(0);
  EXPECT_FALSE(run.window->acceptsDrops);
}

TEST(DevelopmentAids, TheDebugBarShowsItsHintThenTheWatchedVariables) {
  sorven::testing::TempFolder scratch;
  AssembledRun run(testing::GameFiles{{"start.svo", assembled(scratch.path, R"(
.entry main
main:
    line 1
    push.i 42
    set.i.pop @answer@GLOBAL
    push.i 0
    return
)")}});
  // The bar has its hint as soon as the run is assembled, before any script has started. The
  // ASSERT guards the dereference that follows.
  ASSERT_TRUE(run.window->statusText);
  EXPECT_TRUE(sjis::toUtf8(*run.window->statusText).starts_with("ヘルプ -> バージョン情報で変数のウオッチが可能です"));
  runEntry(run);
  run.subsystems->machine().setWatchList("@answer #nothing");
  run.subsystems->composeFrame();
  EXPECT_EQ(run.window->statusText, "42 ??? ");
}

TEST(DevelopmentAids, ForceDistributeLeavesTheDebugBarOut) {
  // These settings replace the default text of AssembledRun, so its 64 x 48 screen size is not in
  // force here.
  AssembledRun run({}, "FORCEDISTRIBUTE\t1\n");
  EXPECT_FALSE(run.window->statusText);
  run.subsystems->machine().setWatchList("@answer");
  // Composing a frame is what fills the bar in the test above; here it must leave the status text
  // unset even with a watch list.
  run.subsystems->composeFrame();
  EXPECT_FALSE(run.window->statusText);
}

// The about dialog's answer, given by the test; what it was shown is kept.
class ScriptedAbout final : public platform::AboutDialogs {
 public:
  // The machine takes ownership of the dialog, so what it was shown goes into a vector of the
  // test, which also lets two dialogs share one record.
  explicit ScriptedAbout(std::optional<platform::DebugSwitches> answer, std::vector<platform::DebugSwitches>& shown)
      : answer_(std::move(answer)), shown_(shown) {}
  std::optional<platform::DebugSwitches> showDebugAbout(const std::string&, const platform::AboutText&,
                                                        const platform::DebugSwitches& switches,
                                                        const std::function<void(const std::string&)>&) override {
    shown_.push_back(switches);
    return answer_;
  }

 private:
  std::optional<platform::DebugSwitches> answer_;
  std::vector<platform::DebugSwitches>& shown_;
};

TEST(DevelopmentAids, TheDebugAboutDialogWritesEverySwitchOnOkAndNothingOnCancel) {
  sorven::testing::TempFolder scratch;
  AssembledRun run(testing::GameFiles{{"start.svo", assembled(scratch.path, dropGame(0))}});
  runEntry(run);
  RuntimeMachine& machine = run.subsystems->machine();
  std::vector<platform::DebugSwitches> shown;
  machine.useAboutDialogs(std::make_unique<ScriptedAbout>(std::nullopt, shown));
  // The call returns true even though the dialog was cancelled, so the result does not tell
  // whether anything changed.
  EXPECT_TRUE(machine.showDebugAbout());
  EXPECT_EQ(run.window->title, "START(1)") << "the current position, as the dialog opens";
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], platform::DebugSwitches{}) << "the registry defaults";
  // Cancelling must not write the defaults either: the key stays absent, not empty.
  EXPECT_FALSE(run.registry.find("WatchList"));

  platform::DebugSwitches changed;
  changed.reportNoVoice = changed.reportNoPic = changed.fastVoicePlay = true;
  changed.logNoVoice = changed.logNoPic = changed.autoOpenErrorLine = false;
  changed.watchList = "@answer";
  changed.editor = "ed %fn%";
  machine.useAboutDialogs(std::make_unique<ScriptedAbout>(changed, shown));
  EXPECT_TRUE(machine.showDebugAbout());
  // The registry names have to match letter for letter, ReprotNoVoice and ReprotNoPic included,
  // since values are stored and found under exactly these names. Switches are stored as the text 1
  // or 0.
  for (auto [name, value] : {std::pair{"ReprotNoVoice", "1"}, {"LogNoVoice", "0"}, {"ReprotNoPic", "1"},
                             {"LogNoPic", "0"}, {"FastVoicePlay", "1"}, {"AutoOpenErrorLine", "0"},
                             {"WatchList", "@answer"}, {"Editor", "ed %fn%"}})
    EXPECT_EQ(run.registry.find(name), value) << name;
  // The new command is in use at once, not only after the next start.
  EXPECT_EQ(machine.sourceEditor().command(), "ed %fn%");
  EXPECT_FALSE(run.report.hooks().openInEditor) << "errors no longer open the editor";
  run.subsystems->composeFrame();
  EXPECT_EQ(run.window->statusText, "??? ");
}

}  // namespace
}  // namespace sorven::shell
