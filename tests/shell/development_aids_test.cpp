// Development mode's aids around the message text: the script position in the window title
// and the script trace that the letter key C copies.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "common/sjis.h"
#include "platform/clipboard.h"
#include "shell/assembled_run.h"
#include "vm/traced_text.h"

namespace sorven::shell {
namespace {

using testing::AssembledRun;

// The object that svasm assembles from `source`.
std::vector<uint8_t> assembled(const std::filesystem::path& folder, const std::string& source) {
  std::ofstream(folder / "start.s") << source;
  std::string command = std::string(SVASM_EXECUTABLE) + " " + (folder / "start.s").string() + " -o " +
                        (folder / "start.svo").string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(folder / "start.svo", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Runs the start object's entry until it waits or ends, with the play modes `skipping` asks.
void runEntry(AssembledRun& run, bool skipping = false) {
  RuntimeMachine& machine = run.subsystems->machine();
  run.subsystems->registerBuiltins();
  run.subsystems->reset(ResetKind::Startup);
  run.subsystems->reset(ResetKind::GameStart);
  run.subsystems->input().state().modes().forcedSkip = skipping;
  vm::ScriptObject& start = machine.loader().readObject("start");
  machine.vm().frame().position = start.entryAddress();
  for (int pass = 0; pass < 5 && !machine.vm().threads().empty(); ++pass) run.subsystems->runThreadSlices();
}

TEST(DevelopmentAids, APrintedMessageShowsItsPositionInTheTitleAndTheTraceHoldsItsText) {
  sorven::testing::TempFolder scratch;
  AssembledRun run(testing::GameFiles{{"start.svo", assembled(scratch.path, R"(
.entry main
main:
    line 3
    textctl "w"
    text "一行目"
    textctl "n"
    line 4
    text "二行目"
    show
    line 9
    push.i 0
    return
)")}});
  runEntry(run);
  EXPECT_EQ(run.window->title, "START(4)");
  run.subsystems->machine().developmentKey('C');
  EXPECT_EQ(sjis::toUtf8(run.subsystems->machine().clipboard().text()), "START.svs(3)\n一行目\n二行目\r\n\r\n");
}

TEST(DevelopmentAids, WhileSkippingTheTitleStays) {
  sorven::testing::TempFolder scratch;
  AssembledRun run(testing::GameFiles{{"start.svo", assembled(scratch.path, ".entry main\nmain:\n    line 2\n    text \"a\"\n    show\n"
                                                          "    push.i 0\n    return\n")}});
  runEntry(run, true);
  EXPECT_EQ(run.window->title, "TEST");
}

TEST(DevelopmentAids, TheTraceKeepsAtMostEightKilobytesFromItsPosition) {
  vm::ScriptTrace trace;
  trace.restart("A.svs(1)\n");
  trace.add(std::string(9000, 'x'));
  trace.add("more");
  EXPECT_EQ(trace.text().size(), vm::ScriptTrace::kCapacity);
  EXPECT_TRUE(trace.text().starts_with("A.svs(1)\nxxx"));
  trace.restart("B.svs(2)\n");
  EXPECT_EQ(trace.text(), "B.svs(2)\n");
}

}  // namespace
}  // namespace sorven::shell
