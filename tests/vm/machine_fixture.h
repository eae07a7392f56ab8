#pragma once
// Runs hand-assembled objects in a fresh machine and records what the script hands to `probe`.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/script_errors.h"
#include "vm/bytecode_builder.h"
#include "vm/machine.h"
#include "vm/variable_builtins.h"

namespace sorven::vm::test {

struct Probe {
  ValueType type;
  int32_t i;
  float f;
  std::string s;
};

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() : m(errors, {text}) {
    registerVariableBuiltins(m);
    m.addPlain("probe", [this](BuiltinCall& c) {
      for (int i = 0; i < c.argCount(); ++i) {
        Value raw{0, c.argType(i), Scope::Local, c.rawWord(i)};
        probes.push_back({c.argType(i), raw.asInt(), raw.asFloat(), c.stringArg(i)});
      }
    });
  }

  ScriptObject& load(const std::string& name, const ObjectImage& image) {
    return *m.objects().install(normaliseObjectName(name), 0, image, m.readMarks());
  }

  // Starts the main thread at the object's entry and runs passes until the thread has ended.
  void start(ScriptObject& object, int maxPasses = 50) {
    m.reset();
    m.frame().position = object.entryAddress();
    for (int pass = 0; pass < maxPasses; ++pass) {
      m.makeCurrent(m.mainThread());
      m.runSlice();
      if (m.mainThread()->state != ThreadState::Running) return;
    }
  }
  void run(const Code& code, const std::map<std::string, std::string>& functions = {}) {
    start(load("test", code.image(functions)));
  }

  RecordingScriptErrors errors;
  TextWithoutLayout text;
  Machine m;
  std::vector<Probe> probes;
};

}  // namespace sorven::vm::test
