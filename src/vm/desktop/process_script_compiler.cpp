/*
 * Runs the script compiler as a child process and turns the way it ended into an optional status,
 * which is none when runProcess gives no exit.
 */
#include "vm/desktop/process_script_compiler.h"

#include <chrono>
#include <thread>

#include "platform/process.h"

namespace sorven::vm {
namespace {

class ProcessScriptCompiler final : public ScriptCompiler {
 public:
  std::optional<int> compile(const std::string& compilerPath, const std::vector<std::string>& arguments,
                             const std::string& workingDirectory) override {
    std::optional<platform::ProcessExit> exit = platform::runProcess(compilerPath, arguments, workingDirectory);
    if (!exit) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // An abnormal end counts as 1 whatever status came with it, so it cannot pass for 0.
    return exit->normal ? exit->status : 1;
  }
};

}  // namespace

std::unique_ptr<ScriptCompiler> makeProcessScriptCompiler() { return std::make_unique<ProcessScriptCompiler>(); }

}  // namespace sorven::vm
