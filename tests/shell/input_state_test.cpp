// The input state's time windows, click guard and key rules, and cursor files built by hand.

#include <gtest/gtest.h>

#include <vector>

#include "common/little_endian.h"
#include "shell/input/cursor_file.h"
#include "shell/input/input_state.h"
#include "shell/input/mouse_areas.h"

namespace sorven::shell::input {
namespace {

class InputStateTest : public ::testing::Test {
 protected:
  int32_t now = 1000;
  InputState state{InputSettings{}, [this] { return now; }};
};

// A press is a trigger for 60 ms after it and held for 15 ms; testing consumes the trigger.
TEST_F(InputStateTest, TriggerAndHeldWindows) {
  struct Case {
    int32_t age;
    bool trigger, held;
  };
  for (Case c : {Case{0, true, true}, Case{15, true, true}, Case{16, true, false}, Case{60, true, false},
                 Case{61, false, false}}) {
    state.clear();
    now = 1000;
    state.mouseButton(platform::MouseButton::Left, true, {1, 1});
    state.mouseButton(platform::MouseButton::Left, false, {1, 1});
    state.takeSnapshot();
    now += c.age;
    EXPECT_EQ(state.held(kDecide), c.held) << c.age;
    EXPECT_EQ(state.trigger(kDecide), c.trigger) << c.age;
    state.takeSnapshot();
    EXPECT_FALSE(state.trigger(kDecide)) << "consumed at " << c.age;
  }
}

// Armed, the guard drops up to three presses that each follow the one before within 350 ms;
// 350 ms of quiet disarms it; it guards only the buttons of its mask.
TEST_F(InputStateTest, ClickGuardDropsQuickRepeats) {
  struct Case {
    int32_t mask;
    std::vector<int32_t> presses;
    int recorded;
  };
  const Case cases[] = {
      {1, {1000, 1100, 1200, 1300, 1310}, 2},  // three dropped, then the guard is used up
      {1, {1000, 1100, 1450, 1460}, 3},        // 350 ms after 1100 the guard is gone
      {2, {1000, 1100, 1200}, 3},              // the cancel button only
  };
  for (const Case& c : cases) {
    InputState fresh{InputSettings{}, [this] { return now; }};
    fresh.clickGuard().arm(c.mask);
    for (int32_t at : c.presses) {
      now = at;
      fresh.mouseButton(platform::MouseButton::Left, true, {1, 1});
    }
    EXPECT_EQ(fresh.inputCount(), c.recorded) << c.presses.size();
  }
}

// Keys record their own code and their buttons; Tab the next and direction buttons; key up
// releases both; a press outside the picture releases the mouse buttons.
TEST_F(InputStateTest, KeysRecordTheirButtonsAndReleaseThem) {
  state.keyDown(vk::Return);
  state.keyDown(vk::Tab);
  state.takeSnapshot();
  for (int code : {vk::Return, kDecide, vk::Tab, kNext, kDirection2}) EXPECT_TRUE(state.snapshotHeld(code)) << code;
  state.keyUp(vk::Return);
  state.keyUp(vk::Tab);
  state.mouseButton(platform::MouseButton::Right, true, {5, 5});
  state.mouseMove({-1, 5});
  state.takeSnapshot();
  for (int code : {vk::Return, kDecide, vk::Tab, kNext, kDirection2, kCancel})
    EXPECT_FALSE(state.snapshotHeld(code)) << code;
  EXPECT_EQ(state.mouse().x, 5);
}

TEST(KeyMapping, EraseOnSpaceMakesSpaceTheExtraButton) {
  EXPECT_EQ(defaultKeyMapping(false)[vk::Space], 0x03);
  EXPECT_EQ(defaultKeyMapping(true)[vk::Space], 0x101);
  EXPECT_EQ(defaultKeyMapping(false)['X'], 0x03);
  EXPECT_EQ(defaultKeyMapping(false)['Z'], 0x05);
  EXPECT_EQ(defaultKeyMapping(false)[vk::F1], 0x200);
}

// A cursor file with one 2 x 2 image of `bitCount` bits: directory, entry, bitmap header,
// palette (for 1 bit), colour rows bottom-up, AND mask rows.
void put16(std::vector<uint8_t>& f, size_t at, uint32_t value) { storeLe16(f.data() + at, value); }
void put32(std::vector<uint8_t>& f, size_t at, uint32_t value) { storeLe32(f.data() + at, value); }

std::vector<uint8_t> cursorFile(int bitCount) {
  std::vector<uint8_t> f(6 + 16 + 40);
  put16(f, 2, 2);
  put16(f, 4, 1);
  f[6] = 2, f[7] = 2;
  put16(f, 10, 1);  // hot spot x
  put16(f, 12, 0);
  put32(f, 18, 22);  // image offset
  put32(f, 22, 40);
  put32(f, 26, 2);
  put32(f, 30, 4);  // doubled height
  put16(f, 34, 1);
  put16(f, 36, static_cast<uint32_t>(bitCount));
  auto add = [&f](std::initializer_list<uint8_t> bytes) { f.insert(f.end(), bytes); };
  if (bitCount == 1) {
    add({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});  // black, white
    add({0x40, 0, 0, 0});                    // bottom row: black, white
    add({0x80, 0, 0, 0});                    // top row: white, black
  } else {
    add({1, 2, 3, 0, 4, 5, 6, 0});           // bottom row, B G R X
    add({7, 8, 9, 0, 10, 11, 12, 0});        // top row
  }
  add({0x40, 0, 0, 0, 0x00, 0, 0, 0});  // AND mask: bottom-right transparent
  uint32_t size = static_cast<uint32_t>(f.size() - 22);
  put32(f, 14, size);
  return f;
}

TEST(CursorFile, ReadsColoursMaskAndHotSpot) {
  auto one = std::get<platform::CursorImage>(readCursorFile(cursorFile(1)));
  EXPECT_EQ(one.hotX, 1);
  EXPECT_EQ(one.argb, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFF000000, 0}));
  auto full = std::get<platform::CursorImage>(readCursorFile(cursorFile(32)));
  EXPECT_EQ(full.argb, (std::vector<uint32_t>{0xFF090807, 0xFF0C0B0A, 0xFF030201, 0}));
}

TEST(CursorFile, RefusesDamagedFiles) {
  std::vector<uint8_t> good = cursorFile(1);
  auto damaged = [&good](auto change) {
    std::vector<uint8_t> f = good;
    change(f);
    auto result = readCursorFile(f);
    const std::string* why = std::get_if<std::string>(&result);
    return why ? *why : std::string("read");
  };
  EXPECT_EQ(damaged([](auto& f) { f[2] = 1; }), "it is not a cursor file");  // an icon
  EXPECT_EQ(damaged([](auto& f) { put16(f, 4, 0); }), "it holds no cursor");
  EXPECT_EQ(damaged([](auto& f) { put16(f, 4, 9); }), "its directory is cut short");
  EXPECT_EQ(damaged([](auto& f) { put32(f, 18, 0xFFFFFFF0u); }), "its image lies outside the file");
  EXPECT_EQ(damaged([](auto& f) { f.resize(f.size() - 2); }), "its image lies outside the file");
  EXPECT_EQ(damaged([](auto& f) { put32(f, 30, 4000); }), "its bitmap has an impossible size");
  EXPECT_EQ(damaged([](auto& f) { put16(f, 36, 7); }), "its bitmap has 7 bits per pixel");
  EXPECT_EQ(damaged([](auto& f) { put32(f, 26, 200); }), "its bitmap is cut short");
}

MouseArea area(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t key = 0x100) {
  MouseArea a;
  a.id = id, a.x = x, a.y = y, a.width = w, a.height = h, a.key = key;
  return a;
}

// From area 0 at (100, 100, 50, 40): the nearest area whose rows overlap by more than half of
// either height; without one, the nearest more than 16 pixels away; ties to the earlier area;
// areas without a key, of the same id or 9999 pixels away or more are no targets.
TEST(FocusTarget, DirectionRules) {
  const MouseArea from = area(1, 100, 100, 50, 40);
  struct Case {
    std::vector<MouseArea> others;
    Direction direction;
    int target;  // index in `others`, -1 for none
  };
  const Case cases[] = {
      {{area(2, 300, 110, 50, 40), area(3, 160, 200, 50, 40)}, Direction::Right, 0},  // overlap beats nearer
      {{area(2, 300, 121, 50, 40), area(3, 160, 200, 50, 40)}, Direction::Right, 1},  // 19 rows: not enough
      {{area(2, 110, 100, 50, 40)}, Direction::Right, 0},                              // overlapping: any step
      {{area(2, 110, 300, 50, 40)}, Direction::Right, -1},                             // 10 pixels: not past 16
      {{area(2, 250, 100, 50, 40), area(3, 250, 100, 50, 40)}, Direction::Right, 0},  // a tie
      {{area(2, 250, 100, 50, 40, 0), area(3, 400, 100, 50, 40)}, Direction::Right, 1},  // no key
      {{area(1, 250, 100, 50, 40), area(3, 400, 100, 50, 40)}, Direction::Right, 1},     // the same id
      {{area(2, 10100, 100, 50, 40)}, Direction::Right, -1},                               // 10000 away
      {{area(2, 20, 90, 50, 40)}, Direction::Left, 0},
      {{area(2, 110, 20, 50, 40)}, Direction::Up, 0},
      {{area(2, 300, 300, 50, 40)}, Direction::Down, 0},  // no overlap: more than 16 below
  };
  for (const Case& c : cases) {
    std::vector<MouseArea> areas = {from};
    areas.insert(areas.end(), c.others.begin(), c.others.end());
    EXPECT_EQ(focusTarget(areas, 0, c.direction), c.target < 0 ? -1 : c.target + 1)
        << c.others[0].x << "," << c.others[0].y;
  }
}

}  // namespace
}  // namespace sorven::shell::input
