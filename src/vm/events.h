#pragma once
// Event handlers: functions that scripts (and the runtime) call in other script threads by
// event name. One list for the process; handlers registered during global initialisation are
// system handlers and survive resets.

#include <cstdint>
#include <list>

namespace sorven::vm {

class Machine;

struct EventHandler {
  int32_t threadId = 0;
  bool system = false;
  uint32_t eventHash = 0;
  uint32_t function = 0;  // code address
};

class EventHandlers {
 public:
  void append(const EventHandler& h) { list_.push_back(h); }
  void prepend(const EventHandler& h) { list_.push_front(h); }
  // Removes the current thread's handlers of that event and function (normal mode only).
  void release(int32_t threadId, uint32_t eventHash, uint32_t function);
  // At a reset: every handler that is not a system handler.
  void removeNonSystem();
  // When a thread is freed: its handlers that are not system handlers.
  void removeThread(int32_t threadId);
  // After global initialisation: every handler becomes a system handler.
  void markAllSystem();

  // "System" during global initialisation: then nothing is removed.
  void setSystemMode(bool on) { systemMode_ = on; }
  bool systemMode() const { return systemMode_; }

  const std::list<EventHandler>& list() const { return list_; }
  std::list<EventHandler>& list() { return list_; }

 private:
  template <typename Pred>
  void removeIf(Pred pred) {
    if (systemMode_) return;
    list_.remove_if([&](const EventHandler& h) { return !h.system && pred(h); });
  }
  std::list<EventHandler> list_;
  bool systemMode_ = false;
};

// The events the runtime sends itself (handlers are hooked by name, so these are the CRC-32
// values of their names).
inline constexpr uint32_t kStartEvent = 0x38579896;
inline constexpr uint32_t kPageFullEvent = 0x93B38A0B;
inline constexpr uint32_t kBusyMenuRequestEvent = 0x42629F01;

// Delivers an event whose `argc` arguments are on top of the current stack (the first argument
// on top, as the compiler pushes them): they are taken off, and every matching handler gets a
// frame in the thread that registered it, which runs the next time that thread runs (at once
// for the current thread). With `keep`, an int 0 is left as a built-in's result.
void sendEvent(Machine& m, uint32_t eventHash, int argc, bool keep);
// The same, but every matching handler runs in the one thread given (-1: the current thread),
// and the list is walked from its end.
void sendEventToThread(Machine& m, int32_t threadId, uint32_t eventHash, int argc, bool keep);

}  // namespace sorven::vm
