/*
 * Starts a program as a child process and lets the caller ask, without blocking, whether it has
 * ended. The start waits until the child has either become the program or failed to, so a program
 * that cannot be run gives null instead of an object. The object then holds the process ID and
 * keeps the exit once it is known.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"

namespace sorven::platform {
namespace {

class ChildProcess final : public RunningProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  // One let go while it runs is reaped if it has ended by then; otherwise it stays a zombie
  // until the runtime ends, which harms nothing.
  ~ChildProcess() override {
    if (!exit_) ::waitpid(pid_, nullptr, WNOHANG);
  }
  std::optional<ProcessExit> finished() override {
    // The result is kept because a child can be reaped only once; asking again after that would
    // fail.
    if (exit_) return exit_;
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    // Zero means the child still runs; an interrupted call counts as the same, and the next one
    // asks again.
    if (done == 0 || (done < 0 && errno == EINTR)) return std::nullopt;
    if (done < 0) exit_ = ProcessExit{false, 0};
    else if (WIFEXITED(status)) exit_ = ProcessExit{true, WEXITSTATUS(status)};
    else exit_ = ProcessExit{false, 0};
    return exit_;
  }

 private:
  pid_t pid_;
  std::optional<ProcessExit> exit_;
};

}  // namespace

std::unique_ptr<RunningProcess> startWatchedProcess(const std::string& program,
                                                    const std::vector<std::string>& arguments,
                                                    const std::string& workingFolder) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, which must not grow or change from here until
  // the exec.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // A pipe that closes on exec tells whether the program started.
  int started[2];
  if (::pipe2(started, O_CLOEXEC) != 0) return nullptr;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(started[0]);
    ::close(started[1]);
    return nullptr;
  }
  if (pid == 0) {
    int failure = 0;
    if (workingFolder.empty() || ::chdir(workingFolder.c_str()) == 0) ::execvp(argv[0], argv.data());
    // Reached only when the folder change or the exec failed, since a successful exec does not
    // return.
    failure = errno;
    ssize_t ignored = ::write(started[1], &failure, sizeof failure);
    (void)ignored;
    ::_exit(127);
  }
  ::close(started[1]);
  // The parent's write end had to be closed first, or the read below would never see the end of
  // the pipe.
  int failure = 0;
  ssize_t got;
  while ((got = ::read(started[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  ::close(started[0]);
  // Bytes in the pipe are the child's errno; an end of file with none means the exec closed it.
  // The failed child is about to exit, so the wait is short.
  if (got > 0) {
    ::waitpid(pid, nullptr, 0);
    return nullptr;
  }
  return std::make_unique<ChildProcess>(pid);
}

}  // namespace sorven::platform
