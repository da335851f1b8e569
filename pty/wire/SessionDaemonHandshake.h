#pragma once

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <memory>
#include <optional>
#include <variant>

#include "common/CaseFailure.h"
#include "pty/wire/SessionDaemonHandshakeCapability.h"
#include "pty/wire/SessionDaemonWire.h"

// The protocol logic both ends of a session daemon connection run over decoded frames: the
// client proves the capability in its hello, the server grants at most one lease at a time, and
// every frame is checked for direction and order. No I/O, no threads, no locks.
namespace TermPTY::SessionDaemonHandshake {

using SessionDaemonWire::Frame;

// The token of one authenticated client; compared by identity only.
class Lease final {};
using LeaseRef = std::shared_ptr<const Lease>;

// How far one exchange has got.
struct Order {
    bool accepted = false;     // the server has accepted the hello
    bool outputEnded = false;  // the end of output has passed
    bool detaching = false;    // the client has asked to detach
    bool finished = false;     // the exchange is over

    bool operator==(const Order&) const = default;
};

// What a client frame asks of the daemon's shell.
struct Request {
    struct Input {
        SessionDaemonWire::Bytes bytes;
        bool operator==(const Input&) const = default;
    };
    struct Resize {
        SessionTransportSize size;
        bool operator==(const Resize&) const = default;
    };
    struct Detach {
        bool operator==(const Detach&) const = default;
    };
    struct Reply {
        SessionDaemonWire::Bytes bytes;
        std::uint64_t outputPosition = 0;
        std::uint64_t command = 0;
        std::uint64_t outputLength = 0;
        bool operator==(const Reply&) const = default;
    };
    struct Parsed {
        std::uint64_t outputPosition = 0;
        std::uint64_t commandsEndedThrough = 0;
        bool operator==(const Parsed&) const = default;
    };

    using Value = std::variant<Input, Resize, Detach, Reply, Parsed>;

    template <typename Case>
    requires std::is_constructible_v<Value, Case&&> Request(Case&& value)
        : value(std::forward<Case>(value)) {}  // NOLINT: implicit by design

    template <typename Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    bool operator==(const Request&) const = default;

    Value value;
};

enum class FailureCase : std::uint8_t {
    authenticationFailed,
    leaseBusy,
    invalidLease,
    sessionEnded,
    invalidDirection,
    invalidOrder,
};

class Failure : public OmbryCommon::CaseFailure<FailureCase> {
  public:
    explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override;
};

std::ostream& operator<<(std::ostream& out, const Failure& failure);

// The request rule (frames from the client): classifies the frame and advances the order. With
// dropAfterOutputEnded, input and resize after the end of output give nothing instead of failing.
std::optional<Request> applyRequestRule(const Frame& frame, Order& order,
                                        bool dropAfterOutputEnded);

// The event rule (frames from the server): checks the frame against the order and advances it.
void applyEventRule(const Frame& frame, Order& order, bool allowWhileDetaching);

// The daemon's half, inside its attachment of a client; used on the reactor's queue only.
class Server final {
  public:
    Server(std::uint32_t ownerUID, Capability capability);

    // A new lease for a hello carrying the capability from a peer of the owner's user id.
    // Throws authenticationFailed (whatever the session's state), sessionEnded or leaseBusy.
    LeaseRef authenticate(const Frame& frame, std::optional<std::uint32_t> peerUID);

    // The request of a client frame under the active lease; nothing when the frame is dropped
    // (input or resize after the end of output). A refused frame revokes the lease.
    std::optional<Request> request(const Frame& frame, const LeaseRef& lease);

    // Clears a frame for sending under the active lease and returns it. A refused frame revokes
    // the lease; an exit ends the session for good, a detach leaves it open for a later client.
    Frame event(Frame frame, const LeaseRef& lease);

    // Ends the lease when it is the active one; otherwise does nothing.
    void release(const LeaseRef& lease);

    std::uint32_t ownerUID() const { return ownerUID_; }
    bool sessionEnded() const { return sessionEnded_; }
    bool hasActiveLease() const { return active_.has_value(); }

  private:
    struct Attachment {
        LeaseRef lease;
        Order order;
    };

    Attachment& activeAttachment(const LeaseRef& lease);

    std::uint32_t ownerUID_;
    Capability capability_;
    std::optional<Attachment> active_;
    bool sessionEnded_ = false;
};

// The application's half, inside its client transport; used under that transport's lock only.
class Client final {
  public:
    // Throws authenticationFailed unless the daemon runs as the application's user; the
    // capability is dropped then.
    Client(std::uint32_t ownerUID, std::optional<std::uint32_t> peerUID, Capability capability);

    // The hello frame; gives the capability away. A second call closes the client and throws
    // invalidOrder.
    Frame helloFrame();

    // Checks a frame the client is about to send and returns it.
    Frame outbound(Frame frame);

    // Checks a frame received from the daemon.
    void receive(const Frame& frame);

    void close();
    bool isClosed() const { return closed_; }

  private:
    [[noreturn]] void closeAndThrow(Failure failure);

    std::optional<Capability> capability_;
    bool started_ = false;
    Order order_;
    bool closed_ = false;
};

}  // namespace TermPTY::SessionDaemonHandshake
