// Sending one request on the editor socket and reading its reply.
#include "cli/EditorSocketClient.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace OmbryCLI {

// The text is built here so that what() can return it without allocating. A malformed reply has no
// system error, and its number is ignored.
EditorSocketClient::Failure::Failure(Case failureCase, int errorNumber)
    : CaseFailure(failureCase, errorNumber) {
    switch (failureCase) {
        case Case::connect:
            text_ =
                std::string("cannot reach Ombry's editor socket: ") + std::strerror(errorNumber);
            break;
        case Case::transfer:
            text_ = std::string("the editor socket failed: ") + std::strerror(errorNumber);
            break;
        case Case::malformedReply:
            text_ = "Ombry's reply could not be read";
            break;
    }
}

OmbryLibrary::EditResponse EditorSocketClient::send(
    const OmbryLibrary::EditRequest& request) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero: with Linux's 108-byte field, 107 characters are
    // the most that fit.
    if (socketPath_.empty() || socketPath_.size() >= sizeof address.sun_path)
        throw Failure(Failure::Case::connect, ENAMETOOLONG);
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) throw Failure(Failure::Case::connect, errno);
    // Closed on every way out.
    const struct Closing {
        int fd;
        ~Closing() { ::close(fd); }
        int get() const { return fd; }
    } fd{descriptor};
    // The error number is copied into the Failure before the descriptor is closed, as close could
    // change errno.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw Failure(Failure::Case::connect, errno);
    // The newline marks the end of the request.
    const std::string line = request.encode() + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; otherwise SIGPIPE would end the
        // tool.
        const ssize_t wrote =
            ::send(fd.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) throw Failure(Failure::Case::transfer, wrote < 0 ? errno : EPIPE);
        // A send may take only part of the line, so the loop goes on from there.
        sent += std::size_t(wrote);
    }
    std::string reply;
    std::array<char, 4096> chunk{};
    // The size is checked before each read, so the reply can pass the limit by up to 4,095 bytes.
    while (reply.find('\n') == std::string::npos && reply.size() < maximumReplyBytes) {
        const ssize_t got = ::recv(fd.get(), chunk.data(), chunk.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Failure(Failure::Case::transfer, errno);
        if (got == 0) break;
        reply.append(chunk.data(), std::size_t(got));
    }
    // No newline means the peer closed early or the limit was reached. Bytes after the first
    // newline are ignored.
    const auto end = reply.find('\n');
    if (end == std::string::npos) throw Failure(Failure::Case::malformedReply, 0);
    try {
        return OmbryLibrary::EditResponse::decode(std::string_view(reply).substr(0, end));
    } catch (const OmbryLibrary::EditResponse::Failure&) {
        // Turned into this class's own Failure, so callers need not catch the decoder's type.
        throw Failure(Failure::Case::malformedReply, 0);
    }
}

}  // namespace OmbryCLI
