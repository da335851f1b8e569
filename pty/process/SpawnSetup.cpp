/*
 * Gives a spawned child its own session and default signal handling, and moves descriptors clear
 * of 0 to 2.
 */
#include "pty/process/SpawnSetup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace TermPTY {

int applyCleanSignalState(posix_spawnattr_t* attributes) {
    sigset_t signals;
    sigemptyset(&signals);
    if (const int result = ::posix_spawnattr_setsigmask(attributes, &signals); result != 0) {
        return result;
    }
    // An ignored signal would otherwise stay ignored across exec.
    for (const int signal : {SIGTERM, SIGINT, SIGPIPE, SIGHUP}) sigaddset(&signals, signal);
    if (const int result = ::posix_spawnattr_setsigdefault(attributes, &signals); result != 0) {
        return result;
    }
    // Without these flags the spawn disregards the mask and default set stored above.
    return ::posix_spawnattr_setflags(
        attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
}

// Takes over the descriptor: it is closed even when duplication fails and -1 is returned, with
// fcntl's errno kept across the close.
int raiseAboveStandardStreams(int descriptor) {
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return moved;
}

}  // namespace TermPTY
