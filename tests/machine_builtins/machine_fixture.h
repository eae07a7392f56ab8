/*
 * Lets tests call the machine's built-ins by name while memory-backed fakes stand in for dialogs,
 * clipboard, registry, resources, time and random numbers. A test sets the fake state, calls
 * start() to build and register the built-ins, then uses the call helpers, which go through a
 * BuiltinRunner. Afterwards it inspects what the fakes recorded, with hook calls listed in order
 * in `events`. Files go to a temporary folder that belongs to the one test.
 */
#pragma once
// Fake services for the machine's built-ins, which run on a real machine.

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <map>
#include <variant>

#include "common/script_errors.h"
#include "common/sjis.h"
#include "platform/clipboard.h"
#include "platform/input_dialogs.h"
#include "platform/message_box.h"
#include "support/builtin_runner.h"
#include "support/scripted_boxes.h"
#include "vm/desktop/machine_builtins.h"

namespace sorven::vm::testing {

using Arg = sorven::testing::ScriptValue;
using Result = sorven::testing::ScriptValue;
using ArrayArg = sorven::testing::DefaultArray;

using FakeBoxes = sorven::testing::ScriptedBoxes;

// Records each text or save question before answering it, so a test can check a request even when
// the answer is a cancel.
class FakeDialogs final : public platform::InputDialogs {
 public:
  std::optional<std::string> askText(const std::string& caption, const std::string& prompt,
                                     const std::string& initialText) override {
    asked.push_back({caption, prompt, initialText});
    return textAnswer;
  }
  std::optional<std::string> askSaveFile(const platform::SaveFileRequest& request) override {
    saveRequests.push_back(request);
    if (cancelSave) return std::nullopt;
    return saveAnswer ? saveAnswer : std::optional<std::string>(request.proposedPath);
  }
  std::optional<std::string> askOpenFile(const platform::SaveFileRequest&) override { return std::nullopt; }
  std::vector<std::vector<std::string>> asked;
  // Returned as it is: while unset, the text dialog counts as cancelled.
  std::optional<std::string> textAnswer;
  std::vector<platform::SaveFileRequest> saveRequests;
  std::optional<std::string> saveAnswer;  // the proposed path when unset
  bool cancelSave = false;
};

// 2026-12-31 05:07:09 local time.
inline std::tm fixedTime() {
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026. The weekday and
  // day of the year stay 0.
  when.tm_year = 126;
  when.tm_mon = 11;
  when.tm_mday = 31;
  when.tm_hour = 5;
  when.tm_min = 7;
  when.tm_sec = 9;
  return when;
}

// Turns a UTF-8 literal into Shift-JIS, the encoding in which the tests exchange text with the
// built-ins.
inline std::string sj(const char* utf8) { return sjis::fromUtf8(utf8); }

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() {
    // The process id and the test name keep tests apart that run at the same time in several
    // processes.
    folder = std::filesystem::temp_directory_path() /
             ("machine_builtins_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  ~MachineTest() override {
    // The streamed front() is evaluated only when the check fails, which is when the list has an
    // element.
    EXPECT_TRUE(runner.wrongResults.empty()) << runner.wrongResults.front();
    // This is the runner's own recorder. Reports made through the fixture's `errors` are not
    // checked here; a test that expects none has to say so itself.
    EXPECT_TRUE(runner.errors.reports.empty()) << runner.errors.reports.front();
    // Files still open are written when the machine goes, so it has to go before the folder is
    // removed.
    machine.reset();
    std::filesystem::remove_all(folder);
  }

  // Builds the built-ins with the services as the test has set them up so far.
  void start(bool developmentMode = true) {
    // Created before the services, which take a plain pointer to it.
    log = std::make_unique<DebugLog>(folder / "debugout.log", developmentMode, fixedTime);
    MachineServices services;
    services.developmentMode = developmentMode;
    // The services point at members of the fixture and the lambdas capture `this`. What a test
    // changes after start() is therefore seen by the next call.
    services.boxes = &boxes;
    services.clipboard = &clipboard;
    services.dialogs = &dialogs;
    services.errors = &errors;
    services.debugLog = log.get();
    services.windowTitle = [] { return std::string("Game"); };
    services.callTrace = [this] { return frames; };
    services.playModesOff = [this] { events.push_back("play modes off"); };
    services.beginDialog = [this] { events.push_back("begin dialog"); };
    services.endDialog = [this] { events.push_back("end dialog"); };
    services.leaveFullScreen = [this] { events.push_back("leave full screen"); };
    services.readResource = [this](const std::string& name) -> std::optional<std::string> {
      auto it = resources.find(name);
      if (it == resources.end()) return std::nullopt;
      return it->second;
    };
    services.random = [this] {
      // Draws come from the front of the queue and are 0 once it is empty: {3, 5} gives 3, 5, 0,
      // 0.
      int draw = draws.empty() ? 0 : draws.front();
      if (!draws.empty()) draws.pop_front();
      return draw;
    };
    services.readRegistry = [this](const std::string& name) -> std::optional<std::string> {
      // The fake finds a name only in its exact spelling, upper and lower case included.
      auto it = registryValues.find(name);
      if (it == registryValues.end()) return std::nullopt;
      return it->second;
    };
    services.writeRegistry = [this](const std::string& name, const std::string& value) { registryValues[name] = value; };
    services.applyFullScreenFit = [this](int32_t value) { events.push_back("fit " + std::to_string(value)); };
    services.openUrl = [this](const std::string& url) {
      events.push_back("open " + url);
      return true;
    };
    services.desktopFolder = [this] { return desktop; };
    services.localTime = fixedTime;
    services.systemLocaleId = 0x0411;
    machine = std::make_unique<MachineBuiltins>(std::move(services));
    // Only now does the runner know these built-ins, so start() has to come before call().
    machine->registerIn(runner.machine);
  }

  Result call(const std::string& name, const std::vector<Arg>& args = {}) { return runner.call(name, args); }
  int32_t callInt(const std::string& name, const std::vector<Arg>& args = {}) { return runner.callInt(name, args); }
  float callFloat(const std::string& name, const std::vector<Arg>& args = {}) { return runner.callFloat(name, args); }
  std::string callString(const std::string& name, const std::vector<Arg>& args = {}) {
    return runner.callString(name, args);
  }

  std::string logText() const {
    std::FILE* in = std::fopen((folder / "debugout.log").c_str(), "rb");
    // The marker tells a log that was never created from one that is empty.
    if (!in) return "<no log>";
    std::string text;
    char buffer[4096];
    // Appends exactly the bytes read, so a short last block or a zero byte comes through
    // unchanged.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
    return text;
  }

  std::filesystem::path folder;
  FakeBoxes boxes;
  platform::MemoryClipboard clipboard;
  FakeDialogs dialogs;
  RecordingScriptErrors errors;
  std::unique_ptr<DebugLog> log;
  std::vector<TraceFrame> frames;
  std::vector<std::string> events;
  std::map<std::string, std::string> resources;
  std::deque<int> draws;
  std::map<std::string, std::string> registryValues;
  std::string desktop;
  sorven::testing::BuiltinRunner runner;
  // Declared last, so it is destroyed before the services it points to.
  std::unique_ptr<MachineBuiltins> machine;
};

}  // namespace sorven::vm::testing
