/*
 * Takes one request line from each local client, has the main thread decide it, and sends back one
 * answer. Control runs from acceptPending() on the accept queue through the line gate to
 * serveArrival(), which posts Service::serve() to the thread pool; that thread hands the operation
 * to the main queue and waits on a PendingDecision. Service and PendingDecision are held by shared
 * pointers, so a decision that runs after its waiter gave up still finds its memory. The stopped
 * flag in Service ends the waits. Destruction must stop first, then turn off the queue's calls,
 * then join the pool.
 */
#include "OmbryLibrary/agent/TerminalMCPBroker.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <cstring>
#include <semaphore>
#include <variant>

#include "OmbryLibrary/agent/BridgeLineGate.h"
#include "OmbryLibrary/agent/TerminalMCPBrokerFolder.h"
#include "OmbryLibrary/agent/TerminalMCPConnection.h"
#include "OmbryLibrary/agent/TerminalMCPWire.h"
#include "platform/crypto/SystemRandom.h"
#include "platform/dispatch/DispatchSource.h"
#include "pty/process/PTYProcess.h"

namespace OmbryLibrary {
namespace {

using Kind = TerminalMCPActivity::Kind;
using Outcome = TerminalMCPActivity::Outcome;

constexpr mode_t socketMode = 0600;
constexpr std::size_t tokenBytes = 32;

// A decision that says no. It differs from an empty box, which means that no decision was taken at
// all and leads to no answer.
struct Refused {};
using Decision = std::variant<TerminalMCPDelivery, Refused>;

// One connection's decision, handed from the main thread to the serving thread.
struct PendingDecision {
    OmbryCommon::Locked<std::optional<Decision>> box;
    std::binary_semaphore done{0};
};

// Turns a fixed sentence into an encoded error response; serve() uses it for invalid and refused
// requests.
std::string answerLine(const char* sentence) {
    return TerminalMCPWire::encode(TerminalMCPResponse::withError(sentence)).value_or("");
}

// The socket goes first because rmdir() removes only an empty folder.
void removeSocketAndFolder(const std::string& socketPath, const std::string& directory) {
    ::unlink(socketPath.c_str());
    ::rmdir(directory.c_str());
}

// The one request line without its line feed; none when the peer closed first, sent more than
// the buffer holds, or sent bytes after the line feed.
std::optional<std::string> requestLine(const BridgeLineGate::Arrival& arrival) {
    const auto feed = arrival.bytes.find('\n');
    // With "abc\n" the feed is at 3 and 3 + 1 equals the size 4, so "abc" is returned; "abc\nx"
    // has size 5 and is turned down.
    if (!arrival.complete || feed == std::string::npos || feed + 1 != arrival.bytes.size())
        return std::nullopt;
    return arrival.bytes.substr(0, feed);
}

}  // namespace

// What the serving threads and the main-thread decisions share with the broker.
struct TerminalMCPBroker::Service {
    Service(TerminalMCPActivity& activity, MainQueue mainQueue, Propose propose, Handle handle,
            std::string socketPath, std::string directory)
        : activity(activity),
          mainQueue(std::move(mainQueue)),
          propose(std::move(propose)),
          handle(std::move(handle)),
          socketPath(std::move(socketPath)),
          directory(std::move(directory)) {}

    // A plain reference, used by serve() but not by decide(): the destructor joins the serving
    // threads, while a decision may still sit in the main queue after that.
    TerminalMCPActivity& activity;
    MainQueue mainQueue;
    Propose propose;
    Handle handle;
    std::string socketPath;
    std::string directory;
    // Goes from false to true once and never back. Each TerminalMCPConnection keeps a reference to
    // it, so it must live as long as the serving call.
    OmbryCommon::Locked<bool> stopped{false};
    // Starts at the number of pool threads, so admitted requests do not pile up in the pool behind
    // slow ones.
    std::counting_semaphore<servedAtOnce> clients{servedAtOnce};

    bool isStopped() {
        return stopped.withLock([](bool& value) { return value; });
    }
    void record(Kind kind, Outcome outcome) {
        activity.record(kind, outcome, std::chrono::system_clock::now());
    }

    void serve(int descriptor, const std::optional<std::string>& line, Clock::time_point deadline,
               const std::shared_ptr<Service>& self);
    void decide(const TerminalMCPWire::Operation& operation, Clock::time_point deadline,
                PendingDecision& pending);
    std::optional<Decision> awaitDecision(PendingDecision& pending, Clock::time_point deadline);
};

// What accepting needs, plus the serving threads. The descriptor is closed by make()'s failure
// path until the source's cancel handler is set, and by that handler from then on.
struct TerminalMCPBroker::Listener {
    int descriptor = -1;
    std::shared_ptr<OmbryDispatch::SerialQueue> queue;
    OmbryDispatch::DispatchSource source;
    std::shared_ptr<BridgeLineGate> gate;  // on the queue
    asio::thread_pool servers{static_cast<std::size_t>(servedAtOnce)};
    // Whether the queue's calls may still reach the broker (touched on the queue only). They
    // hold this, not the broker: the broker is always destroyed by its owner, which turns it off
    // on the queue and so waits for the call in progress, and nothing the broker reaches (the
    // activity log) is touched once it is gone.
    std::shared_ptr<bool> reachable = std::make_shared<bool>(true);
};

// Runs on the main thread. The deadline and the stop flag are tested before a handler is called,
// so a request already given up takes no draft and uses up no approval. The semaphore is released
// on the skipped path too; the box then stays empty and serve() treats the request as interrupted.
void TerminalMCPBroker::Service::decide(const TerminalMCPWire::Operation& operation,
                                        Clock::time_point deadline, PendingDecision& pending) {
    if (Clock::now() < deadline && !isStopped()) {
        Decision decision = Refused{};
        try {
            if (const auto* read = std::get_if<TerminalMCPWire::Read>(&operation)) {
                if (auto delivery = handle(read->token)) decision = std::move(*delivery);
            } else {
                const auto& proposal = std::get<TerminalMCPWire::Propose>(operation);
                // Encoded before propose() is called, so a draft is not taken for review when its
                // answer could not be built.
                auto queued = TerminalMCPWire::encode(TerminalMCPResponse::queuedForReview());
                if (queued && propose(proposal.token, proposal.command))
                    decision = TerminalMCPDelivery{std::move(*queued), nullptr};
            }
        } catch (...) {
            decision = Refused{};  // a failing handler refuses
        }
        // The box is filled before the semaphore is released, since the waiter reads it only after
        // the signal.
        pending.box.withLock([&](std::optional<Decision>& box) { box = std::move(decision); });
    }
    pending.done.release();
}

std::optional<Decision> TerminalMCPBroker::Service::awaitDecision(PendingDecision& pending,
                                                                  Clock::time_point deadline) {
    bool signalled = false;
    // Short steps, so stop() is noticed without waiting for the deadline.
    while (!signalled && !isStopped()) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) break;
        // With 7 ms left the wait lasts 7 ms, not the full 20 ms step, so the deadline is not
        // overrun by a step.
        signalled = pending.done.try_acquire_for(
            std::min<Clock::duration>(left, TerminalMCPConnection::pollStep));
    }
    if (!signalled) return std::nullopt;
    return pending.box.withLock([](std::optional<Decision>& box) { return std::move(box); });
}

// Answers one request and records its outcome; closing the descriptor stays with the caller. The
// self pointer is the owner of this same Service, passed along so that the main-queue work can
// keep it alive.
void TerminalMCPBroker::Service::serve(int descriptor, const std::optional<std::string>& line,
                                       Clock::time_point deadline,
                                       const std::shared_ptr<Service>& self) {
    TerminalMCPConnection connection(descriptor, deadline, stopped);
    const auto operation = line ? TerminalMCPWire::operation(*line) : std::nullopt;
    if (!operation) {
        record(Kind::invalidRequest, Outcome::invalid);
        connection.write(answerLine(invalidRequestSentence), nullptr);
        return;
    }
    const bool isProposal = std::holds_alternative<TerminalMCPWire::Propose>(*operation);
    const Kind kind = isProposal ? Kind::proposalRequest : Kind::readRequest;

    // Shared rather than local: the main thread may reach decide() after this function has
    // returned, and would then write into a dead stack frame.
    auto pending = std::make_shared<PendingDecision>();
    mainQueue([self, pending, operation = *operation, deadline] {
        self->decide(operation, deadline, *pending);
    });
    const auto decision = awaitDecision(*pending, deadline);
    // Nothing is written here, since a passed deadline or a stopped broker would make write() give
    // up as well.
    if (!decision) {
        record(kind, Outcome::interrupted);
        return;
    }
    if (std::holds_alternative<Refused>(*decision)) {
        connection.write(answerLine(isProposal ? proposalRefusedSentence : readRefusedSentence),
                         nullptr);
        record(kind, Outcome::denied);
        return;
    }
    const auto& delivery = std::get<TerminalMCPDelivery>(*decision);
    // The approval goes along with the packet so that it is tested at each send, not just when the
    // decision was taken.
    const bool written = connection.write(delivery.packet, delivery.approval);
    // A proposal counts as queued even if the client never got the answer, because propose() has
    // already taken the draft.
    if (isProposal)
        record(kind, Outcome::queued);
    else
        record(kind, written ? Outcome::delivered : Outcome::interrupted);
}

std::shared_ptr<TerminalMCPBroker> TerminalMCPBroker::make(TerminalMCPActivity& activity,
                                                           MainQueue mainQueue, Propose propose,
                                                           Handle handle) {
    auto folder = TerminalMCPBrokerFolder::make();
    if (!folder) throw Failure();
    const std::string directory = folder->path();
    const std::string socketPath = directory + "/" + socketName;
    auto listener = std::make_unique<Listener>();
    // Undoes what has been made so far; the descriptor is still -1 until socket() succeeds. It
    // must not be used once the cancel handler is set, or the descriptor could be closed twice.
    auto fail = [&]() -> Failure {
        if (listener->descriptor >= 0) ::close(listener->descriptor);
        removeSocketAndFolder(socketPath, directory);
        return Failure();
    };
    sockaddr_un address{};
    // A path of 103 characters plus its zero byte just fits in 104. The second test keeps the copy
    // below inside the platform's own array.
    if (socketPath.size() + 1 > socketPathRoom || socketPath.size() + 1 > sizeof address.sun_path)
        throw fail();
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    // Non-blocking, so accept4() returns at once when no connection is waiting instead of holding
    // up the accept queue.
    listener->descriptor = TermPTY::PTYProcess::withSpawnLock(
        [] { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); });
    if (listener->descriptor < 0) throw fail();
    if (::bind(listener->descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        0)
        throw fail();
    struct stat status {};
    // The mode bind() gives depends on the umask, so it is set explicitly and then read back. Both
    // calls go through the open folder, and 07777 also covers the setuid, setgid and sticky bits.
    if (::fchmodat(folder->descriptor(), socketName, socketMode, 0) != 0 ||
        ::fstatat(folder->descriptor(), socketName, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        status.st_uid != ::getuid() || !S_ISSOCK(status.st_mode) ||
        (status.st_mode & 07777) != socketMode)
        throw fail();
    // Listening starts after the checks, as no client can connect before it.
    if (::listen(listener->descriptor, listenBacklog) != 0) throw fail();

    try {
        listener->queue = OmbryDispatch::SerialQueue::create(acceptQueueLabel);
        listener->source =
            OmbryDispatch::DispatchSource::read(listener->queue, listener->descriptor);
    } catch (const std::exception&) {
        throw fail();
    }
    // Only closes: stop(), which every end of the broker runs, removed the socket and folder
    // once already, and a folder of the same name made since is not the broker's.
    listener->source.setCancelHandler([descriptor = listener->descriptor] { ::close(descriptor); });
    auto service = std::make_shared<Service>(activity, std::move(mainQueue), std::move(propose),
                                             std::move(handle), socketPath, directory);
    std::shared_ptr<TerminalMCPBroker> broker(
        new TerminalMCPBroker(std::move(service), std::move(listener)));
    const BridgeLineGate::Limits limits{waitingForTheirLine, TerminalMCPConnection::readBufferBytes,
                                        connectionDeadline};
    // The gate is made after the broker because its handler needs the broker's address. A shared
    // pointer here would form a cycle through the listener and keep the destructor from running.
    broker->listener_->gate = BridgeLineGate::make(
        broker->listener_->queue, limits,
        [reachable = broker->listener_->reachable, self = broker.get()](
            BridgeLineGate::Arrival arrival) {
            // An arrival that comes too late for the broker still carries an open descriptor,
            // which has to be closed here.
            if (*reachable) {
                self->serveArrival(std::move(arrival));
            } else {
                ::close(arrival.descriptor);
            }
        });
    broker->listener_->source.setEventHandler(
        [reachable = broker->listener_->reachable, self = broker.get()] {
            if (*reachable) self->acceptPending();
        });
    // Activated last: the first event may run acceptPending() right away, and that uses the gate.
    broker->listener_->source.activate();
    return broker;
}

TerminalMCPBroker::TerminalMCPBroker(std::shared_ptr<Service> service,
                                     std::unique_ptr<Listener> listener)
    : service_(std::move(service)), listener_(std::move(listener)) {}

TerminalMCPBroker::~TerminalMCPBroker() {
    stop();
    // After this no queue call can reach the broker, so no new work is posted to the pool that is
    // joined next.
    listener_->queue->sync([this] { *listener_->reachable = false; });
    // The join does not depend on the main queue: once stopped, awaitDecision() gives up within
    // about one 20 ms step even if decide() never ran.
    listener_->servers.join();
}

const std::string& TerminalMCPBroker::socketPath() const {
    return service_->socketPath;
}
const std::string& TerminalMCPBroker::directory() const {
    return service_->directory;
}

// Takes at most 16 connections per event, refused peers included, so that a burst does not keep
// the gate's work on the same queue waiting.
void TerminalMCPBroker::acceptPending() {
    for (int accepted = 0; accepted < acceptsPerEvent && !service_->isStopped(); ++accepted) {
        const int connection = TermPTY::PTYProcess::withSpawnLock([this] {
            return ::accept4(listener_->descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        });
        if (connection < 0) return;
        ucred peer{};
        socklen_t length = sizeof peer;
        // The structure starts zeroed, which reads as user 0, so the call's success and length are
        // tested before the user id is believed.
        const bool sameUser =
            ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
            length == sizeof peer && peer.uid == ::getuid();
        if (!sameUser) {
            ::close(connection);
            continue;
        }
        listener_->gate->admit(connection);
    }
}

void TerminalMCPBroker::serveArrival(BridgeLineGate::Arrival arrival) {
    const int connection = arrival.descriptor;
    // Counted from admission, not from the line's arrival: a line that took 1.5 seconds leaves 0.5
    // seconds for the decision and the answer.
    const auto deadline = arrival.admitted + connectionDeadline;
    if (service_->isStopped()) {
        ::close(connection);
        return;
    }
    if (arrival.evicted) {
        // Its line was never read: the client sends it again, no answer tells it otherwise.
        ::close(connection);
        return;
    }
    if (!arrival.complete) {
        // No line in time, or the peer closed first: answered here, without a serving place.
        service_->serve(connection, std::nullopt, deadline, service_);
        ::close(connection);
        return;
    }
    // Does not block, as this runs on the accept queue; with four requests in service a fifth is
    // closed without an answer.
    if (!service_->clients.try_acquire()) {
        ::close(connection);
        return;
    }
    // The line is cut out here, and a malformed one travels as an empty optional, which serve()
    // answers as invalid.
    asio::post(listener_->servers,
               [service = service_, connection, line = requestLine(arrival), deadline] {
                   service->serve(connection, line, deadline, service);
                   ::close(connection);
                   // Given back after the close, so a free place means that its descriptor is
                   // closed too.
                   service->clients.release();
               });
}

void TerminalMCPBroker::stop() {
    // exchange() returns the earlier value, so of several callers just one goes on. Setting the
    // flag first lets waiting threads give up while the rest is taken down.
    if (service_->stopped.exchange(true)) return;
    removeSocketAndFolder(service_->socketPath, service_->directory);
    listener_->source.cancel();
    // The gate belongs to the accept queue, so it is closed there; the captured pointer keeps it
    // alive until then.
    listener_->queue->async([gate = listener_->gate] { gate->close(); });
}

std::optional<std::string> TerminalMCPBroker::makeToken() {
    static constexpr char digits[] = "0123456789abcdef";
    std::array<std::uint8_t, tokenBytes> bytes{};
    if (OmbryCrypto::SystemRandom::fill(bytes) != 0) return std::nullopt;
    std::string token;
    for (std::uint8_t byte : bytes) {
        // High half first: the byte 0xa7 gives 10 and 7, written "a7".
        token.push_back(digits[byte >> 4]);
        token.push_back(digits[byte & 15]);
    }
    return token;
}

}  // namespace OmbryLibrary
