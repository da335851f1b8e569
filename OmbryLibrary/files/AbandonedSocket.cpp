/*
 * Tells a socket file left by an ended process from one that may still be in use. ownerInName()
 * reads a process id from a file name, and isAbandoned() weighs such an id together with the
 * socket's path. The file's type and owner are checked first, then the process, and only then is a
 * connection tried. A check that cannot be completed counts against abandonment. Nothing is
 * deleted here and no state is kept.
 */
#include "OmbryLibrary/files/AbandonedSocket.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace OmbryLibrary::AbandonedSocket {

namespace {

// Whether connecting is refused because nothing listens on the socket.
bool nobodyListens(const std::string& path) {
    sockaddr_un address{};
    // The path must fit with its closing NUL; a longer one cannot be probed and counts as in use.
    if (path.size() + 1 > sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    // Only ECONNREFUSED counts, and errno is read before close can change it.
    const bool refused = ::connect(probe, reinterpret_cast<const sockaddr*>(&address),
                                   sizeof address) != 0 &&
                         errno == ECONNREFUSED;
    ::close(probe);
    return refused;
}

}  // namespace

bool processEnded(pid_t pid) {
    // Signal 0 delivers nothing and only tests existence. Zero and negative ids would address
    // process groups, so they are refused first.
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool isAbandoned(const std::filesystem::path& socket, pid_t owner) {
    struct stat status {};
    if (::lstat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        return false;
    }
    return processEnded(owner) && nobodyListens(socket.string());
}

std::optional<pid_t> ownerInName(std::string_view name, std::string_view prefix,
                                 std::string_view suffix) {
    // The name must be longer than both parts together, so at least one character is left and
    // front() is valid.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
        return std::nullopt;
    }
    const auto digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // "12a" stops early, "-5" is not positive and "0123" has a leading zero; all are refused, so
    // each id has one spelling.
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0 ||
        digits.front() == '0') {
        return std::nullopt;
    }
    return pid;
}

}  // namespace OmbryLibrary::AbandonedSocket
