#pragma once
// SIGINT, SIGTERM and SIGHUP end a run the way closing the window does: through the normal
// shutdown, so the abnormal-end flag is cleared and every file is written.

namespace sorven::shell {

// Installs the handlers. A second signal, while the first still waits for the frame loop
// (a script that never yields), ends the process at once as the default action would.
void catchExitSignals();

// The signal that asked for the end, or 0.
int exitSignal();

}  // namespace sorven::shell
