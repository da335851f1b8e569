#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "pty/wire/SessionDaemonWire.h"

namespace TermPTY {

// Moves framed bytes between a non-blocking socket and the frame layer in bounded turns: a read
// turn decodes what the socket has up to a budget, a write turn writes queued encoded frames up to
// a budget. It never blocks or waits; every turn ends with a stop that tells the owner what next.
// A failed write call ends writing only: what the peer sent before is still read.
// Not safe for concurrent use: the owner calls it from one serial queue or under one lock.
class SessionDaemonBytePump final {
  public:
    static constexpr std::size_t maximumQueuedFrames = 64;
    static constexpr std::int64_t maximumQueuedBytes = 2'097'152;
    static constexpr std::int64_t turnByteBudget = 65'536;
    static constexpr int turnCallLimit = 16;
    static constexpr std::size_t readChunk = 8'192;
    // Queued output joins into frames of at most one read turn: the peer handles a frame only
    // once it is whole and reads nothing meanwhile, so a slow consumer (a terminal parsing a
    // flood) still reads between frames, within the daemon's write stall deadline.
    static constexpr std::size_t maximumJoinedOutputLength = static_cast<std::size_t>(turnByteBudget);

    // The outcome of one read or write call.
    struct Transfer {
        enum class Kind : std::uint8_t { bytes, failed, wouldBlock, interrupted };
        Kind kind = Kind::wouldBlock;
        std::int64_t count = 0;      // bytes
        std::int32_t errorNumber = 0;  // failed

        static Transfer bytes(std::int64_t count) { return {Kind::bytes, count, 0}; }
        static Transfer failed(std::int32_t error) { return {Kind::failed, 0, error}; }
        static Transfer wouldBlock() { return {Kind::wouldBlock, 0, 0}; }
        static Transfer interrupted() { return {Kind::interrupted, 0, 0}; }
        // The result of read(2) or write(2), with errno read when it is -1.
        static Transfer fromSystemResult(long result);
    };

    // The two byte operations the pump runs on.
    struct IO {
        std::function<Transfer(std::span<std::uint8_t>)> read;
        std::function<Transfer(std::span<const std::uint8_t>)> write;

        // read(2) and write(2) on a connected, non-blocking socket; the write never raises SIGPIPE.
        static IO overDescriptor(int descriptor);
    };

    struct Failure {
        enum class Kind : std::uint8_t {
            read,
            write,
            invalidReadCount,
            invalidWriteCount,
            malformedFrame,
            truncatedFrame,
        };
        Kind kind = Kind::malformedFrame;
        std::int32_t errorNumber = 0;  // read and write
        bool operator==(const Failure&) const = default;
    };

    enum class Admission : std::uint8_t { accepted, full, invalidFrame, closed };

    struct ReadStop {
        enum class Kind : std::uint8_t { failed, wouldBlock, budgetExhausted, endOfStream, closed };
        Kind kind = Kind::closed;
        std::optional<Failure> failure;  // failed
        bool operator==(const ReadStop&) const = default;
    };

    struct ReadBatch {
        std::vector<SessionDaemonWire::Frame> frames;
        ReadStop stop;
    };

    struct WriteStop {
        enum class Kind : std::uint8_t { failed, drained, wouldBlock, budgetExhausted, closed };
        Kind kind = Kind::closed;
        std::optional<Failure> failure;  // failed
        bool operator==(const WriteStop&) const = default;
    };

    explicit SessionDaemonBytePump(IO io);

    Admission enqueue(const SessionDaemonWire::Frame& frame);
    // As enqueue, except that output bytes join the last queued output frame while none of it
    // is written yet and the joined payload stays within maximumJoinedOutputLength: a burst of
    // program output travels in few large frames instead of many small ones.
    Admission enqueueJoiningOutput(const SessionDaemonWire::Frame& frame);
    ReadBatch readFrames();
    WriteStop flush();
    // Drops the I/O, the decoder state and the queue. Idempotent; afterwards every call answers
    // closed.
    void close();

    bool hasPendingWrites() const { return !queue_.empty(); }
    // Closed for reading too (a write failure alone leaves reading open).
    bool isClosed() const { return !io_.has_value(); }
    std::int64_t queuedBytes() const { return queuedBytes_; }
    std::size_t queuedFrames() const { return queue_.size(); }
    std::int64_t headOffset() const { return headOffset_; }
    // Queued bytes not yet written.
    std::int64_t unwrittenBytes() const { return queuedBytes_ - headOffset_; }
    // Every byte written since the pump was made.
    std::uint64_t bytesWritten() const { return bytesWritten_; }

  private:
    std::optional<IO> io_;
    SessionDaemonWire::Decoder decoder_;
    std::deque<SessionDaemonWire::Bytes> queue_;
    std::int64_t headOffset_ = 0;
    std::int64_t queuedBytes_ = 0;
    std::uint64_t bytesWritten_ = 0;
    bool writingClosed_ = false;  // a write call failed; enqueue and flush answer closed
};

}  // namespace TermPTY
