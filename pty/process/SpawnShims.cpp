#include "pty/process/SpawnShims.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace TermPTY {
namespace {

// Closes every descriptor from `from` up to `to` (inclusive). Async-signal-safe.
void closeRange(unsigned from, unsigned to, unsigned fallbackLimit) {
    if (from > to) return;
    if (::close_range(from, to, 0) == 0) return;
    unsigned last = to < fallbackLimit ? to : fallbackLimit;
    for (unsigned fd = from; fd <= last; ++fd) ::close(static_cast<int>(fd));
}

[[noreturn]] void runChild(const char* path, char* const argv[], char* const envp[],
                           const char* directory, const int* syncPair, unsigned fdLimit) {
    // Every signal is blocked since the fork: the dispositions are reset first, so a signal sent
    // meanwhile waits and then takes its default action.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigemptyset(&defaults.sa_mask);
    for (int signal = 1; signal <= 31; ++signal) ::sigaction(signal, &defaults, nullptr);
    sigset_t mask;
    ::sigemptyset(&mask);
    if (syncPair != nullptr) ::sigaddset(&mask, SIGHUP);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);

    // Nothing of the parent's but the terminal (and the handshake end) reaches the program.
    if (syncPair != nullptr) {
        unsigned keep = static_cast<unsigned>(syncPair[1]);
        closeRange(3, keep - 1, fdLimit);
        closeRange(keep + 1, ~0U, fdLimit);
        int childEnd = syncPair[1];
        // The parent closes the master when the handshake fails, which hangs up this child's
        // terminal: the hang-up must not pre-empt the 126 that tells the failure. It waits
        // blocked (in the mask set above), not ignored, so a hang-up sent once the handshake
        // succeeded still ends the child before the program starts.
        int result = ::chdir(directory) == 0 ? 0 : errno;
        ssize_t sent = ::send(childEnd, &result, sizeof result, MSG_NOSIGNAL);
        if (sent != static_cast<ssize_t>(sizeof result) || result != 0) ::_exit(directoryFailureStatus);
        unsigned char answer = 0;
        ssize_t received;
        do {
            received = ::read(childEnd, &answer, 1);
        } while (received < 0 && errno == EINTR);
        if (received != 1 || answer != 1) ::_exit(directoryFailureStatus);
        ::close(childEnd);
        ::sigemptyset(&mask);
        ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    } else {
        closeRange(3, ~0U, fdLimit);
        if (directory != nullptr) (void)::chdir(directory);
    }
    ::execve(path, argv, envp);
    ::_exit(execFailureStatus);
}

unsigned descriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
    return static_cast<unsigned>(limit.rlim_cur);
}

// Moves a descriptor to 3 or above with close-on-exec; returns the new one or -1.
int aboveStandardDescriptors(int fd) {
    if (fd >= 3) return pty_set_cloexec(fd) < 0 ? -1 : fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return moved;
}

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

pid_t pty_fork_exec(const char* path, char* const argv[], char* const envp[],
                    const char* directory, std::uint16_t cols, std::uint16_t rows,
                    std::uint16_t widthPx, std::uint16_t heightPx, int* masterOut,
                    const int* syncPair) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    size.ws_xpixel = widthPx;
    size.ws_ypixel = heightPx;
    unsigned fdLimit = descriptorLimit();
    int master = -1;
    // Until the child has reset them it has this process's dispositions: a hang-up sent to it
    // then (a pane closed as it opens) would be ignored, or taken by this process's handler in
    // the child's name, and the program would run on. So nothing is delivered across the fork.
    sigset_t all, previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (syncPair != nullptr) ::close(syncPair[0]);
        runChild(path, argv, envp, directory, syncPair, fdLimit);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        errno = forkError;
        return -1;
    }
    *masterOut = master;
    return pid;
}

pid_t pty_spawn(const char* path, char* const argv[], char* const envp[], const char* directory,
                std::uint16_t cols, std::uint16_t rows, std::uint16_t widthPx,
                std::uint16_t heightPx, int* masterOut) {
    pid_t pid = pty_fork_exec(path, argv, envp, directory, cols, rows, widthPx, heightPx,
                              masterOut, nullptr);
    if (pid > 0) (void)pty_set_cloexec(*masterOut);
    return pid;
}

pid_t pty_spawn_in_directory(const char* path, char* const argv[], char* const envp[],
                             const char* directory, std::uint16_t cols, std::uint16_t rows,
                             std::uint16_t widthPx, std::uint16_t heightPx, int* masterOut,
                             pid_t* childOut) {
    *masterOut = -1;
    *childOut = -1;
    if (directory == nullptr || directory[0] != '/') {
        errno = EINVAL;
        return -1;
    }

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    for (int& end : pair) {
        int moved = aboveStandardDescriptors(end);
        if (moved < 0) {
            int saved = errno;
            end = -1;
            closeIfOpen(pair[0]);
            closeIfOpen(pair[1]);
            errno = saved;
            return -1;
        }
        end = moved;
    }
    // The parent's end sends with MSG_NOSIGNAL: a child that died gives EPIPE, not SIGPIPE.

    int master = -1;
    int failure = 0;
    pid_t pid = pty_fork_exec(path, argv, envp, directory, cols, rows, widthPx, heightPx,
                              &master, pair);
    if (pid <= 0) {
        failure = errno;
        pid = -1;
    }
    closeIfOpen(pair[1]);
    if (failure == 0 && pty_set_cloexec(master) < 0) failure = errno;

    if (failure == 0) {
        pollfd entry{pair[0], POLLIN, 0};
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(directoryHandshakeMilliseconds);
        int ready;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            ready = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
            if (ready >= 0 || errno != EINTR) break;
        }
        if (ready < 0) {
            failure = errno;
        } else if (ready == 0) {
            failure = ETIMEDOUT;
        } else {
            int result = 0;
            ssize_t got;
            do {
                got = ::read(pair[0], &result, sizeof result);
            } while (got < 0 && errno == EINTR);
            if (got != static_cast<ssize_t>(sizeof result)) {
                failure = EIO;
            } else if (result != 0) {
                failure = result;
            } else {
                unsigned char go = 1;
                if (::send(pair[0], &go, 1, MSG_NOSIGNAL) != 1) failure = EIO;
            }
        }
    }

    closeIfOpen(pair[0]);
    if (failure != 0) {
        closeIfOpen(master);
        *childOut = pid;
        errno = failure;
        return -1;
    }
    *masterOut = master;
    return pid;
}

int pty_set_cloexec(int fd) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return -1;
    return ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

int pty_set_window_size(int fd, std::uint16_t cols, std::uint16_t rows, std::uint16_t widthPx,
                        std::uint16_t heightPx) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    size.ws_xpixel = widthPx;
    size.ws_ypixel = heightPx;
    return ::ioctl(fd, TIOCSWINSZ, &size);
}

}  // namespace TermPTY
