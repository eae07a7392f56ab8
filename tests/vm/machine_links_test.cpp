// What the text and line instructions hand to the message layout and the debugger link.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/script_errors.h"
#include "vm/bytecode_builder.h"
#include "vm/machine.h"

namespace sorven::vm::test {
namespace {

// Records every call as "append:...", "show" or "control:...".
class RecordingLayout final : public TextOutput {
 public:
  void append(std::string_view sjis) override { calls.push_back("append:" + std::string(sjis)); }
  bool show() override {
    calls.push_back("show");
    if (duringShow) std::exchange(duringShow, nullptr)();
    return fullPages-- <= 0;
  }
  void control(std::string_view control) override { calls.push_back("control:" + std::string(control)); }
  bool insideQuotation() const override { return quotation; }

  std::vector<std::string> calls;
  int fullPages = 0;  // prints answered "not all of it yet"
  bool quotation = false;
  std::function<void()> duringShow;  // once, inside the next print
};

struct SeenLine {
  int32_t threadId, depth;
  std::string objectName;
  int32_t line;
  bool operator==(const SeenLine&) const = default;
};

class RecordingDebugger final : public DebuggerLink {
 public:
  void atLine(const LinePosition& p) override { lines.push_back({p.threadId, p.depth, p.objectName, p.line}); }
  std::vector<SeenLine> lines;
};

class MachineLinksTest : public ::testing::Test {
 protected:
  MachineLinksTest() : m(errors, {layout, &debugger}) {
    // The stack top at the probe shows that the controls took their values.
    m.addPlain("probe", [this](BuiltinCall&) { layout.calls.push_back("probe@" + std::to_string(m.stackTop())); });
  }
  ScriptObject& run(const Code& code, const std::map<std::string, std::string>& functions = {}) {
    ScriptObject& object = *m.objects().install(normaliseObjectName("story"), 0, code.image(functions, 16),
                                                m.readMarks());
    m.reset();
    m.frame().position = object.entryAddress();
    for (int pass = 0; pass < 10 && m.mainThread(); ++pass) {
      m.makeCurrent(m.mainThread());
      m.runSlice();
    }
    return object;
  }
  static Code& control(Code& code, const std::string& name) { return code.op(Op::TextControl).bytes(name + '\0'); }

  RecordingScriptErrors errors;
  RecordingLayout layout;
  RecordingDebugger debugger;
  Machine m;
};

TEST_F(MachineLinksTest, ControlsAreFormattedForTheLayoutAndDValuesAreText) {
  Code code;
  code.builtin("probe", 0, false).op(Op::Text).bytes(std::string("ab\0", 3));
  control(code.pushInt(7), "d");
  control(code.pushInt(INT32_MIN), "d");
  control(code.pushFloat(1.5f), "d");
  control(code.pushString("x"), "d");
  control(code.pushInt(2).pushInt(-1), "c");  // the first field is on top
  control(code.pushString("face").pushInt(4).pushInt(3).pushInt(2).pushInt(1), "f");
  control(code.pushString("evt"), "x");
  control(code, "n");
  control(code, "pw");  // a letter without fields passes its whole name
  run(code.builtin("probe", 0).ret());
  EXPECT_EQ(layout.calls, (std::vector<std::string>{
                              "probe@1", "append:ab", "append:7", "append:-2147483648", "append:1.500000", "append:x",
                              "control:c0xffffffff0x00000002",
                              "control:f0x000000010x000000020x000000030x00000004face", "control:xevt",
                              "control:n", "control:pw", "probe@1"}));
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(MachineLinksTest, NewlineInsideAQuotationIsPassedAsTheParagraphKeepingOne) {
  layout.quotation = true;
  Code code;
  run(control(code, "n").ret());
  EXPECT_EQ(layout.calls, (std::vector<std::string>{"control:N"}));
}

TEST_F(MachineLinksTest, PrintRunsAgainUntilTheLayoutHasTakenAllTheText) {
  layout.fullPages = 2;
  run(Code().op(Op::Show).builtin("probe", 0).ret());
  EXPECT_EQ(layout.calls, (std::vector<std::string>{"show", "show", "show", "probe@1"}));
}

TEST_F(MachineLinksTest, APrintThatCalledAHandlerRunsAgainOnceTheHandlerHasReturned) {
  layout.fullPages = 1;
  // The layout fires an event whose handler runs in the printing thread, as the line event does.
  layout.duringShow = [this] { m.enterFunction(m.findFunction(crc32("$h@GLOBAL")), 0, true); };
  run(Code().op(Op::Show).builtin("probe", 0).ret()
          .label("h").pushString("handler").builtin("probe", 0).pushInt(0).ret(),
      {{"$h@GLOBAL", "h"}});
  EXPECT_EQ(layout.calls, (std::vector<std::string>{"show", "probe@3", "show", "probe@1"}));
}

TEST_F(MachineLinksTest, AWaitingBuiltinThatCalledAHandlerIsCalledAgainAfterIt) {
  // As console_replay does: the first call fires an event into its own thread and is not done.
  int calls = 0;
  m.addWaiting("replay_step", [&](BuiltinCall&) {
    layout.calls.push_back("step" + std::to_string(++calls));
    if (calls == 1) m.enterFunction(m.findFunction(crc32("$h@GLOBAL")), 0, true);
    return calls > 1;
  });
  run(Code().builtin("replay_step", 0, false).builtin("probe", 0).ret()
          .label("h").pushString("handler").builtin("probe", 0).pushInt(0).ret(),
      {{"$h@GLOBAL", "h"}});
  EXPECT_EQ(layout.calls, (std::vector<std::string>{"step1", "probe@3", "step2", "probe@1"}));
}

// As console_on does: a plain built-in fires an event with arguments into its own thread.
TEST_F(MachineLinksTest, APlainBuiltinsHandlersRunWithTheirArgumentsBeforeTheResultIsUsed) {
  const uint32_t event = crc32("evt");
  m.addPlain("args", [this](BuiltinCall& c) {
    std::string seen = "args";
    for (int i = 0; i < c.argCount(); ++i) seen += " " + std::to_string(c.intArg(i));
    // In the call's own frame, the stack holds nothing of the call any more.
    if (m.current()->depth == 0) seen += " @" + std::to_string(m.stackTop());
    layout.calls.push_back(seen);
  });
  for (int argc : {0, 2})
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::to_string(argc) + (keep ? " keep" : ""));
      layout.calls.clear();
      const std::string name = "fire" + std::to_string(argc) + (keep ? "k" : "");
      m.addPlain(name, [&, this](BuiltinCall& c) {
        m.events().append({m.current()->id, false, event, m.findFunction(crc32("$h@GLOBAL"))});
        m.pushInt(20);
        m.pushInt(10);
        sendEvent(m, event, 2, false);
        c.returnInt(77);
      });
      Code code;
      code.pushInt(5);
      for (int i = 0; i < argc; ++i) code.pushInt(i + 1);
      code.builtin(name, static_cast<int16_t>(argc), keep);
      if (!keep) code.pushInt(0);
      run(code.builtin("args", 2, false).builtin("probe", 0).ret()
              .label("h").local(Op::PushVariable, -3).local(Op::PushVariable, -2).builtin("args", 2, false)
              .pushInt(0).ret(),
          {{"$h@GLOBAL", "h"}});
      m.events().list().clear();
      EXPECT_EQ(layout.calls, (std::vector<std::string>{"args 10 20", keep ? "args 77 5 @3" : "args 0 5 @3",
                                                        "probe@1"}));
    }
}

TEST_F(MachineLinksTest, TheDebuggerSeesEveryLineWithItsThreadDepthAndObject) {
  ScriptObject& o = run(Code().line(3).call("$f@GLOBAL", 0, true).line(4).ret()
                            .label("f").line(9).pushInt(0).ret(),
                        {{"$f@GLOBAL", "f"}});
  EXPECT_EQ(debugger.lines, (std::vector<SeenLine>{{0, 0, o.name, 3}, {0, 1, o.name, 9}, {0, 0, o.name, 4}}));
  // The read marks go on beside the link: the three lines are marked.
  ASSERT_NE(o.readMarks, nullptr);
  EXPECT_EQ(o.readMarks->bitmap[0], 0x08 | 0x10);
  EXPECT_EQ(o.readMarks->bitmap[1], 0x02);
}

}  // namespace
}  // namespace sorven::vm::test
