/*
 * Compiles script sources dropped on the window and, in mode 2, asks for a restart once the
 * compiler succeeds. A drop starts the process and returns; service polls for its end on later
 * passes.
 */
#include "vm/desktop/dropped_sources.h"

#include <cstdio>

#include "common/sjis.h"

namespace sorven::vm {
namespace {

void dragAcceptFiles(DroppedSources& drops, BuiltinCall& call) { drops.setMode(call.intArg(0)); }

constexpr BuiltinDef<DroppedSources> kDropBuiltins[] = {
    {"drag_accept_files", "mode", dragAcceptFiles},
};

bool isSource(const std::filesystem::path& file) {
  // Lowering the case lets "A.SVS" pass too.
  std::string extension = sjis::toLower(file.extension().string());
  return extension == ".svs" || extension == ".txt";
}

}  // namespace

void DroppedSources::setMode(int32_t mode) {
  mode_ = mode;
  // A compile already running goes on, but with the source forgotten its success no longer
  // triggers a restart.
  if (mode != Off) pending_.clear();
  if (setup_.acceptDrops) setup_.acceptDrops(mode != Off);
}

void DroppedSources::dropped(const std::filesystem::path& file) {
  if (!isSource(file)) return;
  if (closeMovies_) closeMovies_();
  pending_ = file;
  folder_ = file.parent_path();
  compiler_ = setup_.startCompiler(file);
  if (!compiler_) std::fprintf(stderr, "sorven: no script compiler could be started for %s\n", file.c_str());
}

void DroppedSources::service() {
  if (!compiler_) return;
  std::optional<platform::ProcessExit> exit = compiler_->finished();
  if (!exit) return;
  // Released before the result is judged, so each compiler's end is handled once.
  compiler_.reset();
  if (!exit->normal || exit->status != 0) {
    std::fprintf(stderr, "sorven: the script compiler failed on %s\n", pending_.c_str());
    pending_.clear();
    return;
  }
  if (mode_ != CompileAndRestart || pending_.empty()) return;
  pending_.clear();
  setup_.restart();
}

BuiltinSection DroppedSources::section() { return {"development", declarationsOf<DroppedSources>(kDropBuiltins)}; }

void DroppedSources::registerIn(BuiltinRegistry& registry) {
  // The handlers keep a plain pointer to this object, which must outlive their use.
  registry.addTable<DroppedSources>(kDropBuiltins, *this);
}

}  // namespace sorven::vm
