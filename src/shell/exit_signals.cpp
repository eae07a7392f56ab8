/*
 * Keeps the first signal's number in a flag for exitSignal() to poll, so that shutdown work runs
 * outside the handler.
 */
#include "shell/exit_signals.h"

#include <signal.h>

#include <initializer_list>

namespace sorven::shell {
namespace {

volatile sig_atomic_t requested = 0;

void onExitSignal(int number) {
  if (requested) {
    signal(number, SIG_DFL);
    // The signal is blocked while its own handler runs, so the raised one takes effect on return.
    raise(number);
    return;
  }
  requested = number;
}

}  // namespace

void catchExitSignals() {
  struct sigaction action {};
  action.sa_handler = onExitSignal;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

int exitSignal() { return requested; }

}  // namespace sorven::shell
