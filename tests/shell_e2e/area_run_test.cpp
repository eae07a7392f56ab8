// Mouse areas and pointer gestures driven by a player's --input events: the scripts' handlers
// write each call with its arguments to the debug log.

#include "input_run.h"

namespace {

using namespace sorven::e2e;

std::string defineArea(int id, int x, int y, int width, int height, long long key = 0) {
  return call("area_define", {id, x, y, width, height, functionHash("enter"), functionHash("leave"),
                              functionHash("click"), key});
}
std::string areaFunctions() {
  return loggingFunction("enter", 1) + loggingFunction("leave", 1) + loggingFunction("click", 5) +
         loggingFunction("outside", 2) + loggingFunction("cancel", 2) + loggingFunction("keys", 3);
}

// Consecutive repeats of a line kept once (a drag reports every pass).
std::vector<std::string> once(std::vector<std::string> lines) {
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
}

// Areas 1 and 2 overlap (the earlier is entered); a click on area 3 enters it first and clicks
// it two passes later; a click over nothing goes to the outside handler, relative to the
// origin, and the clicked area is left; then the cancel button and Page Down.
TEST_F(InputRun, AreasAreEnteredThenClickedLeftAndHandleClicksOutside) {
  std::string body = call("area_clear") + call("area_set_origin", {10, 20}) + defineArea(1, 0, 0, 100, 50) +
                     defineArea(2, 50, 0, 100, 50) + defineArea(3, 0, 100, 50, 50) +
                     call("area_set_handlers", {functionHash("outside"), functionHash("cancel"), 0,
                                                functionHash("keys")}) +
                     everyPass("area_check");
  ASSERT_EQ(play(body,
                 "100 mouse-move 70 40\n300 mouse-down left 20 130\n310 mouse-up left\n"
                 "500 mouse-down left 600 400\n510 mouse-up left\n700 mouse-down right\n710 mouse-up right\n"
                 "800 wheel -1\n900 close\n",
                 "", areaFunctions()),
            0)
      << errors;
  EXPECT_EQ(logged(), (Values{"enter 1", "leave 1", "enter 3", "click 3 0 100 50 50", "outside 590 380", "leave 3",
                              "cancel 590 380", "keys 600 400 2"}))
      << errors;
}

// A press is a trigger for 60 ms: Page Down 40 ms before the check reaches the key handler,
// 140 ms before it does not.
TEST_F(InputRun, TheKeyHandlerSeesTriggersOfTheLast60Ms) {
  for (int late : {40, 140}) {
    std::string body = call("area_clear") + call("area_set_handlers", {0, 0, 0, functionHash("keys")}) +
                       waitMs(100 + late) + call("area_check") + waitMs(50);
    ASSERT_EQ(play(body, "100 wheel -1\n", "", areaFunctions()), 0) << errors;
    EXPECT_EQ(logged(), late == 40 ? Values{"keys 0 0 2"} : Values{}) << late << errors;
  }
}

// Keys move the focus: Right first focuses the area marked first, then goes to the area whose
// rows overlap (not the nearer one below); Down without overlap takes the one more than 16
// pixels down; a shortcut key moves the mouse onto its area, enters it and clicks it.
TEST_F(InputRun, KeyboardFocusAndShortcutKeys) {
  std::string body = call("area_clear") + defineArea(1, 0, 0, 100, 40, 0x80000000LL) +
                     defineArea(2, 200, 10, 100, 40, 0x100) + defineArea(3, 120, 200, 50, 40, 0x100) +
                     defineArea(4, 400, 300, 50, 50, 'S') + everyPass("area_check");
  ASSERT_EQ(play(body,
                 "0 mouse-move 600 450\n100 key-down 39\n110 key-up 39\n200 key-down 39\n210 key-up 39\n"
                 "300 key-down 40\n310 key-up 40\n400 key-down 83\n410 key-up 83\n600 close\n",
                 "", areaFunctions()),
            0)
      << errors;
  EXPECT_EQ(logged(), (Values{"enter 2", "leave 2", "enter 3", "leave 3", "enter 4", "click 4 400 300 50 50"}))
      << errors;
}

// A click reports 250 ms after its press; a press moved by 15 pixels drags at once, one held
// for 250 ms drags where it stands; both buttons cancel the drag; a double click.
TEST_F(InputRun, PointerGesturesReportClicksDragsAndTheirCancel) {
  std::string names[] = {"press", "click", "double", "dragstart", "drag", "dragend", "dragcancel"};
  std::string functions = loggingFunction("wheel", 3);
  std::string setLeft;
  for (auto it = std::rbegin(names); it != std::rend(names); ++it) {
    functions += loggingFunction(*it, 2);
    setLeft += "    push.i " + std::to_string(functionHash(*it)) + "\n";
  }
  std::string body = call("pointer_begin", {0, 0, functionHash("wheel")}) + setLeft +
                     "    builtin.pop pointer_set_left, 7\n" + everyPass("pointer_check");
  ASSERT_EQ(play(body,
                 "100 mouse-down left 100 100\n150 mouse-up left\n"
                 "600 mouse-down left 200 200\n610 mouse-move 205 205\n650 mouse-move 215 200\n700 mouse-up left\n"
                 "900 mouse-down left 300 300\n1300 mouse-down right\n1400 mouse-up left\n1400 mouse-up right\n"
                 "1500 mouse-down left 50 50\n1510 mouse-up left\n1520 mouse-double left\n1530 mouse-up left\n"
                 "1700 wheel 1\n1800 close\n",
                 "", functions),
            0)
      << errors;
  EXPECT_EQ(once(logged()), (Values{"press 100 100", "click 100 100", "press 200 200", "dragstart 200 200",
                                    "drag 215 200", "dragend 215 200", "press 300 300", "dragstart 300 300",
                                    "drag 300 300", "dragcancel 300 300", "press 50 50", "double 50 50",
                                    "wheel 50 50 1"}))
      << errors;
}

// The right button has functions of its own, and change reports the moves; after pointer_end
// the gestures stop.
TEST_F(InputRun, PointerRightButtonChangesAndTheEnd) {
  std::string functions = loggingFunction("rpress", 2) + loggingFunction("rclick", 2) + loggingFunction("change", 4);
  std::string body = call("pointer_begin", {0, functionHash("change")}) +
                     call("pointer_set_right", {functionHash("rpress"), functionHash("rclick")}) +
                     "check:\n    builtin.pop pointer_check, 0\n" + waitMs(10) +
                     "    builtin timer, 0\n    push.i 1000\n    lt.i\n    jt check\n" + call("pointer_end") +
                     waitMs(400) + call("pointer_check") + waitMs(400) + call("pointer_check");
  ASSERT_EQ(play(body, "100 mouse-down right 30 40\n120 mouse-up right\n1200 mouse-down right 50 50\n1210 mouse-up right\n",
                 "", functions),
            0)
      << errors;
  // The first check reports the position; the press, then its move; the click 250 ms after the
  // press; after the end, the press at 50, 50 is not followed (only its move is seen).
  EXPECT_EQ(logged(), (Values{"change 0 0 0 0", "rpress 30 40", "change 30 40 0 1", "rclick 30 40",
                              "change 50 50 0 0"}))
      << errors;
}

}  // namespace
