/*
 * Keeps the handler list and delivers events by stacking handler frames on threads. Both send
 * functions move the arguments off the current stack into a vector that takes over their
 * references, push a retained copy for each matching handler, and release the vector's references
 * last. Handlers are only entered here; their code runs when their thread next executes.
 */
#include "vm/events.h"

#include <algorithm>
#include <vector>

#include "vm/machine.h"

namespace sorven::vm {

void EventHandlers::release(int32_t threadId, uint32_t eventHash, uint32_t function) {
  removeIf([&](const EventHandler& h) {
    return h.threadId == threadId && h.eventHash == eventHash && h.function == function;
  });
}

void EventHandlers::removeNonSystem() {
  removeIf([](const EventHandler&) { return true; });
}

void EventHandlers::removeThread(int32_t threadId) {
  removeIf([&](const EventHandler& h) { return h.threadId == threadId; });
}

void EventHandlers::markAllSystem() {
  for (EventHandler& h : list_) h.system = true;
}

namespace {

// The arguments in stack order, taken off the current stack together with their counts.
std::vector<Value> takeArguments(Machine& m, int argc) {
  Thread& t = *m.current();
  Frame& f = t.frame();
  // Entry 0 is never taken: with top 5, argc 2 takes entries 3 and 4, while argc 9 takes only 1 to
  // 4.
  int32_t first = std::max(f.top - argc, 1);
  std::vector<Value> args(t.stack.begin() + first, t.stack.begin() + f.top);
  f.top = first;
  return args;
}

// The handler interrupts whatever `target` was doing; its result is dropped when it returns.
void pushHandler(Machine& m, Thread* target, uint32_t function, const std::vector<Value>& args) {
  Thread* caller = m.current();
  m.makeCurrent(target);
  for (const Value& v : args) {
    m.heap().retain(v);
    m.push(v);
  }
  m.enterFunction(function, static_cast<int>(args.size()), true);
  m.makeCurrent(caller);
}

void releaseAll(Machine& m, const std::vector<Value>& args) {
  for (const Value& v : args) m.heap().release(v);
}

}  // namespace

void sendEvent(Machine& m, uint32_t eventHash, int argc, bool keep) {
  std::vector<Value> args = takeArguments(m, argc);
  // Pushed before the handlers, so that in the current thread the result lies below their
  // arguments and frames.
  if (keep) m.pushInt(0);
  auto& list = m.events().list();
  for (auto it = list.begin(); it != list.end();) {
    auto next = std::next(it);
    if (it->eventHash == eventHash) {
      if (Thread* target = m.findThread(it->threadId)) {
        pushHandler(m, target, it->function, args);
      } else if (!m.events().systemMode() && !it->system) {
        list.erase(it);
      }
    }
    it = next;
  }
  releaseAll(m, args);
}

void sendEventToThread(Machine& m, int32_t threadId, uint32_t eventHash, int argc, bool keep) {
  std::vector<Value> args = takeArguments(m, argc);
  if (keep) m.pushInt(0);
  Thread* target = threadId == -1 ? m.current() : m.findThread(threadId);
  if (target) {
    const auto& list = m.events().list();
    // Later frames lie on top, so walking from the end lets the first match in the list run first.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (it->eventHash == eventHash) pushHandler(m, target, it->function, args);
  }
  releaseAll(m, args);
}

}  // namespace sorven::vm
