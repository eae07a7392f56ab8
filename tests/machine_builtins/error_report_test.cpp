// The script error report: the location prefix, the retryable box, the debug log.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "vm/desktop/error_report.h"
#include "vm/machine_fixture.h"

namespace sorven::vm::test {
namespace {

// Answers Retry as many times as retriesLeft says and Cancel from then on. The counter goes on
// below zero, which still means Cancel.
class ScriptedBoxes final : public platform::MessageBoxes {
 public:
  platform::BoxAnswer show(const platform::BoxRequest& r) override {
    shown.push_back(r.text);
    return retriesLeft-- > 0 ? platform::BoxAnswer::Retry : platform::BoxAnswer::Cancel;
  }
  int retriesLeft = 0;
  std::vector<std::string> shown;
};


// The script calls f1 to f4 and then fail, so the active lines from the outside in are 1, 11, 21,
// 31, 41 and 99. Only the last four appear in the report, outermost first, and the message then
// starts on a new line.
TEST_F(MachineTest, ErrorReportPrefixesTheFourInnermostFrames) {
  ScriptedBoxes boxes;
  ErrorReport report(boxes, true, "title");
  Code code;
  code.line(1).call("$f1@GLOBAL", 0).ret();
  for (int i = 1; i <= 4; ++i)
    code.label("f" + std::to_string(i)).line(static_cast<uint16_t>(10 * i + 1))
        .call(i < 4 ? "$f" + std::to_string(i + 1) + "@GLOBAL" : "$fail@GLOBAL", 0).ret();
  code.label("fail").line(99).builtin("boom", 0).ret();
  // Maps the called function names to the labels in the code; f1 to f4 are added in the loop
  // below.
  std::map<std::string, std::string> functions{{"$fail@GLOBAL", "fail"}};
  for (int i = 1; i <= 4; ++i) functions["$f" + std::to_string(i) + "@GLOBAL"] = "f" + std::to_string(i);
  report.attach(&m);
  m.addPlain("boom", [&](BuiltinCall&) { report.report("broken"); });
  ScriptObject& o = load("deep", code.image(functions));
  // One Retry lets the first run finish. The second run gets Cancel, which surfaces as
  // RuntimeExit.
  boxes.retriesLeft = 1;
  start(o);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], "DEEP.SVO(21).DEEP.SVO(31).DEEP.SVO(41).DEEP.SVO(99) : \nbroken");
  // Cancel ends the runtime; distribution mode is silent.
  EXPECT_THROW(start(o), RuntimeExit);
  ErrorReport silent(boxes, false, "title");
  silent.report("quiet");
  // The count is still the two boxes of the two runs above.
  EXPECT_EQ(boxes.shown.size(), 2u);
  ErrorReport one(boxes, true, "title");
  one.attach(&m);
  boxes.retriesLeft = 1;
  m.reset();
  // Sets up a single frame by hand: the position lies inside the loaded object, which supplies the
  // file name, and the line is set directly. With one frame the message stays on the same line.
  m.frame().position = o.base;
  m.frame().line = 5;
  one.report("x");
  EXPECT_EQ(boxes.shown.back(), "DEEP.SVO(5) : x");
}

TEST_F(MachineTest, ErrorsAndWarningsGoToTheDebugLogWithTheirLocation) {
  // The same steps run in both modes. Outside development neither hook is called and no box
  // appears.
  for (bool development : {true, false}) {
    ScriptedBoxes boxes;
    std::vector<std::string> log;
    int playModesOff = 0;
    ErrorReportHooks hooks;
    hooks.debugLog = [&](const std::string& text) { log.push_back(text); };
    hooks.playModesOff = [&] { ++playModesOff; };
    ErrorReport report(boxes, development, "title", hooks);
    report.attach(&m);
    ScriptObject& o = load("where", Code().line(3).ret().image());
    m.reset();
    m.frame().position = o.base;
    m.frame().line = 3;
    boxes.retriesLeft = 1;
    report.warn("careful");
    EXPECT_TRUE(boxes.shown.empty());  // a warning is only logged
    report.report("wrong");
    if (development) {
      EXPECT_EQ(log, (std::vector<std::string>{"WHERE.SVO(3) : careful", "WHERE.SVO(3) : wrong"}));
      EXPECT_EQ(boxes.shown, (std::vector<std::string>{"WHERE.SVO(3) : wrong"}));
      // Only the error turned the play modes off; the warning did not.
      EXPECT_EQ(playModesOff, 1);
    } else {
      EXPECT_TRUE(log.empty());
      EXPECT_TRUE(boxes.shown.empty());
      EXPECT_EQ(playModesOff, 0);
    }
  }
}

}  // namespace
}  // namespace sorven::vm::test
