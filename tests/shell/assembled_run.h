#pragma once
// A run assembled as the runtime assembles it, over test doubles: a temporary game folder with
// its settings file, an in-memory registry and window, and the virtual clock.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/screen_window.h"
#include "platform/settings_store.h"
#include "shell/config_file.h"
#include "shell/config_registry.h"
#include "shell/script_clock.h"
#include "shell/subsystems.h"
#include "storage/file_access.h"
#include "storage/fixtures.h"
#include "support/scripted_boxes.h"
#include "vm/desktop/error_report.h"

namespace sorven::shell::testing {

using sorven::testing::RuntimeEnded;

using GameFiles = std::map<std::string, std::vector<uint8_t>>;

// A development run of a 64 x 48 screen (unless `settings` say otherwise) whose "update" set
// holds `gameFiles`.
struct AssembledRun final : RunEnd {
  explicit AssembledRun(const GameFiles& gameFiles = {},
                        const std::string& settings = "CLIENT_WIDTH\t64\nCLIENT_HEIGHT\t48\n") {
    sorven::testing::writeFile(folder.path / "update" / "sorven.env", settings + "[EOF]\n");
    for (const auto& [name, bytes] : gameFiles) sorven::testing::writeFile(folder.path / "update" / name, bytes);
    files.setMode(storage::ProcessMode::Development);
    files.setUserDataFolder(folder.path / "user");
    files.registerSet("update", false);
    env = Environment::read(files, "sorven.env");
    RuntimeServices services{boxes, clock, files, env, registry, report, scriptClock, random, "TEST", true};
    SubsystemSetup setup;
    setup.makeWindow = [this](platform::FrameSource frames) {
      auto made = std::make_unique<platform::MemoryScreenWindow>(std::move(frames));
      window = made.get();
      return made;
    };
    setup.pictureCacheCapacity = 1 << 20;
    subsystems = std::make_unique<Subsystems>(services, std::move(setup), *this);
  }

  // As the runtime ends from system_end or a closed window, with RuntimeEnded for its exit.
  [[noreturn]] void endNormally() override {
    subsystems->shutdown(true);
    throw RuntimeEnded{0};
  }

  sorven::testing::TempFolder folder;
  sorven::testing::ScriptedBoxes boxes;
  platform::VirtualClock clock;
  storage::FileAccess files{boxes, folder.path, sorven::testing::throwRuntimeEnded};
  Environment env;
  platform::MemorySettingsStore store;
  Registry registry{store};
  vm::ErrorReport report{boxes, true, "TEST"};
  ScriptClock scriptClock;
  ScriptRandom random;
  platform::MemoryScreenWindow* window = nullptr;
  std::unique_ptr<Subsystems> subsystems;
};

}  // namespace sorven::shell::testing
