/*
 * Implements the script built-ins that start and end threads, hook and send events, call into or
 * switch to other objects, and exit or restart the program. Handlers taking a BuiltinCall read
 * their arguments by index. Those taking an argument count manage the stack themselves: they pop
 * the leading arguments, whose first is on top, and leave the rest in place for the function that
 * is entered. Ending and restarting only mark threads and set a stop code, which takes effect
 * after the handler has returned to the machine.
 */
#include "vm/thread_builtins.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/format.h"
#include "common/hash.h"
#include "vm/events.h"
#include "vm/loader.h"
#include "vm/machine.h"
#include "vm/threads.h"

namespace sorven::vm {
namespace {

// Self-managing built-ins read their leading arguments off the top of the stack.
class LeadingArguments {
 public:
  // The count is limited to the entries above entry 0, the int 0 at the bottom of each stack, so
  // taking arguments never removes that one.
  LeadingArguments(Machine& m, int argc) : m_(m), argc_(std::clamp(argc, 0, m.stackTop() - 1)) {}
  int count() const { return argc_; }
  // An argument that is not a string reads as empty text but is still popped, so the arguments
  // after it keep their places.
  std::string takeText() {
    if (argc_ == 0) return {};
    const Value& v = m_.topEntry();
    std::string text = v.type == ValueType::String ? std::string(m_.heap().text(v.word)) : std::string();
    drop();
    return text;
  }
  int32_t takeInt() {
    if (argc_ == 0) return 0;
    int32_t value = m_.topEntry().asInt();
    drop();
    return value;
  }

 private:
  // Stack and count shrink together, which makes count() the number of arguments still on the
  // stack.
  void drop() {
    m_.pop();
    --argc_;
  }
  Machine& m_;
  int argc_;
};

// The arguments left on the stack, taken off in stack order together with their counts.
std::vector<Value> takeRest(Machine& m, int count) {
  std::vector<Value> values;
  int32_t first = std::max(m.stackTop() - count, 1);
  Thread& t = *m.current();
  values.assign(t.stack.begin() + first, t.stack.begin() + m.stackTop());
  // Lowering the top directly, without pop(), moves the values out with the references they hold;
  // the vector now stands for them.
  m.frame().top = first;
  return values;
}

// Gives up the thread's frames and stack and starts it afresh at `address`, as a new thread
// with these arguments would start.
void restartThreadAt(Machine& m, uint32_t address, int argc) {
  // The arguments must be saved first, because dropTo(1) clears everything above entry 0.
  std::vector<Value> args = takeRest(m, argc);
  Thread& t = *m.current();
  m.dropTo(1);
  t.depth = 0;
  t.frames[0] = Frame{};
  t.frames[0].base = t.frames[0].top = 1;
  for (const Value& v : args) m.push(v);
  // The argument count goes on top of the arguments and the frame's base above both: two arguments
  // take entries 1 and 2, the count entry 3, and base becomes 4.
  m.pushInt(static_cast<int32_t>(args.size()));
  t.frames[0].base = t.frames[0].top;
  t.frames[0].position = address;
  m.setStopCode(kWaiting);
}

ScriptObject& loadAndRead(ObjectLoader& loader, const std::string& name) {
  loader.loadObject(name);
  return loader.readObject(name);
}

// What the thread, event and object-call built-ins work on.
struct ThreadBuiltins {
  Machine& m;
  ObjectLoader& loader;
  RestartHooks hooks;
};

bool beginThreadCall(ThreadBuiltins& b, BuiltinCall& call, bool child) {
  if (call.argCount() == 0) return true;
  Machine& m = b.m;
  uint32_t function = m.findFunction(static_cast<uint32_t>(call.intArg(0)));
  // The function is the top entry and its arguments lie below it. With a stack top of 10 and 3
  // arguments, first is 7: entries 7 and 8 are passed on, and entry 9, the function, is left out
  // by the count of 2.
  int32_t first = m.stackTop() - call.argCount();
  call.returnInt(beginThread(m, function, first, call.argCount() - 1, child));
  return true;
}

bool threadEnd(ThreadBuiltins& b, BuiltinCall& call) {
  // Without an id the calling thread ends itself.
  int32_t id = call.argCount() > 0 ? call.intArg(0) : b.m.current()->id;
  if (endThread(b.m, id)) b.m.setStopCode(kYield);
  return true;
}

void hookEvent(ThreadBuiltins& b, BuiltinCall& call, bool first) {
  Machine& m = b.m;
  // Handlers are kept by thread id and by the CRC-32 of the event name, so hooking, releasing and
  // sending must hash the same spelling.
  EventHandler h{m.current()->id, false, crc32(call.stringArgOr(0, "")),
                 m.findFunction(static_cast<uint32_t>(call.intArgOr(1, 0)))};
  if (first) m.events().prepend(h);
  else m.events().append(h);
}

void releaseEvent(ThreadBuiltins& b, BuiltinCall& call) {
  Machine& m = b.m;
  uint32_t function = m.objects().findFunction(static_cast<uint32_t>(call.intArgOr(1, 0)),
                                             m.objects().objectOfAddress(m.frame().position));
  m.events().release(m.current()->id, crc32(call.stringArgOr(0, "")), function);
}

void sendEventCall(ThreadBuiltins& b, int argc, bool keep) {
  LeadingArguments args(b.m, argc);
  // The name has to be taken before count() is read below, so that only the event's own arguments
  // are counted.
  uint32_t event = crc32(args.takeText());
  sendEvent(b.m, event, args.count(), keep);
}

void sendEventToThreadCall(ThreadBuiltins& b, int argc, bool keep) {
  LeadingArguments args(b.m, argc);
  // Arguments come off in script order, so the thread must be taken before the event name.
  int32_t thread = args.takeInt();
  uint32_t event = crc32(args.takeText());
  sendEventToThread(b.m, thread, event, args.count(), keep);
}

void callEntry(ThreadBuiltins& b, int argc, bool keep) {
  LeadingArguments args(b.m, argc);
  ScriptObject& object = loadAndRead(b.loader, args.takeText());
  b.m.enterFunction(object.entryAddress(), args.count(), !keep);
}

void callFunction(ThreadBuiltins& b, int argc, bool keep, bool byName) {
  Machine& m = b.m;
  LeadingArguments args(m, argc);
  ScriptObject& object = loadAndRead(b.loader, args.takeText());
  // By name the text is hashed here; otherwise the script passes the hash itself as an integer.
  uint32_t hash = byName ? crc32(args.takeText()) : static_cast<uint32_t>(args.takeInt());
  uint32_t address = m.objects().findFunction(hash, &object);
  // The named object is searched first; an address of 0 means it has no such function, and the
  // machine's general lookup is tried.
  if (!address) address = m.findFunction(hash);
  m.enterFunction(address, args.count(), !keep);
}

void execObject(ThreadBuiltins& b, int argc, bool keep) {
  Machine& m = b.m;
  LeadingArguments args(m, argc);
  std::string name = args.takeText();
  ScriptObject& object = loadAndRead(b.loader, name);
  // This is checked before the restart, which would throw away the frames. On failure the calling
  // script carries on, so the unused arguments are dropped and, where a result is expected, a 0 is
  // pushed to keep the stack balanced.
  if (object.entry < 0) {
    m.scriptError(message("[%s]実行関数が設定されていません。", name.c_str()));
    m.dropTo(m.stackTop() - args.count());
    if (keep) m.pushInt(0);
    return;
  }
  restartThreadAt(m, object.entryAddress(), args.count());
}

// There is no result to keep, since the calling frames are given up.
void execFunction(ThreadBuiltins& b, int argc, bool) {
  LeadingArguments args(b.m, argc);
  uint32_t address = b.m.findFunction(static_cast<uint32_t>(args.takeInt()));
  restartThreadAt(b.m, address, args.count());
}

void exitCall(ThreadBuiltins& b, BuiltinCall& call) {
  // 0 ends all threads, a positive n does so after the keepSound hook, and a negative n calls only
  // the hook and lets the script go on.
  int32_t n = call.intArgOr(0, 0);
  if (n != 0) b.hooks.keepSound();
  if (n < 0) return;
  askAllToEnd(b.m);
  b.m.setStopCode(kYield);
}

void restartCall(ThreadBuiltins& b, BuiltinCall& call, bool keepThreadsEnding) {
  std::string name = call.stringArgOr(0, "");
  // The object is loaded and its name handed to the hook before the threads are asked to end.
  b.loader.loadObject(name);
  b.hooks.setRestartObject(name);
  if (!keepThreadsEnding) b.hooks.keepSound();
  askAllToEnd(b.m);
  b.m.setStopCode(keepThreadsEnding ? kYield : kRestart);
}

// Each row holds the script name, the declaration of its arguments (brackets mark optional ones)
// and the handler. The handler's signature decides whether it gets a BuiltinCall or the bare
// argument count.
constexpr BuiltinDef<ThreadBuiltins> kThreadBuiltins[] = {
    {"thread_begin", "function, arguments?...",
     [](ThreadBuiltins& b, BuiltinCall& c) { return beginThreadCall(b, c, false); }},
    {"thread_begin_child", "function, arguments?...",
     [](ThreadBuiltins& b, BuiltinCall& c) { return beginThreadCall(b, c, true); }},
    {"thread_end", "[id]", threadEnd},
    {"thread_set_end_function", "function",
     [](ThreadBuiltins& b, BuiltinCall& c) {
       b.m.current()->endFunction = b.m.findFunction(static_cast<uint32_t>(c.intArgOr(0, 0)));
     }},
    {"thread_is_exist", "id",
     [](ThreadBuiltins& b, BuiltinCall& c) { c.returnInt(b.m.findThread(c.intArgOr(0, 0)) ? 1 : 0); }},
    {"event_hook", "event$, function", [](ThreadBuiltins& b, BuiltinCall& c) { hookEvent(b, c, false); }},
    {"event_hook_first", "event$, function", [](ThreadBuiltins& b, BuiltinCall& c) { hookEvent(b, c, true); }},
    {"event_release", "event$, function", releaseEvent},
    {"event_send", "event$, arguments?...", sendEventCall},
    {"event_send_thread", "thread, event$, arguments?...", sendEventToThreadCall},
    {"call", "object$, arguments?...", callEntry},
    {"load_library", "object$, arguments?...", callEntry},
    {"call_function", "object$, function, arguments?...",
     [](ThreadBuiltins& b, int argc, bool keep) { callFunction(b, argc, keep, false); }},
    {"call_function_name", "object$, function$, arguments?...",
     [](ThreadBuiltins& b, int argc, bool keep) { callFunction(b, argc, keep, true); }},
    {"exec", "object$, arguments?...", execObject},
    {"exec_func", "function, arguments?...", execFunction},
    {"exit", "[n]", exitCall},
    {"restart", "object$", [](ThreadBuiltins& b, BuiltinCall& c) { restartCall(b, c, false); }},
    {"restart_keep", "object$", [](ThreadBuiltins& b, BuiltinCall& c) { restartCall(b, c, true); }},
    {"system_end", "", [](ThreadBuiltins& b, BuiltinCall&) { b.hooks.systemEnd(); }},
};

}  // namespace

void registerThreadBuiltins(Machine& m, ObjectLoader& loader, RestartHooks hooks) {
  // The table shares ownership of the state, but that state refers to the machine and the loader
  // by reference, so both must outlive its use.
  m.addTable<ThreadBuiltins>(kThreadBuiltins,
                             std::make_shared<ThreadBuiltins>(ThreadBuiltins{m, loader, std::move(hooks)}));
}

BuiltinSection threadBuiltinSection() {
  // Made from the same rows as the registration, so the declarations cannot drift from the
  // handlers.
  return {"machine: threads and calls", declarationsOf<ThreadBuiltins>(kThreadBuiltins)};
}

}  // namespace sorven::vm
