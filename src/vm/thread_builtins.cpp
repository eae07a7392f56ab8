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
  LeadingArguments(Machine& m, int argc) : m_(m), argc_(std::clamp(argc, 0, m.stackTop() - 1)) {}
  int count() const { return argc_; }
  std::string takeText() {
    if (argc_ == 0) return {};
    const Value& v = m_.topEntry();
    std::string text = v.type == ValueType::String ? std::string(m_.heap.text(v.word)) : std::string();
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
  m.frame().top = first;
  return values;
}

// Gives up the thread's frames and stack and starts it afresh at `address`, as a new thread
// with these arguments would start.
void restartThreadAt(Machine& m, uint32_t address, int argc) {
  std::vector<Value> args = takeRest(m, argc);
  Thread& t = *m.current();
  m.dropTo(1);
  t.depth = 0;
  t.frames[0] = Frame{};
  t.frames[0].base = t.frames[0].top = 1;
  for (const Value& v : args) m.push(v);
  m.pushInt(static_cast<int32_t>(args.size()));
  t.frames[0].base = t.frames[0].top;
  t.frames[0].position = address;
  m.setStopCode(kWaiting);
}

ScriptObject& loadAndRead(ObjectLoader& loader, const std::string& name) {
  loader.loadObject(name);
  return loader.readObject(name);
}

void addThreads(Machine& m) {
  auto begin = [&m](bool child) {
    return [&m, child](BuiltinCall& call) {
      if (call.argCount() == 0) return true;
      uint32_t function = m.findFunction(static_cast<uint32_t>(call.intArg(0)));
      int32_t first = m.stackTop() - call.argCount();
      call.returnInt(beginThread(m, function, first, call.argCount() - 1, child));
      return true;
    };
  };
  m.addWaiting("thread_begin", begin(false));
  m.addWaiting("thread_begin_child", begin(true));
  m.addWaiting("thread_end", [&m](BuiltinCall& call) {
    int32_t id = call.argCount() > 0 ? call.intArg(0) : m.current()->id;
    if (endThread(m, id)) m.setStopCode(kYield);
    return true;
  });
  m.addPlain("thread_set_end_function", [&m](BuiltinCall& call) {
    m.current()->endFunction = m.findFunction(static_cast<uint32_t>(call.intArgOr(0, 0)));
  });
  m.addPlain("thread_is_exist", [&m](BuiltinCall& call) {
    call.returnInt(m.findThread(call.intArgOr(0, 0)) ? 1 : 0);
  });
}

void addEvents(Machine& m) {
  auto hook = [&m](bool first) {
    return [&m, first](BuiltinCall& call) {
      EventHandler h{m.current()->id, false, crc32(call.stringArgOr(0, "")),
                     m.findFunction(static_cast<uint32_t>(call.intArgOr(1, 0)))};
      if (first) m.events.prepend(h);
      else m.events.append(h);
    };
  };
  m.addPlain("event_hook", hook(false));
  m.addPlain("event_hook_first", hook(true));
  m.addPlain("event_release", [&m](BuiltinCall& call) {
    uint32_t function = m.objects.findFunction(static_cast<uint32_t>(call.intArgOr(1, 0)),
                                               m.objects.objectOfAddress(m.frame().position));
    m.events.release(m.current()->id, crc32(call.stringArgOr(0, "")), function);
  });
  m.addSelfManaging("event_send", [&m](int argc, bool keep) {
    LeadingArguments args(m, argc);
    uint32_t event = crc32(args.takeText());
    sendEvent(m, event, args.count(), keep);
  });
  m.addSelfManaging("event_send_thread", [&m](int argc, bool keep) {
    LeadingArguments args(m, argc);
    int32_t thread = args.takeInt();
    uint32_t event = crc32(args.takeText());
    sendEventToThread(m, thread, event, args.count(), keep);
  });
}

void addObjectCalls(Machine& m, ObjectLoader& loader, const std::shared_ptr<RestartHooks>& hooks) {
  auto callEntry = [&m, &loader](int argc, bool keep) {
    LeadingArguments args(m, argc);
    ScriptObject& object = loadAndRead(loader, args.takeText());
    m.enterFunction(object.entryAddress(), args.count(), !keep);
  };
  m.addSelfManaging("call", callEntry);
  m.addSelfManaging("load_library", callEntry);
  auto callFunction = [&m, &loader](bool byName) {
    return [&m, &loader, byName](int argc, bool keep) {
      LeadingArguments args(m, argc);
      ScriptObject& object = loadAndRead(loader, args.takeText());
      uint32_t hash = byName ? crc32(args.takeText()) : static_cast<uint32_t>(args.takeInt());
      uint32_t address = m.objects.findFunction(hash, &object);
      if (!address) address = m.findFunction(hash);
      m.enterFunction(address, args.count(), !keep);
    };
  };
  m.addSelfManaging("call_function", callFunction(false));
  m.addSelfManaging("call_function_name", callFunction(true));
  m.addSelfManaging("exec", [&m, &loader](int argc, bool keep) {
    LeadingArguments args(m, argc);
    std::string name = args.takeText();
    ScriptObject& object = loadAndRead(loader, name);
    if (object.entry < 0) {
      m.scriptError(message("[%s]実行関数が設定されていません。", name.c_str()));
      m.dropTo(m.stackTop() - args.count());
      if (keep) m.pushInt(0);
      return;
    }
    restartThreadAt(m, object.entryAddress(), args.count());
  });
  m.addSelfManaging("exec_func", [&m](int argc, bool) {
    LeadingArguments args(m, argc);
    uint32_t address = m.findFunction(static_cast<uint32_t>(args.takeInt()));
    restartThreadAt(m, address, args.count());
  });
  m.addPlain("exit", [&m, hooks](BuiltinCall& call) {
    int32_t n = call.intArgOr(0, 0);
    if (n != 0) hooks->keepSound();
    if (n < 0) return;
    askAllToEnd(m);
    m.setStopCode(kYield);
  });
  auto restart = [&m, &loader, hooks](bool keepThreadsEnding) {
    return [&m, &loader, hooks, keepThreadsEnding](BuiltinCall& call) {
      std::string name = call.stringArgOr(0, "");
      loader.loadObject(name);
      hooks->setRestartObject(name);
      if (!keepThreadsEnding) hooks->keepSound();
      askAllToEnd(m);
      m.setStopCode(keepThreadsEnding ? kYield : kRestart);
    };
  };
  m.addPlain("restart", restart(false));
  m.addPlain("restart_keep", restart(true));
}

}  // namespace

void registerThreadBuiltins(Machine& m, ObjectLoader& loader, RestartHooks hooks) {
  auto shared = std::make_shared<RestartHooks>(std::move(hooks));
  addThreads(m);
  addEvents(m);
  addObjectCalls(m, loader, shared);
}

}  // namespace sorven::vm
