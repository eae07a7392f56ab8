#pragma once
// Sources dropped on the main window in development mode: `drag_accept_files` lets the window
// take them, the script compiler is started on each without waiting, and when it has compiled
// one in drop mode 2 every script thread is asked to end, so that the game starts again.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "vm/builtin.h"

namespace sorven::vm {

class Machine;

struct DroppedSourcesSetup {
  std::function<void(bool accept)> acceptDrops;  // the window takes dropped files, or not
  // Starts the compiler on the source; nothing when none can start.
  std::function<std::unique_ptr<platform::RunningProcess>(const std::filesystem::path& source)> startCompiler;
  std::function<void()> restart;  // every script thread asked to end
};

class DroppedSources {
 public:
  enum Mode : int32_t { Off = 0, Compile = 1, CompileAndRestart = 2 };

  explicit DroppedSources(DroppedSourcesSetup setup) : setup_(std::move(setup)) {}

  // drag_accept_files(mode): a mode other than 0 accepts drops and forgets the dropped source.
  void setMode(int32_t mode);
  int32_t mode() const { return mode_; }
  // A file dropped on the window: a ".svs" or ".txt" source is compiled, anything else ignored.
  void dropped(const std::filesystem::path& file);
  // What a source dropped closes first: the movie window.
  void closeMoviesWith(std::function<void()> close) { closeMovies_ = std::move(close); }
  // Once a pass: the compiler's end, when it has ended.
  void service();

  const std::filesystem::path& pendingSource() const { return pending_; }
  const std::filesystem::path& sourceFolder() const { return folder_; }
  bool compiling() const { return compiler_ != nullptr; }

  static BuiltinSection section();
  void registerIn(BuiltinRegistry& registry);

 private:
  DroppedSourcesSetup setup_;
  int32_t mode_ = Off;
  std::filesystem::path pending_, folder_;
  std::unique_ptr<platform::RunningProcess> compiler_;
  std::function<void()> closeMovies_;
};

}  // namespace sorven::vm
