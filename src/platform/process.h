#pragma once
// Outside programs, started with an argument vector: never through a shell command line.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorven::platform {

struct ProcessExit {
  bool normal = true;  // false when the process crashed or was killed
  int status = 0;      // the exit status of a normal end
};

// Runs `program` in `workingFolder` (all UTF-8) with the runtime's standard output and error,
// and waits for it, dispatching events every 10 ms meanwhile. Nothing when it cannot start.
std::optional<ProcessExit> runProcess(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& workingFolder);

// A program started without waiting for it, whose end is asked for later.
class RunningProcess {
 public:
  virtual ~RunningProcess() = default;
  // How it ended, once it has; nothing while it runs.
  virtual std::optional<ProcessExit> finished() = 0;
};
// Starts `program` (a path, or a name found on the PATH) in `workingFolder` with the runtime's
// standard output and error. Nothing when it cannot start.
std::unique_ptr<RunningProcess> startWatchedProcess(const std::string& program,
                                                    const std::vector<std::string>& arguments,
                                                    const std::string& workingFolder);

// Starts `program` (found on the PATH unless it names a file) in `workingFolder` and lets it
// run on its own. False when it cannot start.
bool startProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder);

}  // namespace sorven::platform
