// The session: launching, the handshake, ids, pending requests with their deadlines, the write
// lock, the reader thread and closing.
#include "OmbryLibrary/sftp/SFTPClient.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <thread>

#include "OmbryLibrary/sftp/SFTPChild.h"
#include "OmbryLibrary/sftp/SFTPFraming.h"
#include "OmbryLibrary/sftp/SFTPReader.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"

namespace OmbryLibrary {

using SFTP::Failure;

// Joins the thread that collects a reply with the one that settles the request. enqueue() creates
// it and files it in pending_; deliver() or close() takes it out of that map under lock_ and only
// then settles it, so whichever removed it is the one to complete it. A Pending keeps it alive
// even after the client is gone.
struct SFTPClient::Waiter {
    std::uint32_t id = 0;
    // Weak, because pending_ holds the waiter and a strong reference back would keep the client
    // from being destroyed.
    std::weak_ptr<SFTPClient> client;
    std::chrono::steady_clock::time_point deadline;
    std::mutex lock;
    std::condition_variable changed;
    std::optional<SFTPReply> reply;  // under lock
    std::optional<Failure> failure;  // under lock

    void complete(SFTPReply value) {
        {
            std::lock_guard guard(lock);
            reply = std::move(value);
        }
        changed.notify_all();
    }
    void fail(const Failure& value) {
        {
            std::lock_guard guard(lock);
            failure = value;
        }
        changed.notify_all();
    }
};

namespace {

// A write to a child that went away gives EPIPE, never a signal that ends the application.
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Zero, negative and NaN time-outs all fail the comparison and give a zero duration, so the
// deadline passes at once; 100000 seconds is cut to 86400.
std::chrono::steady_clock::duration timeoutDuration(double seconds) {
    constexpr double longest = 24.0 * 3600;  // keeps the arithmetic finite
    if (!(seconds > 0)) return {};
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(seconds, longest)));
}

// woken also stands for a poll that failed, so callers treat both as the end of the session.
enum class Readiness { ready, woken, pastDeadline };

// Waits until the descriptor is ready for events, wake is raised or the deadline (if any) passes.
Readiness waitReady(int descriptor, short events, int wake,
                    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
    std::array<pollfd, 2> watched{{{descriptor, events, 0}, {wake, POLLIN, 0}}};
    while (true) {
        int timeout = -1;
        if (deadline) {
            // Rounded up: with 0.4 ms left, rounding down would give poll a time-out of 0 and spin
            // until the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return Readiness::pastDeadline;
            // Longer waits run in slices of at most a minute, so the value fits an int; the loop
            // works out the rest each time.
            timeout = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
        }
        const int count = ::poll(watched.data(), watched.size(), timeout);
        if (count < 0 && errno != EINTR) return Readiness::woken;
        if (count <= 0) continue;
        // The wake descriptor wins when both are raised. A hang-up or error on the other one
        // counts as ready, so the next read or write reports it.
        return watched[1].revents != 0 ? Readiness::woken : Readiness::ready;
    }
}

}  // namespace

SFTPReply SFTPClient::Pending::wait() {
    std::unique_lock guard(waiter_->lock);
    const auto settled = [&] { return waiter_->reply || waiter_->failure; };
    if (!waiter_->changed.wait_until(guard, waiter_->deadline, settled)) {
        // Past the deadline: the whole session ends, unless the reply is being handed over.
        guard.unlock();
        // The waiter's lock is released first because closing fails this very waiter, which takes
        // the same lock. If the client is already gone, its destructor has the waiter settled.
        if (auto client = waiter_->client.lock()) client->requestTimedOut(waiter_->id);
        guard.lock();
        // Needs no deadline: either close() fails the waiter, or deliver() has already taken the
        // id out and is about to complete it.
        waiter_->changed.wait(guard, settled);
    }
    if (waiter_->failure) throw *waiter_->failure;
    return std::move(*waiter_->reply);
}

SFTPClient::SFTPClient(OmbryCommon::OwnedDescriptor input,
                       std::shared_ptr<OmbryCommon::OwnedDescriptor> output,
                       std::shared_ptr<SFTPChild> child, double requestTimeout)
    : input_(std::move(input)),
      output_(std::move(output)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      child_(std::move(child)),
      requestTimeout_(requestTimeout) {
    ignoreBrokenPipes();
    // Both ends wait in poll beside the wake descriptor, so closing can stop them. A pipe
    // that holds a whole window lets the two sides run ahead of each other's wake-ups; where
    // the system refuses the size (or the end is no pipe) the pipe stays as it is.
    for (const int descriptor : {input_.get(), output_->get()}) {
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
        ::fcntl(descriptor, F_SETPIPE_SZ, static_cast<int>(pipeCapacity));
    }
}

// Weak references no longer lock by now, so the reader cannot call in. Waiters still held through
// a Pending are failed here, or their wait() would never return.
SFTPClient::~SFTPClient() {
    close(Failure::closed(), std::nullopt);
}

std::shared_ptr<SFTPClient> SFTPClient::make(OmbryCommon::OwnedDescriptor input,
                                             OmbryCommon::OwnedDescriptor output,
                                             double requestTimeout) {
    return std::shared_ptr<SFTPClient>(new SFTPClient(
        std::move(input), std::make_shared<OmbryCommon::OwnedDescriptor>(std::move(output)),
        nullptr, requestTimeout));
}

std::shared_ptr<SFTPClient> SFTPClient::launch(const std::string& executable,
                                               const std::vector<std::string>& arguments,
                                               const std::optional<Environment>& environment,
                                               double requestTimeout) {
    auto started = SFTPChild::start(executable, arguments, environment);
    return std::shared_ptr<SFTPClient>(
        new SFTPClient(std::move(started.input),
                       std::make_shared<OmbryCommon::OwnedDescriptor>(std::move(started.output)),
                       std::move(started.child), requestTimeout));
}

std::shared_ptr<SFTPClient> SFTPClient::connect(const SSHLaunchPlan& plan,
                                                const Environment& environment,
                                                const std::string& sshExecutable,
                                                double requestTimeout) {
    Environment merged = environment;
    plan.applyEnvironment(merged);
    auto arguments = plan.oneShotArguments(std::string(subsystem), {});
    // launch() takes the program separately, so the vector's first element must not be passed on
    // as an argument.
    arguments.erase(arguments.begin());
    auto client = launch(sshExecutable, arguments, merged, requestTimeout);
    client->handshake();  // a failure drops the client, which ends the child
    return client;
}

void SFTPClient::handshake() {
    // The reader must run before INIT goes out, or nothing would deliver VERSION and send() would
    // time out.
    startReader();
    const SFTPReply reply = send(SFTP::initPacket(), 0);
    if (reply.type != static_cast<std::uint8_t>(SFTP::PacketType::version))
        throw Failure::unexpected(reply.type);
    // VERSION carries no request id: the four bytes after its type are the version, which
    // deliver() decoded as the id. Bytes 00 00 00 03 give version 3.
    serverVersion_ = reply.id;
    SFTP::Reader reader(reply.body);
    try {
        while (reader.remaining() > 0) {
            std::string name = reader.readString();
            // The value is read before the map entry is made, so a name without a whole value
            // leaves nothing behind.
            extensions_[std::move(name)] = reader.readString();
        }
    } catch (const Failure&) {
        // A pair cut short ends the list; the pairs before it stay.
    }
}

std::uint32_t SFTPClient::takeID() {
    std::lock_guard guard(lock_);
    const std::uint32_t id = nextID_;
    // Wraps from 0xFFFFFFFF to 1, skipping the handshake's 0.
    nextID_ = id == 0xFFFF'FFFF ? 1 : id + 1;
    return id;
}

void SFTPClient::setNextID(std::uint32_t id) {
    std::lock_guard guard(lock_);
    nextID_ = id == 0 ? 1 : id;
}

SFTPReply SFTPClient::request(SFTP::PacketType type, const SFTP::PayloadWriter& payload) {
    return start(type, payload).wait();
}

// Returns once the packet is written, without waiting for the reply. A failed write is not thrown
// here but by wait().
SFTPClient::Pending SFTPClient::start(SFTP::PacketType type, const SFTP::PayloadWriter& payload) {
    const std::uint32_t id = takeID();
    return Pending(enqueue(id, SFTP::packet(type, id, payload)));
}

SFTPReply SFTPClient::send(const Bytes& packet, std::uint32_t id) {
    return Pending(enqueue(id, packet)).wait();
}

std::shared_ptr<SFTPClient::Waiter> SFTPClient::enqueue(std::uint32_t id, const Bytes& packet) {
    auto waiter = std::make_shared<Waiter>();
    waiter->id = id;
    waiter->client = weak_from_this();
    // Taken before the write, so one time-out covers both the wait for room in the pipe and the
    // wait for the reply.
    waiter->deadline = std::chrono::steady_clock::now() + timeoutDuration(requestTimeout_);
    {
        std::lock_guard guard(lock_);
        if (closed_) {
            // Set without the waiter's lock, as no other thread has it yet. It is never
            // registered, and wait() throws at once.
            waiter->failure = Failure::closed();
            return waiter;
        }
        // Registered before the write, since the reader may see the reply before write() returns.
        // lock_ is released first, so a blocked write does not stop deliver() from settling other
        // requests.
        pending_[id] = waiter;
    }
    if (const auto failure = write(packet, waiter->deadline)) {
        if (failure->failureCase() == SFTP::FailureCase::timedOut)
            requestTimedOut(id);
        else
            close(*failure, std::nullopt);
    }
    return waiter;
}

std::optional<Failure> SFTPClient::write(const Bytes& packet,
                                         std::chrono::steady_clock::time_point deadline) {
    std::lock_guard guard(writeLock_);
    std::size_t offset = 0;
    while (offset < packet.size()) {
        if (!input_) return Failure::closed();
        const ssize_t count = ::write(input_.get(), packet.data() + offset, packet.size() - offset);
        if (count > 0) {
            // A non-blocking pipe may take only part: of 32800 bytes it might accept 20000, and
            // the next turn offers the remaining 12800.
            offset += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EAGAIN) {
            const auto readiness = waitReady(input_.get(), POLLOUT, wake_.get(), deadline);
            if (readiness == Readiness::woken) return Failure::closed();
            // Part of the packet may already be in the pipe, so no other packet could follow it in
            // step; enqueue() ends the session.
            if (readiness == Readiness::pastDeadline) return Failure::timedOut();
        } else if (count < 0 && errno != EINTR) {
            // EPIPE from a child that went away ends up here, while EINTR retries from the same
            // offset.
            return Failure::closed();
        }
    }
    return std::nullopt;
}

void SFTPClient::startReader() {
    {
        std::lock_guard guard(lock_);
        if (readerStarted_) return;
        readerStarted_ = true;
    }
    // The thread holds the descriptors and only a weak reference to the client.
    auto wake = std::make_shared<OmbryCommon::OwnedDescriptor>(::dup(wake_.get()));
    // Detached, so closing never waits for this thread. It shares output_ and has its own
    // duplicate of the wake descriptor, so both stay open after the client is destroyed.
    std::thread([output = output_, wake, weak = weak_from_this()] {
        ::pthread_setname_np(::pthread_self(), readerThreadName);
        std::vector<std::uint8_t> block(readBlock);
        Bytes buffer;
        bool reading = true;
        while (reading) {
            const ssize_t count = ::read(output->get(), block.data(), block.size());
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && errno == EAGAIN) {
                // Anything but ready means close() raised the wake descriptor or poll failed, and
                // the loop ends.
                reading = waitReady(output->get(), POLLIN, wake->get()) == Readiness::ready;
                continue;
            }
            if (count <= 0) break;  // end of stream or a read error
            // The strong reference lasts only while one block is handed over, so a reader idle in
            // poll does not keep an unused session alive.
            auto client = weak.lock();
            if (!client) return;
            try {
                for (auto& packet :
                     SFTP::frames({block.data(), static_cast<std::size_t>(count)}, buffer))
                    client->deliver(std::move(packet));
            } catch (const Failure&) {
                reading = false;  // a length the client refuses: the session ends
            }
        }
        // Fails the requests still pending at once when the stream ends, instead of leaving each
        // to its deadline.
        if (auto client = weak.lock()) client->close(Failure::closed(), std::nullopt);
    }).detach();
}

void SFTPClient::deliver(Bytes packet) {
    if (packet.size() < 5) return;  // no type, or no id
    const std::uint8_t type = packet[0];
    // Big-endian: bytes 00 00 01 02 give 258.
    const std::uint32_t id = (std::uint32_t{packet[1]} << 24) | (std::uint32_t{packet[2]} << 16) |
                             (std::uint32_t{packet[3]} << 8) | std::uint32_t{packet[4]};
    // VERSION has a version number where other replies have an id, so it is matched to the
    // handshake's 0.
    const std::uint32_t key = type == static_cast<std::uint8_t>(SFTP::PacketType::version) ? 0 : id;
    std::shared_ptr<Waiter> waiter;
    {
        std::lock_guard guard(lock_);
        const auto found = pending_.find(key);
        if (found == pending_.end()) return;  // never sent, late, or a second VERSION
        waiter = std::move(found->second);
        pending_.erase(found);
    }
    packet.erase(packet.begin(), packet.begin() + 5);
    waiter->complete(SFTPReply{type, id, std::move(packet)});
}

void SFTPClient::requestTimedOut(std::uint32_t id) {
    close(Failure::timedOut(), id);
}

bool SFTPClient::isClosed() const {
    std::lock_guard guard(lock_);
    return closed_;
}

void SFTPClient::close() {
    close(Failure::closed(), std::nullopt);
}

void SFTPClient::close(const Failure& failure, std::optional<std::uint32_t> ifPending) {
    std::unordered_map<std::uint32_t, std::shared_ptr<Waiter>> taken;
    {
        std::lock_guard guard(lock_);
        if (closed_) return;
        // The reply may have been taken by deliver() just as the deadline passed; the session then
        // goes on.
        if (ifPending && !pending_.contains(*ifPending)) return;
        closed_ = true;
        // Emptied in the same locked step that sets closed_, so no request can be registered in
        // between and left unsettled.
        taken.swap(pending_);
    }
    const std::uint64_t one = 1;
    // Never read back, so the descriptor stays raised: each later poll on it, and on the reader's
    // duplicate, returns at once.
    [[maybe_unused]] const auto raised = ::write(wake_.get(), &one, sizeof one);
    if (child_) child_->terminate();
    for (auto& [id, waiter] : taken) waiter->fail(failure);
    // Must come after the wake: a writer blocked in poll holds writeLock_ until it sees it. The
    // lock keeps input_ from being closed in the middle of a write.
    std::lock_guard guard(writeLock_);
    input_.reset();
}

}  // namespace OmbryLibrary
