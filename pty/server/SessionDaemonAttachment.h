#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "pty/SessionTransportSize.h"
#include "pty/wire/SessionDaemonBytePump.h"
#include "pty/wire/SessionDaemonHandshake.h"
#include "pty/wire/SessionDaemonSocket.h"

namespace TermPTY {

// The daemon's bookkeeping for its one shell and the one client that may be attached to it: the
// server half of the handshake, how far the shell's pseudo-terminal has got, and at most one
// current connection with its byte pump. Not safe for concurrent use: the reactor calls it on
// its one serial queue.
class SessionDaemonAttachment final {
  public:
    // Names one connection; compared by identity. A token that is not the current one is stale.
    class Connection final {};
    using ConnectionRef = std::shared_ptr<const Connection>;

    enum class OfferFailure : std::uint8_t { wrongPeer, busy, ptyFinished };

    struct CloseReason {
        enum class Kind : std::uint8_t {
            readFailure,
            writeFailure,
            peerEOF,
            detached,
            ptyFinished,
            cancelled,
            protocolRejected,
            writeRejected,
        };
        Kind kind = Kind::cancelled;
        std::optional<SessionDaemonBytePump::Failure> failure;  // readFailure, writeFailure
        bool operator==(const CloseReason&) const = default;
    };

    struct TurnStop {
        enum class Kind : std::uint8_t { closed, wouldBlock, reschedule, idle, stale };
        Kind kind = Kind::idle;
        std::optional<CloseReason> reason;  // closed
        bool operator==(const TurnStop&) const = default;
    };

    struct PTYAction {
        struct Input {
            SessionDaemonWire::Bytes bytes;
            bool operator==(const Input&) const = default;
        };
        struct Resize {
            SessionTransportSize size;
            bool operator==(const Resize&) const = default;
        };
        // Held back or dropped by the program's terminal while the program does not read.
        struct Reply {
            SessionDaemonWire::Bytes bytes;
            std::uint64_t outputPosition = 0;  // of the connection's output
            std::uint64_t command = 0;         // as the client numbers them
            std::uint64_t outputLength = 0;    // of the chunk that held the query
            bool operator==(const Reply&) const = default;
        };
        // How far the client has parsed the connection's output; which commands have ended.
        struct Parsed {
            std::uint64_t outputPosition = 0;
            std::uint64_t commandsEndedThrough = 0;
            bool operator==(const Parsed&) const = default;
        };
        std::variant<Input, Resize, Reply, Parsed> value;
        bool operator==(const PTYAction&) const = default;
    };

    struct ReadTurn {
        std::vector<PTYAction> actions;
        TurnStop stop;
    };

    struct Exit {
        enum class Kind : std::uint8_t { status, observationFailure };
        Kind kind = Kind::status;
        std::int32_t value = 0;
        bool operator==(const Exit&) const = default;
    };

    struct PTYEvent {
        struct Output {
            SessionDaemonWire::Bytes bytes;
        };
        struct OutputEnded {};
        std::variant<Output, Exit, OutputEnded> value;
    };

    struct Delivery {
        enum class Kind : std::uint8_t { attachmentClosed, queued, noActiveStream, invalidPTYOrder };
        Kind kind = Kind::noActiveStream;
        std::optional<CloseReason> reason;  // attachmentClosed
        bool operator==(const Delivery&) const = default;
    };

    SessionDaemonAttachment(std::uint32_t ownerUID, SessionDaemonHandshake::Capability capability);

    // Takes an accepted peer with a pump over its descriptor. Throws OfferFailure.
    ConnectionRef offer(const SessionDaemonSocket::Peer& peer);
    ConnectionRef offer(std::optional<std::uint32_t> peerUID,
                        std::unique_ptr<SessionDaemonBytePump> pump);

    ReadTurn readTurn(const ConnectionRef& connection);
    TurnStop writeTurn(const ConnectionRef& connection);
    Delivery deliver(PTYEvent event);
    TurnStop cancel(const ConnectionRef& connection);
    bool hasPendingWrites(const ConnectionRef& connection) const;
    // The current connection's pump, to read how much it holds; null for another connection.
    const SessionDaemonBytePump* pumpOf(const ConnectionRef& connection) const;
    bool isCurrent(const ConnectionRef& connection) const;

    // The shell's exit once it has finished.
    std::optional<Exit> exit() const;
    std::uint32_t ownerUID() const { return ownerUID_; }

  private:
    enum class Phase : std::uint8_t { confirming, active, draining, awaitingHello };
    enum class PTYState : std::uint8_t { finished, running, outputEnded };

    struct Attachment {
        ConnectionRef connection;
        std::unique_ptr<SessionDaemonBytePump> pump;
        Phase phase = Phase::awaitingHello;
        SessionDaemonHandshake::LeaseRef lease;
        std::optional<CloseReason> drainingReason;
    };

    // The reason a frame ends the connection, or nothing.
    std::optional<CloseReason> applyFrame(const SessionDaemonWire::Frame& frame,
                                          std::vector<PTYAction>& actions);
    // Clears an event frame under the lease and queues it; the reason it failed, or nothing.
    std::optional<CloseReason> send(SessionDaemonWire::Frame frame);
    TurnStop confirm();
    CloseReason close(CloseReason reason);
    TurnStop closed(CloseReason reason);
    SessionDaemonWire::Frame exitFrame() const;

    std::uint32_t ownerUID_;
    SessionDaemonHandshake::Server handshake_;
    PTYState pty_ = PTYState::running;
    Exit exit_;
    std::optional<Attachment> current_;
};

}  // namespace TermPTY
