// The shell edit channel: its private folder and listening socket, its states and replace().
// The accept is in ShellEditChannelAccept.cpp, one exchange in ShellEditChannelExchange.cpp.
#include "TermShell/edit/ShellEditChannel.h"

#include <stdlib.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "TermShell/text/ShellText.h"
#include "common/RuntimeFolder.h"

namespace TermShell {

namespace {

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t socketMode = 0600;
constexpr std::string_view folderPrefix = "ombry-e-";
// These six and the six from mkdtemp make up the twelve random characters of the folder name.
constexpr std::size_t ownRandomCharacters = 6;  // mkdtemp fills the last six
constexpr std::string_view socketName = "/s";

// $XDG_RUNTIME_DIR/ombry when the session has a runtime folder (made 0700 and checked to be
// ours), else the system's temporary folder.
std::filesystem::path defaultTemporaryFolder() {
    const auto runtime = OmbryCommon::RuntimeFolder::session();
    if (!runtime) return std::filesystem::temp_directory_path();
    const std::filesystem::path folder = *runtime / OmbryCommon::RuntimeFolder::ownName;
    // A folder that already exists is accepted at this point, because the checks below decide
    // whether it may be used.
    if (::mkdir(folder.c_str(), privateFolderMode) != 0 && errno != EEXIST) {
        throw ShellEditChannel::SetupFailure(ShellEditChannel::SetupFailure::Case::system, errno);
    }
    struct stat status {};
    // lstat does not follow a symbolic link, so a link at this path fails the directory test below
    // instead of being judged by its target.
    if (::lstat(folder.c_str(), &status) != 0) {
        throw ShellEditChannel::SetupFailure(ShellEditChannel::SetupFailure::Case::system, errno);
    }
    // The mask 07777 takes in the setuid, setgid and sticky bits, so the mode must be exactly
    // 0700: both 0750 and 01700 are turned down.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & 07777) != privateFolderMode) {
        throw ShellEditChannel::SetupFailure(ShellEditChannel::SetupFailure::Case::system, EACCES);
    }
    return folder;
}

std::string randomCharacters(std::size_t count) {
    static constexpr char alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    while (out.size() < count) {
        unsigned char byte = 0;
        // Bytes from 248 up are drawn again because 248 is 4 times 62: each character then has
        // exactly four byte values, while keeping 248 to 255 would favour the first eight. A
        // failed or interrupted call adds nothing and is repeated.
        if (::getrandom(&byte, 1, 0) == 1 && byte < 248) out.push_back(alphabet[byte % 62]);
    }
    return out;
}

}  // namespace

const char* ShellEditChannel::SetupFailure::what() const noexcept {
    switch (failureCase()) {
        case Case::invalidIdentity:
            return "The shell's reporting identifier is not valid.";
        case Case::pathTooLong:
            return "The shell edit socket path is too long.";
        case Case::system:
            break;
    }
    return "The shell edit socket could not be created.";
}

// Until the object exists no destructor cleans up, so each failure after mkdtemp has to remove the
// folder itself before it throws.
std::shared_ptr<ShellEditChannel> ShellEditChannel::create(
    std::string reportingID, const std::optional<std::filesystem::path>& temporaryFolder) {
    using Case = SetupFailure::Case;
    if (!ShellText::isReportingID(reportingID)) throw SetupFailure(Case::invalidIdentity);

    std::error_code error;
    // The parent must exist, and its links are resolved first, so the length check below measures
    // the very path that is bound.
    const auto parent = std::filesystem::canonical(
        temporaryFolder ? *temporaryFolder : defaultTemporaryFolder(), error);
    if (error) throw SetupFailure(Case::system, error.value());
    std::string pattern =
        (parent / folderPrefix).string() + randomCharacters(ownRandomCharacters) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw SetupFailure(Case::system, errno);
    const std::filesystem::path folder = pattern;
    const std::string socketPath = pattern + std::string(socketName);
    // The separator, the prefix, the random part and "/s" take 1 + 8 + 12 + 2 = 23 bytes, so a
    // parent path of up to 80 bytes fits the limit of 103.
    if (socketPath.size() > maximumSocketPathBytes) {
        ::rmdir(folder.c_str());
        throw SetupFailure(Case::pathTooLong);
    }

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        // Saved first, since the clean-up calls may overwrite errno.
        const int failure = errno;
        ::rmdir(folder.c_str());
        throw SetupFailure(Case::system, failure);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The extra byte is the terminating NUL: at most 104 bytes go into sun_path, which has 108 on
    // Linux.
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // The mode is set between bind and listen, so nobody can connect while the socket still has
    // the mode bind gave it.
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(socketPath.c_str(), socketMode) != 0 || ::listen(listener, 1) != 0) {
        const int failure = errno;
        ::close(listener);
        ::unlink(socketPath.c_str());
        ::rmdir(folder.c_str());
        throw SetupFailure(Case::system, failure);
    }
    return std::shared_ptr<ShellEditChannel>(
        new ShellEditChannel(std::move(reportingID), folder, socketPath, listener));
}

ShellEditChannel::ShellEditChannel(std::string reportingID, std::filesystem::path folder,
                                   std::string socketPath, int listener)
    : reportingID_(std::move(reportingID)),
      resourceDirectory_(std::move(folder)),
      socketPath_(std::move(socketPath)),
      listener_(listener),
      queue_(OmbryDispatch::SerialQueue::create(queueLabel)) {}

// Queued work holds a shared pointer to the channel, so no accept or exchange is still using the
// descriptors when they are closed here. A peer of -1 means that no connection was ever taken.
ShellEditChannel::~ShellEditChannel() {
    const int peer = state_.withLock([](State& state) { return state.peer; });
    if (peer >= 0) ::close(peer);
    ::close(listener_);
    ::unlink(socketPath_.c_str());
    ::rmdir(resourceDirectory_.c_str());  // fails harmlessly when something else is inside
}

void ShellEditChannel::start(pid_t shellProcessID, Wake wake) {
    // Testing and setting the flag under one lock lets a single caller win. A channel closed
    // before its start never begins to accept.
    const bool begin = state_.withLock([&](State& state) {
        if (state.started || state.closed) return false;
        state.wake = std::move(wake);
        state.started = true;
        return true;
    });
    if (begin) {
        queue_->async(
            [self = shared_from_this(), shellProcessID] { self->accept(shellProcessID); });
    }
}

void ShellEditChannel::replace(const ShellBufferEdit& edit, std::stop_token cancellation,
                               Completion completion) {
    using NotSent = ShellEditResult::NotSent;
    if (edit.expected().reportingID != reportingID_) {
        completion(ShellEditResult::notSent(NotSent::wrongSession));
        return;
    }
    if (cancellation.stop_requested()) {
        completion(ShellEditResult::notSent(NotSent::cancelled));
        return;
    }
    // The state is tested and claimed in one locked step, so two callers cannot both pass. The
    // order picks the answer: busy is tested before ready because ready stays true during an
    // exchange. Completions run after the lock is released.
    const auto refusal = state_.withLock([](State& state) -> std::optional<NotSent> {
        if (state.closed) return NotSent::closed;
        if (state.busy) return NotSent::busy;
        if (!state.ready) return NotSent::notReady;
        state.busy = true;
        return std::nullopt;
    });
    if (refusal) {
        completion(ShellEditResult::notSent(*refusal));
        return;
    }
    // The edit is copied into the task because the caller's reference may be gone by the time the
    // queue runs it.
    queue_->async([self = shared_from_this(), edit, cancellation = std::move(cancellation),
                   completion = std::move(completion)] {
        const ShellEditResult result = self->exchange(edit, cancellation);
        // Cleared before the completion runs, so that the completion can itself call replace()
        // without being told busy.
        self->state_.withLock([](State& state) { state.busy = false; });
        completion(result);
    });
}

ShellEditChannel::Availability ShellEditChannel::availability() {
    return state_.withLock([](State& state) {
        if (state.closed) return Availability::closed;
        if (state.busy) return Availability::busy;
        if (state.ready) return Availability::ready;
        return Availability::starting;
    });
}

void ShellEditChannel::close() {
    // The sockets are only shut down, not closed: the queue may be polling them at this moment,
    // and a closed descriptor number could be reused for something else. Calling this again is
    // harmless.
    state_.withLock([this](State& state) {
        state.closed = true;
        state.ready = false;
        ::shutdown(listener_, SHUT_RDWR);
        if (state.peer >= 0) ::shutdown(state.peer, SHUT_RDWR);
    });
}

bool ShellEditChannel::isClosed() {
    return state_.withLock([](State& state) { return state.closed; });
}

}  // namespace TermShell
