#pragma once
// The lifecycle every subsystem of the runtime goes through, as one adapter per subsystem. The
// assembly (subsystems.h) builds the adapters in a fixed order and walks them at each step, so
// that a new subsystem is one adapter and one line there.
//
// The steps a subsystem must always answer, even with "nothing", are pure: its built-ins, the
// game-state reset and shutdown, which are the ones a new subsystem would otherwise forget.
// The others default to nothing.

namespace sorven::vm {
class BuiltinRegistry;
}
namespace sorven::persist {
struct SaveRecord;
}

namespace sorven::shell {

// Why the game state is reset.
enum class ResetKind {
  Startup,    // the first reset, before global initialisation: files read once are read now
  GameStart,  // a main loop pass with the start object (the first one, or after the script ended)
  Restart,    // a main loop pass after a restart (result 6), with the object it named if any
  Load,       // before a save file is loaded
};

// A game-state reset: why, and what the script asked to survive it.
struct ResetRequest {
  ResetRequest(ResetKind kind, bool keepSound = false) : kind(kind), keepSound(keepSound) {}
  ResetKind kind;
  // `exit` with a value and `restart` ask for the sound to go on playing across this reset.
  bool keepSound;
};

// What a save holds of the subsystems other than the machine (persist/save_file.h): each
// writes its part when a save point takes a snapshot and reads it back after a load.
using persist::SaveRecord;

class Subsystem {
 public:
  virtual ~Subsystem() = default;

  // Registers this subsystem's built-ins; their handlers may keep references to the adapter.
  virtual void registerBuiltins(vm::BuiltinRegistry& registry) = 0;
  // The scripts' global initialisation has run: what exists now is a system object.
  virtual void afterGlobalInit() {}
  virtual void reset(const ResetRequest& request) = 0;

  // Frame loop phases, in the order a pass runs them. Thread slices and ending threads come
  // first and belong to the script machine alone; the phases below are walked for everyone.
  virtual void composeFrame() {}  // a frame is due: destination pages are composited
  virtual void presentFrame() {}  // the frame reaches the window
  virtual void pollInput() {}     // window messages and devices: input, commands, painting
  virtual void applyInput() {}    // clicks and skip mode reach the waiting script frames
  virtual void serviceMedia() {}  // the end of an unheld pass: sound and movie service

  virtual void save(SaveRecord&) {}
  virtual void load(const SaveRecord&) {}

  // `normal`: system_end, the end of start-up or the window closed; otherwise the exit handler.
  virtual void shutdown(bool normal) = 0;
};

// Ends the run as the player's exit does: the normal shutdown, then exit status 0. Subsystems
// reach it for system_end and for closing the window.
class RunEnd {
 public:
  virtual ~RunEnd() = default;
  [[noreturn]] virtual void endNormally() = 0;
};

}  // namespace sorven::shell
