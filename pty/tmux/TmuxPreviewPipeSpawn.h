#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Starting the preview's child on three pipes.
namespace TermPTY::TmuxPreviewPipeSpawn {

// The parent's ends, non-blocking and close-on-exec, all at or above descriptor 3.
struct Spawned {
    pid_t pid = -1;
    int write = -1;       // the child's standard input
    int control = -1;     // the child's standard output
    int diagnostic = -1;  // the child's standard error
};

// A failed step: its errno (EINVAL for a bad path, argument list or zero byte; ENOMEM when a
// copy cannot be made).
struct SpawnError {
    std::int32_t code = 0;
};

// Spawns the executable (an absolute path) with the arguments after its path, exactly the given
// environment, the pipes on descriptors 0, 1 and 2 and no other descriptor, an empty signal mask,
// default actions for SIGTERM, SIGINT, SIGPIPE and SIGHUP, in a session of its own. Nothing stays
// open on failure. The caller holds the process-wide spawn lock. Throws SpawnError.
Spawned spawn(const std::string& executable, const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment);

}  // namespace TermPTY::TmuxPreviewPipeSpawn
