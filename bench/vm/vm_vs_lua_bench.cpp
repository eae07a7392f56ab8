// Eight workloads typical of game scripts, each written in script assembly (bench/vm/scripts,
// assembled by the build) and as the equivalent Lua 5.4 program (bench/vm/lua), run in the same
// process run. Each workload's result is checked in both engines against the value worked out
// independently. Lua runs as `lua5.4 FILE` in a child process; the time of starting Lua on an
// empty program (the median of several runs, measured first) is subtracted from its times.
// Each engine's time is the least of the runs, which is the least disturbed by other work on the
// machine. The counter vm_over_lua is the VM's time over Lua's; the geometric mean follows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/script_errors.h"
#include "common/whole_file.h"
#include "vm/machine.h"
#include "vm/variable_builtins.h"

namespace {

using namespace sorven::vm;
using Clock = std::chrono::steady_clock;

struct Workload {
  const char* name;
  int32_t expected;  // worked out independently of both engines
};

const Workload kWorkloads[] = {
    {"bit_operators", 382592699}, {"globals", 17500000}, {"calls", 832040},   {"sieve", 148933},
    {"strings", 2000000},         {"floats", 382432},    {"switch", 1786480}, {"game_logic", 451203},
};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs the command, returning its wall time and the first line it printed.
double runProcess(const std::string& command, std::string* output) {
  auto start = Clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char line[256] = {};
  if (!std::fgets(line, sizeof line, pipe)) line[0] = '\0';
  while (std::fgetc(pipe) != EOF) {
  }
  int status = pclose(pipe);
  double seconds = secondsSince(start);
  *output = line;
  return status == 0 ? seconds : -1;
}

double luaStartSeconds() {
  static const double seconds = [] {
    std::vector<double> runs;
    std::string ignored;
    for (int i = 0; i < 9; ++i) runs.push_back(runProcess("lua5.4 -e ''", &ignored));
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
  }();
  return seconds;
}

// Runs the workload's object in a fresh machine; the result is what the entry returns.
double runVm(const Workload& w, int32_t* result, std::string* error) {
  auto file = sorven::readWholeFile(std::string(SORVEN_BENCH_SCRIPTS) + "/" + w.name + ".svo");
  auto image = file ? parseObject(*file, error) : std::nullopt;
  if (!image) return *error = "cannot read the object", -1;
  sorven::RecordingScriptErrors errors;
  TextWithoutLayout text;
  Machine m(errors, {text});
  registerVariableBuiltins(m);
  ScriptObject* object = m.objects().install("BENCH.SVO", 0, std::move(*image), m.readMarks());
  m.reset();
  m.frame().position = object->entryAddress();
  auto start = Clock::now();
  m.runSlice();
  double seconds = secondsSince(start);
  if (!errors.reports.empty()) return *error = "script error: " + errors.reports.front(), -1;
  *result = m.current()->stack[m.stackTop() - 1].asInt();
  return seconds;
}

std::map<std::string, double> ratios;

void BM_Workload(benchmark::State& state, const Workload& w) {
  double vm = 1e9, lua = 1e9;
  std::string luaCommand = std::string("lua5.4 ") + SORVEN_BENCH_LUA + "/" + w.name + ".lua";
  for (auto _ : state) {
    int32_t result = 0;
    std::string error, output;
    double v = runVm(w, &result, &error);
    if (v < 0) return state.SkipWithError(error.c_str());
    if (result != w.expected) return state.SkipWithError(("VM result " + std::to_string(result)).c_str());
    double l = runProcess(luaCommand, &output);
    if (l < 0) return state.SkipWithError("lua5.4 failed or is missing");
    if (std::stol(output) != w.expected) return state.SkipWithError(("Lua result " + output).c_str());
    vm = std::min(vm, v);
    lua = std::min(lua, std::max(l - luaStartSeconds(), 1e-6));
  }
  state.counters["vm_s"] = vm;
  state.counters["lua_s"] = lua;
  state.counters["vm_over_lua"] = vm / lua;
  ratios[w.name] = vm / lua;
}

}  // namespace

int main(int argc, char** argv) {
  for (const Workload& w : kWorkloads)
    benchmark::RegisterBenchmark(w.name, BM_Workload, w)->Unit(benchmark::kMillisecond)->Iterations(9);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (ratios.empty()) return 0;
  double logSum = 0;
  for (const auto& [name, ratio] : ratios) logSum += std::log(ratio);
  std::printf("Lua start-up subtracted: %.2f ms\n", luaStartSeconds() * 1000);
  std::printf("geometric mean of vm_over_lua over %zu workloads: %.3f\n", ratios.size(),
              std::exp(logSum / static_cast<double>(ratios.size())));
  return 0;
}
