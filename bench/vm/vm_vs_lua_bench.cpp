// The same integer loop (two locals, one global, compare, add, jump; ten million iterations) in
// the script machine and in Lua 5.4, in one run; the counter vm_over_lua is the time ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/script_errors.h"
#include "vm/bytecode_builder.h"
#include "vm/machine.h"

namespace {

using namespace sorven::vm;
using sorven::vm::test::Code;
constexpr int kIterations = 10'000'000;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// while (i < N) { sum = sum + g; i += 1 }
double runVm(int32_t* sumOut) {
  sorven::RecordingScriptErrors errors;
  Machine m(errors);
  Code code;
  code.locals(std::string("\0\0", 2))
      .label("loop").local(Op::PushVariable, 0).pushInt(kIterations).op(Op::LtInt).jump(Op::JumpIfFalse, "end")
      .local(Op::PushVariable, 1).global(Op::PushVariable, "@g@GLOBAL").op(Op::AddInt).local(Op::SetIntPop, 1)
      .pushInt(1).local(Op::AddSetIntPop, 0).jump(Op::Jump, "loop")
      .label("end").local(Op::PushVariable, 1).op(Op::Return);
  ScriptObject* object = m.objects.install("BENCH.SVO", 0, code.image(), m.readMarks);
  m.reset();
  m.globals.create(m.heap, sorven::crc32("@g@GLOBAL"), Scope::Global, ValueType::Int)->word = 3;
  m.frame().position = object->entryAddress();
  auto start = std::chrono::steady_clock::now();
  m.runSlice();
  double seconds = secondsSince(start);
  *sumOut = m.current()->stack[m.stackTop() - 1].asInt();
  return seconds;
}

double runLua() {
  auto start = std::chrono::steady_clock::now();
  int status = std::system(
      "lua5.4 -e 'g = 3 local i, sum = 0, 0 while i < 10000000 do sum = sum + g i = i + 1 end "
      "if sum ~= 30000000 then os.exit(1) end'");
  double seconds = secondsSince(start);
  return status == 0 ? seconds : -1.0;
}

void BM_VmVersusLua(benchmark::State& state) {
  double vm = 0, lua = 0;
  for (auto _ : state) {
    int32_t sum = 0;
    vm += runVm(&sum);
    if (sum != 3 * kIterations) state.SkipWithError("wrong VM result");
    double l = runLua();
    if (l < 0) return state.SkipWithError("lua5.4 failed or is missing");
    lua += l;
  }
  state.counters["vm_s"] = vm / state.iterations();
  state.counters["lua_s"] = lua / state.iterations();
  state.counters["vm_over_lua"] = vm / lua;
}
BENCHMARK(BM_VmVersusLua)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
