// The letter key C of development mode copies the message console's script trace, as the
// assembly connects them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "common/sjis.h"
#include "platform/clipboard.h"
#include "shell/assembled_run.h"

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

// Runs the start object's entry until it waits or ends.
void runEntry(AssembledRun& run) {
  RuntimeMachine& machine = run.subsystems->machine();
  run.subsystems->registerBuiltins();
  run.subsystems->reset(ResetKind::Startup);
  run.subsystems->reset(ResetKind::GameStart);
  vm::ScriptObject& start = machine.loader().readObject("start");
  machine.vm().frame().position = start.entryAddress();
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
  EXPECT_FALSE(run.subsystems->machine().developmentKey('D'));
}

}  // namespace
}  // namespace sorven::shell
