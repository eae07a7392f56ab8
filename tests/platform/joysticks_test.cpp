// SDL joysticks as the runtime reads them, through SDL's virtual joysticks: plugging in, the
// axes and buttons, and unplugging.

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/joysticks.h"

namespace sorven::platform {
namespace {

TEST(Joysticks, FollowsAVirtualPadFromPlugToUnplug) {
  std::unique_ptr<Joysticks> joysticks = makeSdlJoysticks();
  ASSERT_TRUE(joysticks);
  EXPECT_FALSE(joysticks->poll()[0].connected);
  int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  ASSERT_TRUE(joysticks->poll()[0].connected);
  SDL_Joystick* pad = SDL_JoystickOpen(device);
  ASSERT_TRUE(pad);
  SDL_JoystickSetVirtualAxis(pad, 0, 32767);
  SDL_JoystickSetVirtualAxis(pad, 1, -32768);
  SDL_JoystickSetVirtualButton(pad, 2, 1);
  JoystickState state = joysticks->poll()[0];
  EXPECT_EQ(state.axes, (std::array<int, 2>{65535, 0}));
  EXPECT_EQ(state.buttons, (std::array<bool, 4>{false, false, true, false}));
  EXPECT_FALSE(joysticks->poll()[1].connected);
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(device);
  EXPECT_FALSE(joysticks->poll()[0].connected);
}

}  // namespace
}  // namespace sorven::platform
