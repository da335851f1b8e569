#include "pty/process/TerminalInputLevel.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "common/OwnedDescriptor.h"

namespace TermPTY {
namespace {

constexpr int terminalOpenFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
// The line discipline's buffer holds at most this many bytes a reader can take; more wait in the
// kernel behind it, uncounted.
constexpr std::size_t terminalBufferBytes = 4095;

// The terminal of a master, opened afresh; -1 when the descriptor is no master.
int openTerminalOf(int master) {
    int terminal = ::ioctl(master, TIOCGPTPEER, terminalOpenFlags);
    if (terminal >= 0 || errno == ENOTTY) return terminal;
    // Kernels without the peer request: the terminal by its name.
    std::array<char, 64> name{};
    if (::ptsname_r(master, name.data(), name.size()) != 0) return -1;
    return ::open(name.data(), terminalOpenFlags);
}

std::optional<std::size_t> bytesWaitingIn(int fd) {
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0 || count < 0) return std::nullopt;
    return static_cast<std::size_t>(count);
}

// Polling a side of the terminal first hands it what the other side was given and the kernel still
// held on its way (without it a count read at once after a write misses that write).
void settle(int fd) {
    pollfd entry{fd, POLLIN, 0};
    while (::poll(&entry, 1, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::optional<TerminalInputLevel> readTerminalInputLevel(int fd) {
    const OmbryCommon::OwnedDescriptor terminal(openTerminalOf(fd));
    if (!terminal) {
        // A pipe (not a terminal): what waits in it, whichever end.
        if (::isatty(fd)) return std::nullopt;
        const auto count = bytesWaitingIn(fd);
        if (!count) return std::nullopt;
        return TerminalInputLevel{*count, false};
    }
    settle(terminal.get());
    // The mode on both sides of the count: a count taken while lines were gathered leaves a
    // partial line out, so it is taken for line mode if either side says so.
    termios before{};
    termios after{};
    if (::tcgetattr(terminal.get(), &before) != 0) return std::nullopt;
    const auto count = bytesWaitingIn(terminal.get());
    if (!count || ::tcgetattr(terminal.get(), &after) != 0) return std::nullopt;
    const bool canonical = ((before.c_lflag | after.c_lflag) & ICANON) != 0;
    return TerminalInputLevel{*count, canonical, *count < terminalBufferBytes};
}

std::optional<std::size_t> unreadTerminalOutput(int master) {
    settle(master);
    const auto count = bytesWaitingIn(master);
    if (!count || *count >= terminalBufferBytes) return std::nullopt;
    return count;
}

}  // namespace TermPTY
