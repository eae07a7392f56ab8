// A player's input through `--input`: timed keys, mouse, gamepad and close events reach the
// scripts of a real run, which write what they see to the debug log.

#include "input_run.h"

namespace {

using namespace sorven::e2e;

TEST_F(InputRun, ClickWaitEndsAtTheClickAndTheMouseIsWhereItWas) {
  ASSERT_EQ(play(call("click_wait") + logOf("timer") + logOf("mouse_x") + logOf("mouse_y") + logOf("input_count"),
                 "# a click at 300 ms\n300 mouse-move 120 80\n300 mouse-down left\n310 mouse-up left\n"),
            0)
      << errors;
  Values v = logged();
  ASSERT_EQ(v.size(), 4u) << errors;
  int time = std::stoi(v[0]);
  EXPECT_GE(time, 295);  // the script clock starts a few passes after the virtual clock
  EXPECT_LE(time, 310);
  EXPECT_EQ(Values(v.begin() + 1, v.end()), (Values{"120", "80", "1"}));
}

// Waits in steps of 10 ms for as long as something skips (a skipped wait ends at once).
std::string waitWhileSkipping(const std::string& label) {
  return label + ":\n" + waitMs(10) + "    builtin is_fast_mode, 0\n    jt " + label + "\n";
}

// Control holds forced skip (every wait ends at once) and its release stops it; Shift asks
// for read-only skip, which ends at the first line not read before.
TEST_F(InputRun, ControlSkipsUntilReleasedAndReadOnlySkipStopsAtAnUnreadLine) {
  ASSERT_EQ(play(waitMs(5000) + logOf("timer") + logOf("get_play_mode_bits") + logOf("is_fast_mode") +
                     waitWhileSkipping("held") + logOf("timer") + logOf("get_play_mode_bits") +
                     waitMs(200) + logOf("timer") + logOf("is_fast_mode") + logOf("get_play_mode_bits"),
                 "50 key-down 17\n300 key-up 17\n400 key-down 16\n"),
            0)
      << errors;
  Values v = logged();
  ASSERT_EQ(v.size(), 8u) << errors;
  // The 5 s wait ends as Control goes down; held Control reads as 0 with forced skip on.
  EXPECT_LE(std::stoi(v[0]), 60);
  EXPECT_EQ(v[1], "0");
  EXPECT_EQ(v[2], "1");
  // Skipping ends with the release at 300, and the mode bits say nothing is on.
  EXPECT_GE(std::stoi(v[3]), 300);
  EXPECT_LE(std::stoi(v[3]), 320);
  EXPECT_EQ(v[4], "0");
  // Shift at 400 finds this line unread: its skip ends there and the wait runs its full time.
  EXPECT_GE(std::stoi(v[5]) - std::stoi(v[3]), 200);
  EXPECT_EQ(Values(v.begin() + 6, v.end()), (Values{"0", "0"}));
}

// Caps Lock skip (CAPSMODE 0) skips read text: a forced-read name makes every line of START
// read. Holding the cancel button stops it and switches Caps Lock off.
TEST_F(InputRun, CapsLockSkipsReadTextUntilTheCancelButton) {
  ASSERT_EQ(play(callString("set_forced_read", "start") + "    line 2\n" + waitMs(5000) + logOf("timer") +
                     logOf("capslock") + logOf("is_fast_mode") + waitWhileSkipping("skipping") + logOf("timer") +
                     logOf("is_fast_mode") + logOf("capslock"),
                 "50 key-down 20\n60 key-up 20\n200 mouse-down right 5 5\n"),
            0)
      << errors;
  Values v = logged();
  ASSERT_EQ(v.size(), 6u) << errors;
  EXPECT_LE(std::stoi(v[0]), 60);
  EXPECT_EQ(Values(v.begin() + 1, v.begin() + 3), (Values{"1", "1"}));
  EXPECT_GE(std::stoi(v[3]), 200);
  EXPECT_LE(std::stoi(v[3]), 220);
  EXPECT_EQ(Values(v.begin() + 4, v.end()), (Values{"0", "0"}));
}

TEST_F(InputRun, ClickGuardLetsOneOfThreeQuickClicksThrough) {
  ASSERT_EQ(play(call("click_guard", {1}) + waitMs(1000) + logOf("input_count"),
                 "100 mouse-down left\n110 mouse-up left\n200 mouse-down left\n210 mouse-up left\n"
                 "300 mouse-down left\n310 mouse-up left\n700 mouse-down left\n"),
            0)
      << errors;
  // 100 passes, 200 and 300 follow within 350 ms and are dropped; 700 comes 400 ms later.
  EXPECT_EQ(logged(), (Values{"2"})) << errors;
}

// Keys by virtual-key code: Return is the decide button, Escape and the gamepad's button 3
// (one-player layout) the cancel button, the wheel Page Up.
TEST_F(InputRun, KeysWheelAndGamepadReachTheClickWait) {
  ASSERT_EQ(play(logOf("click_wait") + logOf("click_wait") + logOf("click_wait") + logOf("click_wait"),
                 "100 key-down 13\n110 key-up 13\n200 key-down 27\n210 key-up 27\n300 wheel 1\n"
                 "400 pad-button 1 3 down\n410 pad-button 1 3 up\n"),
            0)
      << errors;
  EXPECT_EQ(logged(), (Values{"1", "2", "8", "2"})) << errors;
}

TEST_F(InputRun, ClosingTheWindowEndsTheRun) {
  EXPECT_EQ(play(waitMs(100000), "100 close\n"), 0) << errors;
}

// Every built-in of input and play modes, from a script, with what it answers.
TEST_F(InputRun, EveryInputBuiltinAnswersFromAScript) {
  std::string body = call("set_auto_mode") + logOf("get_play_mode_bits") +        // 4
                     call("set_fast_mode_force") + logOf("get_play_mode_bits") +  // 1
                     call("set_fast_mode_ar") + logOf("get_play_mode_bits") +     // 2
                     call("set_fast_mode_flag", {1}) + call("set_fast_mode") + logOf("get_play_mode_bits") +  // 2
                     call("reset_fast_mode") + logOf("get_play_mode_bits") +      // 0
                     call("set_jump_skip") + logOf("reset_jump_skip") +           // 0: no jump was asked for
                     call("set_play_mode_bits", {5}) + logOf("get_play_mode_bits") +  // 5
                     logOf("is_fast_mode") +                                       // 1 (forced)
                     logOf("fast_mode_disable") + logOf("fast_mode_disable") +     // 1, 0
                     logOf("is_fast_mode") +                                       // 0 (locked)
                     call("fast_mode_enable") + logOf("is_fast_mode") +            // 1
                     call("set_play_mode_bits", {4}) + call("set_fast_mode_answer", {1}) +
                     logOf("is_fast_mode") +                                       // 1 (auto answers 1)
                     logOf("is_auto_mode") +                                       // 0 (CAPSMODE 0)
                     call("reset_fast_mode") + logOf("input_off") + logOf("input_off") +  // 1, 0
                     waitMs(100) + logOf("key_state_bits") +                       // 0: input is off
                     call("input_on") + waitMs(100) + logOf("key_state_bits") +    // 4: Control is middle
                     logOf("key_async", {17}) +                                    // 1: Control is down
                     logOf("capslock") + call("set_capslock", {1}) + logOf("capslock") +  // 0, 1
                     logOf("joystick_use") + call("joystick_layout", {2}) +        // 0
                     callString("change_cursor", "arrow.cur") + logOf("cursor_show", {0}) +  // 1
                     logOf("cursor_show", {1}) +                                   // 0
                     call("click_guard") + logOf("input_count");  // 3: the left button, Control and 136
  ASSERT_EQ(play(body, "50 mouse-down left 3 4\n150 key-down 17\n"), 0) << errors;
  EXPECT_EQ(logged(), (Values{"4", "1", "2", "2", "0", "0", "5", "1", "1", "0", "0", "1", "1", "0", "1", "0", "0",
                              "4", "1", "0", "1", "0", "1", "0", "3"}))
      << errors;
  EXPECT_NE(settingsText().find("FastModeFlg_AR=1"), std::string::npos) << settingsText();
}

TEST_F(InputRun, AnUnreadableLineIsRefusedBeforeTheGameStarts) {
  const std::pair<const char*, const char*> cases[] = {
      {"10 key-down 13\nsoon key-up 13\n", "input.txt:2: 'soon' is not a time in milliseconds"},
      {"10 key-down 300\n", "input.txt:1: '300' is not a virtual-key code 0 … 255"},
      {"20 close\n10 close\n", "input.txt:2: the time 10 is earlier than the line before"},
      {"\n# comment\n10 mouse-down side\n", "input.txt:3: names the button left, right or middle, not 'side'"},
      {"10 menu 0\n", "input.txt:1: '0' is not a menu command number"},
      {"10 jump\n", "input.txt:1: unknown event 'jump'"},
  };
  for (const auto& [events, message] : cases) {
    EXPECT_EQ(play(call("system_end"), events), 2) << events;
    EXPECT_NE(errors.find(message), std::string::npos) << errors;
    EXPECT_TRUE(logged().empty());
  }
}

}  // namespace
