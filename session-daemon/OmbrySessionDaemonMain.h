#pragma once

namespace OmbrySessionDaemonMain {

// The whole life of the daemon: bootstrap from standard input, one acknowledgement line on
// standard output, the session until the shell ends or a stop signal, then the clean-up wait.
// Returns whether it failed (exit status 1).
bool run(int argc, char** argv);

}  // namespace OmbrySessionDaemonMain
