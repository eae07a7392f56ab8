/*
 * Reads gamepads through SDL and reports the first two it holds open. The factory starts SDL's
 * joystick subsystem, and the object it returns shuts it down again when destroyed. Each poll lets
 * SDL update, then brings the list of open devices in line with what is plugged in, and reads the
 * pads last. A device's place in that list decides which pad it is.
 */
#include <SDL.h>

#include <cstdio>
#include <vector>

#include "platform/joysticks.h"

namespace sorven::platform {
namespace {

class SdlJoysticks final : public Joysticks {
 public:
  ~SdlJoysticks() override {
    // The handles go back before the subsystem that owns them shuts down.
    for (SDL_Joystick* j : open_) SDL_JoystickClose(j);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  std::array<JoystickState, 2> poll() override {
    SDL_JoystickUpdate();
    followPlugging();
    std::array<JoystickState, 2> pads{};
    for (size_t i = 0; i < open_.size() && i < pads.size(); ++i) pads[i] = read(open_[i]);
    return pads;
  }

 private:
  // Devices gone are closed; new ones are opened after those already there.
  void followPlugging() {
    // Erasing closes the gap: when the first of two pads is unplugged, the second is reported as
    // the first from this poll on.
    std::erase_if(open_, [](SDL_Joystick* j) {
      if (SDL_JoystickGetAttached(j)) return false;
      SDL_JoystickClose(j);
      return true;
    });
    int count = SDL_NumJoysticks();
    if (count == known_) return;
    known_ = count;
    for (int device = 0; device < count; ++device) {
      SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
      bool opened = false;
      // Device indexes shift as pads come and go, so an open pad is recognised by its instance ID.
      for (SDL_Joystick* j : open_) opened |= SDL_JoystickInstanceID(j) == id;
      if (!opened)
        if (SDL_Joystick* j = SDL_JoystickOpen(device)) open_.push_back(j);
    }
  }

  static JoystickState read(SDL_Joystick* j) {
    JoystickState state;
    state.connected = true;
    // SDL's signed axis range is moved to start at zero: -32768 gives 0, the centre 0 gives 32768,
    // and 32767 gives 65535.
    for (int axis = 0; axis < 2 && axis < SDL_JoystickNumAxes(j); ++axis)
      state.axes[axis] = SDL_JoystickGetAxis(j, axis) + 32768;
    for (int button = 0; button < 4 && button < SDL_JoystickNumButtons(j); ++button)
      state.buttons[button] = SDL_JoystickGetButton(j, button) != 0;
    return state;
  }

  std::vector<SDL_Joystick*> open_;
  // The device count at the last scan; -1 matches no real count, so the first poll scans.
  int known_ = -1;
};

}  // namespace

std::unique_ptr<Joysticks> makeSdlJoysticks() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    std::fprintf(stderr, "sorven: joysticks are not available: %s\n", SDL_GetError());
    return nullptr;
  }
  return std::make_unique<SdlJoysticks>();
}

}  // namespace sorven::platform
