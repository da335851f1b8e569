/*
 * Starts a session daemon and carries out the parent's side of its start-up. prepare() settles
 * what it can before a process exists: the helper path, a random capability and leaf, the owner
 * folder and an encodable record. start() takes the capability, repeats the owner check, spawns
 * the helper and exchanges the record for an acknowledgement over two pipes. The capability sits
 * in a locked variant that moves between Ready, Borrowing and Consumed, so withCapability() and
 * start() exclude each other. Once spawned, a daemon that fails must be seen to end before its
 * files are removed.
 */
#include "pty/client/SessionDaemonLauncher.h"

#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <semaphore>

#include "pty/client/SessionDaemonLauncherSpawn.h"
#include "pty/process/PTYProcess.h"
#include "pty/wire/SessionDaemonBootstrapBase64.h"
#include "pty/wire/SessionDaemonBootstrapPipes.h"

namespace TermPTY::SessionDaemonLauncher {

namespace {

namespace Bootstrap = SessionDaemonBootstrap;

[[noreturn]] void fail(Failure::Case failureCase) { throw Failure(failureCase); }

// The limit is exclusive: a path of 1023 bytes passes, one of 1024 does not. An embedded NUL is
// refused because c_str() would end there, and the path spawned would differ from the path
// checked.
void checkHelperPath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.size() >= helperPathLimit ||
        path.find('\0') != std::string::npos) {
        fail(Failure::Case::invalidHelper);
    }
}

// 12 random bytes in Base64 with "-" and "_" for "+" and "/": 16 characters fit for a name.
std::string drawLeaf() {
    // 12 is a multiple of 3, so the text carries no '=' padding, which isLauncherLeaf() would not
    // recognise in a later sweep. A '/' left in it would split the name into two path components.
    std::string leaf = Bootstrap::base64Encode(randomBytes(leafRandomLength));
    std::replace(leaf.begin(), leaf.end(), '+', '-');
    std::replace(leaf.begin(), leaf.end(), '/', '_');
    return leaf;
}

Bootstrap::OwnerParent ownerOf(const SessionDaemonSocket::Endpoint& endpoint) {
    try {
        return Bootstrap::OwnerParent(endpoint);
    } catch (const Bootstrap::Failure&) {
        fail(Failure::Case::invalidRequest);
    }
}

Bootstrap::Bytes encodeRequest(const SessionDaemonSocket::Endpoint& endpoint,
                               std::vector<std::uint8_t> capability,
                               const Bootstrap::Launch& launch) {
    Bootstrap::Request request;
    request.endpointDirectory = endpoint.directory;
    request.capability = std::move(capability);
    request.launch = launch;
    try {
        return Bootstrap::encode(request);
    } catch (const Bootstrap::Failure&) {
        fail(Failure::Case::invalidRequest);
    }
}

// The daemon's socket as it must be: a socket of this user, mode exactly 0600, not a link.
bool socketIsRight(const SessionDaemonSocket::Endpoint& endpoint) {
    struct stat status {};
    // lstat examines a link itself, so a link to a proper socket fails S_ISSOCK. The mask 07777
    // includes the set-id and sticky bits, so 04600 is refused just as 0660 is.
    return ::lstat(endpoint.socketPath.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0600;
}

// Waits for the daemon's exit watch to report, at most the given time.
bool waitForExit(std::binary_semaphore& exited, std::chrono::seconds limit) {
    return exited.try_acquire_for(limit);
}

}  // namespace

const char* Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::spawn: return "spawn";
        case Case::invalidHelper: return "invalidHelper";
        case Case::invalidRequest: return "invalidRequest";
        case Case::entropy: return "entropy";
        case Case::bootstrapFailed: return "bootstrapFailed";
        case Case::cleanupUnconfirmed: return "cleanupUnconfirmed";
        case Case::preparedInUse: return "preparedInUse";
        case Case::alreadyStarted: return "alreadyStarted";
    }
    return "unknown";
}

std::ostream& operator<<(std::ostream& out, const Failure& failure) {
    out << failure.what();
    // Only spawn has a meaningful number, so a missing helper prints as "spawn(2)" on Linux and
    // the other cases print the bare name.
    if (failure.failureCase() == Failure::Case::spawn) out << '(' << failure.errorNumber() << ')';
    return out;
}

std::vector<std::uint8_t> randomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked: if 20 of 32 arrive, the next call asks for 12
    // at offset 20. A signal just repeats the call. A result of 0 counts as failure, since it
    // would otherwise loop without progress.
    while (filled < count) {
        const auto result = ::getrandom(bytes.data() + filled, count - filled, 0);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) fail(Failure::Case::entropy);
        filled += static_cast<std::size_t>(result);
    }
    return bytes;
}

std::string installedHelperPath() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    // The empty string stands for "unknown"; checkHelperPath() turns it into invalidHelper if it
    // is passed on to prepare().
    if (error) return {};
    return (self.parent_path() / helperName).string();
}

StartedSession::StartedSession(std::shared_ptr<PTYChild> child,
                               SessionDaemonSocket::Endpoint endpoint,
                               SessionDaemonHandshake::Capability capability)
    : child_(std::move(child)), endpoint_(std::move(endpoint)), capability_(capability) {}

PreparedSession::PreparedSession(std::string launcherLeaf, SessionDaemonSocket::Endpoint endpoint,
                                 Bootstrap::OwnerParent expectedOwner, std::string helperPath,
                                 Bootstrap::Launch launch, std::vector<std::uint8_t> capability)
    : launcherLeaf_(std::move(launcherLeaf)),
      endpoint_(std::move(endpoint)),
      expectedOwner_(std::move(expectedOwner)),
      helperPath_(std::move(helperPath)),
      launch_(std::move(launch)),
      state_(Ready{std::move(capability)}) {}

std::ostream& operator<<(std::ostream& out, const PreparedSession&) {
    return out << "<prepared session daemon launch>";
}

void PreparedSession::withCapability(
    const std::function<void(std::span<const std::uint8_t>)>& body) {
    // The lock is held only for the change of state, not while the body runs. A body that calls
    // withCapability() or start() on the same session therefore gets preparedInUse instead of
    // waiting on its own lock.
    auto capability = state_.withLock([](State& state) {
        if (std::holds_alternative<Borrowing>(state)) fail(Failure::Case::preparedInUse);
        if (std::holds_alternative<Consumed>(state)) fail(Failure::Case::alreadyStarted);
        auto bytes = std::move(std::get<Ready>(state).capability);
        state = Borrowing{};
        return bytes;
    });
    // The same bytes go back when the loan ends, whether the body returns or throws.
    struct GiveBack {
        OmbryCommon::Locked<State>& state;
        std::vector<std::uint8_t>& bytes;
        ~GiveBack() {
            state.withLock([this](State& current) { current = Ready{std::move(bytes)}; });
        }
    } giveBack{state_, capability};
    body(std::span<const std::uint8_t>(capability));
}

std::vector<std::uint8_t> PreparedSession::take() {
    return state_.withLock([](State& state) {
        if (std::holds_alternative<Borrowing>(state)) fail(Failure::Case::preparedInUse);
        if (std::holds_alternative<Consumed>(state)) fail(Failure::Case::alreadyStarted);
        auto bytes = std::move(std::get<Ready>(state).capability);
        // Consumed is final: no path leads back to Ready, so whatever fails later in start(), a
        // second start() throws alreadyStarted.
        state = Consumed{};
        return bytes;
    });
}

std::shared_ptr<StartedSession> PreparedSession::start() {
    auto bytes = take();
    // Made while the bytes are still here; encodeRequest() below moves them into the record.
    const auto capability = SessionDaemonHandshake::Capability::make(bytes);
    if (!capability) fail(Failure::Case::entropy);
    // Time may have passed since prepare(). If the endpoint's parent no longer matches the owner
    // recorded then, the start ends here, before any process exists.
    if (ownerOf(endpoint_) != expectedOwner_) fail(Failure::Case::invalidRequest);
    const auto record = encodeRequest(endpoint_, std::move(bytes), launch_);

    auto spawned = PTYProcess::withSpawnLock([this] { return spawnHelper(helperPath_); });
    // Shared with the observer because the exit watch outlives this call: after a successful start
    // the daemon may end much later and still release the semaphore.
    auto exited = std::make_shared<std::binary_semaphore>(0);
    auto child = PTYChild::create(spawned.pid, SIGTERM);
    child->start(PTYChild::Observer{[exited](PTYChild::Outcome) { exited->release(); }});

    // One point in time covers both directions: if writing takes 1.5 of the 4 seconds, 2.5 remain
    // for the answer. The steady clock keeps it unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + exchangeDeadline;
    bool ready = false;
    try {
        Bootstrap::write(record, spawned.request.write, deadline);
        // Closing the only write end lets the daemon see end of file after the record.
        spawned.request.closeWrite();
        ready = Bootstrap::readAcknowledgement(spawned.reply.read, deadline) ==
                Bootstrap::Acknowledgement::ready;
        spawned.reply.closeRead();
    } catch (const Bootstrap::Failure&) {
        ready = false;
    }
    // An acknowledgement alone is not enough: the daemon may have ended since sending it, or its
    // socket may have the wrong type, owner or mode. Each of these falls through to the clean-up.
    if (ready && !child->outcome() && socketIsRight(endpoint_)) {
        return std::make_shared<StartedSession>(std::move(child), endpoint_, *capability);
    }

    // Clean-up: the daemon must be seen to end before anything of its endpoint is removed.
    spawned.request.closeWrite();
    spawned.reply.closeRead();
    child->terminate(false);
    // SIGKILL follows only when the 2 seconds after SIGTERM run out. With the 4 of the exchange
    // and 1 more after SIGKILL, the timed waits add up to at most 7 seconds.
    if (!waitForExit(*exited, terminationWait)) {
        child->terminate(true);
        waitForExit(*exited, killWait);
    }
    // The outcome decides, not the result of the waits. Without an observed exit the daemon might
    // still be using its socket, so the endpoint stays on disk and the caller gets
    // cleanupUnconfirmed.
    const auto outcome = child->outcome();
    if (!outcome || outcome->kind != PTYChild::Outcome::Kind::exited) {
        fail(Failure::Case::cleanupUnconfirmed);
    }
    removeEndpoint(expectedOwner_, endpoint_);
    fail(Failure::Case::bootstrapFailed);
}

std::shared_ptr<PreparedSession> prepare(const std::string& helperPath,
                                         const std::string& endpointRoot,
                                         Bootstrap::Launch launch) {
    checkHelperPath(helperPath);
    auto capability = randomBytes(capabilityLength);
    auto leaf = drawLeaf();
    std::optional<SessionDaemonSocket::Endpoint> endpoint;
    try {
        endpoint.emplace(endpointRoot + "/" + leaf);
    } catch (const SessionDaemonSocket::Failure&) {
        fail(Failure::Case::invalidRequest);
    }
    auto owner = ownerOf(*endpoint);
    // Comes after ownerOf(), so a root that fails the owner check is refused before anything in it
    // is swept.
    sweepDeadEndpoints(owner);
    // Filtered first, so that the trial encoding below tests the same launch that start() will
    // encode. Its result is dropped; it works on a copy of the capability, and the original goes
    // into the prepared session.
    launch.environment = Bootstrap::filterEnvironment(launch.environment);
    (void)encodeRequest(*endpoint, capability, launch);
    return std::make_shared<PreparedSession>(std::move(leaf), std::move(*endpoint),
                                             std::move(owner), helperPath, std::move(launch),
                                             std::move(capability));
}

std::shared_ptr<StartedSession> launch(const std::string& helperPath,
                                       const std::string& endpointRoot,
                                       Bootstrap::Launch launch) {
    return prepare(helperPath, endpointRoot, std::move(launch))->start();
}

}  // namespace TermPTY::SessionDaemonLauncher
