/*
 * Covers the script builtins that talk to the developer or player: the debug log, the message
 * boxes and the text input. Tests fill the fixture's fakes (frames, box answers, input text),
 * start the machine, call a builtin and compare the log, the recorded boxes and the event list.
 * Starting with false selects distribution mode, which silences the log and the error boxes but
 * not debugout_dialog. The frames list supplies the script names and line numbers of the trace.
 */
#include "machine_fixture.h"

namespace sorven::vm::testing {
namespace {

using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxIcon;

TEST(DebugLogLine, TwoDigitDateAndTimeThenTheText) {
  EXPECT_EQ(debugLogLine(fixedTime(), "hello"), "261231_0507 hello\n");
  std::tm early{};
  // The year is cut to two digits, so 100, meaning 2000, prints as 00; tm_mon 0 prints as 01.
  early.tm_year = 100;  // 2000
  early.tm_mon = 0;
  early.tm_mday = 2;
  early.tm_hour = 23;
  early.tm_min = 59;
  // A line break inside the text is kept as it is, and one more is added at the end.
  EXPECT_EQ(debugLogLine(early, "a\nb"), "000102_2359 a\nb\n");
}

class DebugoutTest : public MachineTest {};

TEST_F(DebugoutTest, ValuesThenTheLowerCasedTraceThenDashes) {
  frames = {{sj("ＳＵＢ.SVO"), 3}, {"START.SVO", 12}};
  start();
  // Every value is followed by a space, which explains the one before the line break; floats print
  // with six decimals.
  call("debugout", {1, 2.5f, std::string("a")});
  // Arrays print only a type tag, and a float array's tag is [FIXED_ARRAY]. The .svo ending
  // becomes .svs in the values as well as in the trace, but only the trace is lower-cased: Note
  // keeps its capital.
  call("debugout", {ArrayArg{ValueType::IntArray}, ArrayArg{ValueType::FloatArray},
                    ArrayArg{ValueType::StringArray}, std::string("Note.svo")});
  EXPECT_EQ(logText(), sj("261231_0507 1 2.500000 a \nｓｕｂ.svs(3)\nstart.svs(12)\n-------------------\n"
                          "261231_0507 [INT_ARRAY] [FIXED_ARRAY] [STRING_ARRAY] Note.svs \n"
                          "ｓｕｂ.svs(3)\nstart.svs(12)\n-------------------\n"));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DebugoutTest, DistributionModeWritesNothing) {
  frames = {{"START.SVO", 1}};
  start(false);
  EXPECT_EQ(callInt("debugout", {1}), 0);
  EXPECT_EQ(logText(), "<no log>");
}

TEST_F(DebugoutTest, AnUnwritableLogDropsTheEntry) {
  start();
  // The log does not create its parent folder, so opening the file fails and the entry has nowhere
  // to go.
  log = std::make_unique<DebugLog>(folder / "missing" / "debugout.log", true, fixedTime);
  log->write("lost");  // no crash, no file
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

class DialogTest : public MachineTest {};

TEST_F(DialogTest, BoxesShowTheValuesAndMapTheAnswer) {
  start();
  struct Case {
    const char* name;
    BoxIcon icon;
    BoxButtons buttons;
    BoxAnswer answer;
    int32_t expected;
  };
  // Where there is a choice, the agreeing button gives 1 and the other 0, but a box with only an
  // OK button gives 0. dialog_ask_retrycancel carries the warning icon, unlike the other ask
  // boxes.
  const Case cases[] = {
      {"dialog_ok", BoxIcon::None, BoxButtons::Ok, BoxAnswer::Ok, 0},
      {"dialog_okcancel", BoxIcon::None, BoxButtons::OkCancel, BoxAnswer::Ok, 1},
      {"dialog_okcancel", BoxIcon::None, BoxButtons::OkCancel, BoxAnswer::Cancel, 0},
      {"dialog_yesno", BoxIcon::None, BoxButtons::YesNo, BoxAnswer::Yes, 1},
      {"dialog_retrycancel", BoxIcon::None, BoxButtons::RetryCancel, BoxAnswer::Retry, 1},
      {"dialog_ask_ok", BoxIcon::Question, BoxButtons::Ok, BoxAnswer::Ok, 0},
      {"dialog_ask_okcancel", BoxIcon::Question, BoxButtons::OkCancel, BoxAnswer::Ok, 1},
      {"dialog_ask_yesno", BoxIcon::Question, BoxButtons::YesNo, BoxAnswer::No, 0},
      {"dialog_ask_retrycancel", BoxIcon::Warning, BoxButtons::RetryCancel, BoxAnswer::Retry, 1},
      {"dialog_warning_okcancel", BoxIcon::Warning, BoxButtons::OkCancel, BoxAnswer::Cancel, 0},
      {"dialog_warning_yesno", BoxIcon::Warning, BoxButtons::YesNo, BoxAnswer::Yes, 1},
      {"dialog_warning_retrycancel", BoxIcon::Warning, BoxButtons::RetryCancel, BoxAnswer::Cancel, 0},
      {"dialog_error_ok", BoxIcon::Error, BoxButtons::Ok, BoxAnswer::Ok, 0},
      {"dialog_error_retrycancel", BoxIcon::Error, BoxButtons::RetryCancel, BoxAnswer::Cancel, 0},
  };
  for (const Case& c : cases) {
    // Recorded boxes and events are cleared for each case, so the counts and the order below
    // belong to a single call.
    boxes.shown.clear();
    boxes.answers = {c.answer};
    events.clear();
    EXPECT_EQ(callInt(c.name, {7, std::string("x")}), c.expected) << c.name;
    ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
    EXPECT_EQ(boxes.shown[0].icon, c.icon) << c.name;
    EXPECT_EQ(boxes.shown[0].buttons, c.buttons) << c.name;
    EXPECT_EQ(boxes.shown[0].caption, "Game");
    EXPECT_EQ(boxes.shown[0].text, "7 x ");
    // Play modes are switched off before the dialog begins, and the begin and end events enclose
    // it. The order is part of the check.
    EXPECT_EQ(events, (std::vector<std::string>{"play modes off", "begin dialog", "end dialog"})) << c.name;
  }
}

TEST_F(DialogTest, ErrorBoxesAlsoWriteTheDebugoutEntry) {
  frames = {{"START.SVO", 4}};
  start();
  EXPECT_EQ(callInt("dialog_error_yesno", {std::string("bad")}), 1);
  EXPECT_EQ(logText(), "261231_0507 bad \nstart.svs(4)\n-------------------\n");
  EXPECT_EQ(boxes.shown.at(0).text, "bad ");  // the box has no trace
  // Warning boxes do not log, so the file must still hold just the error entry.
  call("dialog_warning_ok", {std::string("not logged")});
  EXPECT_EQ(logText(), "261231_0507 bad \nstart.svs(4)\n-------------------\n");
}

TEST_F(DialogTest, DistributionModeErrorBoxesShowNothing) {
  start(false);
  // With no box to answer, scripts get the value of the agreeing button: 0 for the plain OK box
  // and 1 for those with a choice, so they carry on as if the player had accepted.
  EXPECT_EQ(callInt("dialog_error_ok", {1}), 0);
  EXPECT_EQ(callInt("dialog_error_okcancel", {1}), 1);
  EXPECT_EQ(callInt("dialog_error_yesno", {1}), 1);
  EXPECT_EQ(callInt("dialog_error_retrycancel", {1}), 1);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(logText(), "<no log>");
}

TEST_F(DialogTest, DebugoutDialogShowsAndCopiesTheTraceEvenForPlayers) {
  frames = {{"START.SVO", 9}};
  start(false);
  EXPECT_EQ(callInt("debugout_dialog", {3}), 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Error);
  // The box text has neither the date and time of a log entry nor its final line break.
  EXPECT_EQ(boxes.shown[0].text, "3 \nstart.svs(9)\n-------------------");
  // The clipboard receives exactly the text shown, trace included, so it can be pasted elsewhere.
  EXPECT_EQ(clipboard.text(), boxes.shown[0].text);
  EXPECT_EQ(logText(), "<no log>");
}

TEST_F(DialogTest, InputGivesTheEditedTextOrNothing) {
  start();
  dialogs.textAnswer = sj("山田");
  EXPECT_EQ(callString("dialog_input$", {sj("名前は？"), sj("太郎")}), sj("山田"));
  ASSERT_EQ(dialogs.asked.size(), 1u);
  // The dialog is handed the caption, the prompt and the initial text, in that order.
  EXPECT_EQ(dialogs.asked[0], (std::vector<std::string>{"Game", sj("名前は？"), sj("太郎")}));
  EXPECT_EQ(events, (std::vector<std::string>{"play modes off", "begin dialog", "end dialog"}));

  // A dialog that returns no text gives the script an empty string. The call below also omits the
  // second argument, which reaches the dialog as an empty initial text.
  dialogs.textAnswer = std::nullopt;
  EXPECT_EQ(callString("dialog_input$", {std::string("prompt")}), "");
  EXPECT_EQ(dialogs.asked[1][2], "");

  // At most 2047 bytes, never half a character.
  dialogs.textAnswer = std::string(2045, 'x') + sj("あ");
  // 2045 single bytes and one double-byte character make exactly 2047, so nothing is cut.
  EXPECT_EQ(callString("dialog_input$", {std::string("p")}), *dialogs.textAnswer);
  dialogs.textAnswer = std::string(2046, 'x') + sj("あ");
  // Here the total is 2048. Cutting at 2047 would leave the lead byte of あ alone, so the whole
  // character goes and 2046 bytes remain.
  EXPECT_EQ(callString("dialog_input$", {std::string("p")}), std::string(2046, 'x'));
}

}  // namespace
}  // namespace sorven::vm::testing
