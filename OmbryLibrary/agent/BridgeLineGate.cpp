/*
 * Holds accepted sockets on a serial queue until their first line is in, then passes each one to a
 * handler. admit tries to read at once and otherwise parks the connection with a read source and a
 * deadline timer. Both sources, eviction and close() end in finish, which takes the connection off
 * the list and hands it over or hangs up. The list and the closed flag have no lock, so admit and
 * close() must run on that queue.
 */
#include "OmbryLibrary/agent/BridgeLineGate.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/dispatch/DispatchSource.h"

namespace OmbryLibrary {

struct BridgeLineGate::Waiting {
    Arrival arrival;
    OmbryDispatch::DispatchSource read;
    OmbryDispatch::DispatchSource timer;
};

namespace {

constexpr std::size_t readChunkBytes = 4096;

// Closed so that the peer sees it at once, whatever duplicate a source still holds.
void hangUp(int descriptor) {
    ::shutdown(descriptor, SHUT_RDWR);
    ::close(descriptor);
}

}  // namespace

std::shared_ptr<BridgeLineGate> BridgeLineGate::make(
    std::shared_ptr<OmbryDispatch::SerialQueue> queue, Limits limits, ArrivalHandler onArrival) {
    // The constructor is private, so make_shared cannot reach it. A shared pointer must own the
    // gate, because admit calls weak_from_this.
    return std::shared_ptr<BridgeLineGate>(
        new BridgeLineGate(std::move(queue), limits, std::move(onArrival)));
}

BridgeLineGate::BridgeLineGate(std::shared_ptr<OmbryDispatch::SerialQueue> queue, Limits limits,
                               ArrivalHandler onArrival)
    : queue_(std::move(queue)), limits_(limits), onArrival_(std::move(onArrival)) {}

// Connections still waiting are closed without a call to the handler.
BridgeLineGate::~BridgeLineGate() {
    for (auto& connection : waiting_) {
        connection->read = {};
        connection->timer = {};
        hangUp(connection->arrival.descriptor);
    }
}

void BridgeLineGate::admit(int descriptor) {
    if (closed_) {
        hangUp(descriptor);
        return;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    // readAvailable calls recv until nothing is left, so a blocking socket would stall the queue
    // and every other connection on it.
    if (flags == -1 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
        hangUp(descriptor);
        return;
    }
    auto connection = std::make_shared<Waiting>();
    connection->arrival.descriptor = descriptor;
    connection->arrival.admitted = Clock::now();
    // A client that wrote its line before it was accepted is served without waiting.
    if (readAvailable(*connection)) {
        finish(connection, false);
        return;
    }
    // Comes after the immediate read, so a client whose line is already there never costs another
    // its place.
    if (waiting_.size() >= limits_.maximumWaiting) {
        auto longest = waiting_.front();
        longest->arrival.evicted = true;
        finish(longest, true);
    }
    // Weak, because the connection owns the sources and they own the handlers: a strong pointer
    // would form a cycle that keeps the descriptor open.
    std::weak_ptr<BridgeLineGate> weakGate = weak_from_this();
    std::weak_ptr<Waiting> weakConnection = connection;
    try {
        connection->read = OmbryDispatch::DispatchSource::read(queue_, descriptor);
        connection->timer = OmbryDispatch::DispatchSource::timer(queue_, limits_.deadline);
    } catch (const std::exception&) {
        hangUp(descriptor);
        return;
    }
    connection->read.setEventHandler([weakGate, weakConnection] {
        auto gate = weakGate.lock();
        auto waiting = weakConnection.lock();
        if (gate && waiting) gate->readReady(waiting);
    });
    connection->timer.setEventHandler([weakGate, weakConnection] {
        auto gate = weakGate.lock();
        auto waiting = weakConnection.lock();
        // A busy queue may come to the timer before the read: what arrived in time counts.
        if (gate && waiting) gate->finish(waiting, !gate->readAvailable(*waiting));
    });
    waiting_.push_back(connection);
    connection->read.activate();
    connection->timer.activate();
}

bool BridgeLineGate::readAvailable(Waiting& connection) {
    auto& bytes = connection.arrival.bytes;
    std::array<char, readChunkBytes> chunk{};
    // With a maximum of 5000 bytes, one read takes up to 4096 and the next at most 904. Reaching
    // the maximum also counts as complete, so a complete arrival may hold no line feed.
    while (bytes.size() < limits_.maximumBytes) {
        const std::size_t room = std::min(chunk.size(), limits_.maximumBytes - bytes.size());
        const ssize_t got = ::recv(connection.arrival.descriptor, chunk.data(), room, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        if (got <= 0) return true;  // closed or failed without a line
        const auto start = bytes.size();
        bytes.append(chunk.data(), std::size_t(got));
        // Searches only the new bytes, as a feed in earlier ones would have ended the loop
        // already.
        if (bytes.find('\n', start) != std::string::npos) break;
    }
    connection.arrival.complete = true;
    return true;
}

void BridgeLineGate::readReady(const std::shared_ptr<Waiting>& connection) {
    if (readAvailable(*connection)) finish(connection, false);
}

void BridgeLineGate::finish(const std::shared_ptr<Waiting>& connection, bool dropped) {
    // Does nothing for a connection served straight from admit, which was never listed.
    waiting_.remove(connection);
    // The sources go before the hand-over, so the gate stops watching a descriptor the handler now
    // owns.
    connection->read = {};
    connection->timer = {};
    if (dropped) connection->arrival.complete = false;
    if (closed_ || !onArrival_) {
        hangUp(connection->arrival.descriptor);
        return;
    }
    onArrival_(std::move(connection->arrival));
}

void BridgeLineGate::close() {
    // Set before the loop, so finish hangs up on each connection instead of calling the handler.
    closed_ = true;
    // A copy: finish takes the connection out of the list, which would free the front it names.
    while (!waiting_.empty()) {
        const auto front = waiting_.front();
        finish(front, true);
    }
}

}  // namespace OmbryLibrary
