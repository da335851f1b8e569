/*
 * Queues encoded frames for writing and decodes incoming bytes into frames, both through a pair of
 * read and write callbacks. Enqueuing only adds to queue_; bytes leave when flush runs, and frames
 * arrive when readFrames runs. Both turns are bounded by a call count and a byte budget, and
 * report why they stopped. queuedBytes_ counts whole encoded frames, including the written part of
 * the first one, which headOffset_ tracks, so both must change together with queue_. An empty io_
 * means both directions are closed, while writingClosed_ ends writing alone.
 */
#include "pty/wire/SessionDaemonBytePump.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace TermPTY {

namespace {

using Pump = SessionDaemonBytePump;

Pump::ReadStop readStop(Pump::ReadStop::Kind kind) { return {kind, std::nullopt}; }
Pump::ReadStop readFailed(Pump::Failure::Kind kind, std::int32_t error = 0) {
    return {Pump::ReadStop::Kind::failed, Pump::Failure{kind, error}};
}
Pump::WriteStop writeStop(Pump::WriteStop::Kind kind) { return {kind, std::nullopt}; }
Pump::WriteStop writeFailed(Pump::Failure::Kind kind, std::int32_t error = 0) {
    return {Pump::WriteStop::Kind::failed, Pump::Failure{kind, error}};
}

}  // namespace

Pump::Transfer Pump::Transfer::fromSystemResult(long result) {
    if (result >= 0) {
        return bytes(result);
    }
    // Copied at once, because a later library call could overwrite errno.
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
        return wouldBlock();
    }
    if (error == EINTR) {
        return interrupted();
    }
    return failed(error);
}

// The callbacks capture only the descriptor's number: it must stay open while the pump can use it,
// and dropping the callbacks does not close it.
Pump::IO Pump::IO::overDescriptor(int descriptor) {
    return IO{
        [descriptor](std::span<std::uint8_t> buffer) {
            return Transfer::fromSystemResult(::read(descriptor, buffer.data(), buffer.size()));
        },
        [descriptor](std::span<const std::uint8_t> buffer) {
            // A socket send, so a peer that went away gives EPIPE rather than SIGPIPE.
            return Transfer::fromSystemResult(
                ::send(descriptor, buffer.data(), buffer.size(), MSG_NOSIGNAL));
        },
    };
}

SessionDaemonBytePump::SessionDaemonBytePump(IO io) : io_(std::move(io)) {}

Pump::Admission SessionDaemonBytePump::enqueue(const SessionDaemonWire::Frame& frame) {
    if (!io_ || writingClosed_) {
        return Admission::closed;
    }
    // Checked before encoding, so a frame refused for the count costs no encoding work.
    if (queue_.size() >= maximumQueuedFrames) {
        return Admission::full;
    }
    SessionDaemonWire::Bytes encoded;
    try {
        encoded = SessionDaemonWire::encode(frame);
    } catch (const SessionDaemonWire::Failure&) {
        return Admission::invalidFrame;
    }
    const auto size = static_cast<std::int64_t>(encoded.size());
    // Compares with the room left. With 2,097,000 bytes queued, 152 remain: a 152-byte frame is
    // accepted and a 153-byte one is refused. A partly written head still counts in full, so it
    // frees room only once it is popped.
    if (size > maximumQueuedBytes - queuedBytes_) {
        return Admission::full;
    }
    queue_.push_back(std::move(encoded));
    queuedBytes_ += size;
    return Admission::accepted;
}

Pump::Admission SessionDaemonBytePump::enqueueJoiningOutput(const SessionDaemonWire::Frame& frame) {
    const auto* output = frame.as<SessionDaemonWire::Frame::Output>();
    // The head's header may already be on the wire once any of it was written.
    const bool tailUnwritten = queue_.size() > 1 || (queue_.size() == 1 && headOffset_ == 0);
    // Whatever cannot join, including a frame for a closed pump, falls through to enqueue, which
    // gives the answer.
    if (io_ && !writingClosed_ && output && tailUnwritten) {
        const auto size = static_cast<std::int64_t>(output->bytes.size());
        // Joining adds no queue entry, so only the byte limit applies here and a join can succeed
        // with 64 frames already queued. The tail's header is already counted, so the payload
        // alone is added.
        if (size > maximumQueuedBytes - queuedBytes_) {
            return Admission::full;
        }
        // The tail's size includes its header, hence headerSize in the limit. A tail with 60,000
        // payload bytes can take 5,536 more, but not 5,537.
        const bool fits = queue_.back().size() + output->bytes.size() <=
                          SessionDaemonWire::headerSize + maximumJoinedOutputLength;
        if (fits && SessionDaemonWire::appendOutput(queue_.back(), output->bytes)) {
            queuedBytes_ += size;
            return Admission::accepted;
        }
    }
    return enqueue(frame);
}

Pump::ReadBatch SessionDaemonBytePump::readFrames() {
    ReadBatch batch;
    if (!io_) {
        batch.stop = readStop(ReadStop::Kind::closed);
        return batch;
    }
    std::vector<std::uint8_t> buffer(readChunk, 0);
    // Eight full reads of 8,192 bytes use up the 65,536-byte budget; when reads come back small,
    // the limit of 16 calls ends the turn instead.
    std::int64_t budget = turnByteBudget;
    // Frames land in the batch as they are decoded, so those collected before a failure are still
    // returned with the failing stop.
    const auto collect = [&batch](SessionDaemonWire::Frame&& frame) {
        batch.frames.push_back(std::move(frame));
    };
    for (int calls = 0; calls < turnCallLimit; ++calls) {
        const auto request = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(readChunk), budget));
        if (request < 1) {
            break;
        }
        const Transfer transfer = io_->read(std::span(buffer.data(), request));
        switch (transfer.kind) {
            case Transfer::Kind::wouldBlock:
                batch.stop = readStop(ReadStop::Kind::wouldBlock);
                return batch;
            case Transfer::Kind::failed:
                close();
                batch.stop = readFailed(Failure::Kind::read, transfer.errorNumber);
                return batch;
            // The retry uses up one of the turn's calls, so repeated interruptions cannot hold the
            // turn forever.
            case Transfer::Kind::interrupted:
                continue;
            case Transfer::Kind::bytes:
                break;
        }
        // Zero bytes is the end of the stream. finish throws when a frame is left incomplete, and
        // it has to run before close, which replaces the decoder.
        if (transfer.count == 0) {
            try {
                decoder_.finish();
                batch.stop = readStop(ReadStop::Kind::endOfStream);
            } catch (const SessionDaemonWire::Failure&) {
                batch.stop = readFailed(Failure::Kind::truncatedFrame);
            }
            close();
            return batch;
        }
        // The count comes from a callback, so it is checked before it sizes a span over the
        // buffer.
        if (transfer.count < 0 || transfer.count > static_cast<std::int64_t>(request)) {
            close();
            batch.stop = readFailed(Failure::Kind::invalidReadCount);
            return batch;
        }
        try {
            decoder_.feed(std::span(buffer.data(), static_cast<std::size_t>(transfer.count)),
                          collect);
        } catch (const SessionDaemonWire::Failure&) {
            close();
            batch.stop = readFailed(Failure::Kind::malformedFrame);
            return batch;
        }
        budget -= transfer.count;
    }
    // Either limit leads here without the socket having run dry, so more input may be waiting.
    batch.stop = readStop(ReadStop::Kind::budgetExhausted);
    return batch;
}

Pump::WriteStop SessionDaemonBytePump::flush() {
    if (!io_ || writingClosed_) {
        return writeStop(WriteStop::Kind::closed);
    }
    std::int64_t budget = turnByteBudget;
    for (int calls = 0; calls < turnCallLimit; ++calls) {
        if (queue_.empty()) {
            return writeStop(WriteStop::Kind::drained);
        }
        const auto& head = queue_.front();
        const auto remaining = static_cast<std::int64_t>(head.size()) - headOffset_;
        const auto length = static_cast<std::size_t>(std::min(remaining, budget));
        // A fully written frame is popped at once, so a zero length means the budget is spent, not
        // that the head is finished.
        if (length == 0) {
            return writeStop(WriteStop::Kind::budgetExhausted);
        }
        const Transfer transfer =
            io_->write(std::span(head.data() + headOffset_, length));
        switch (transfer.kind) {
            case Transfer::Kind::wouldBlock:
                return writeStop(WriteStop::Kind::wouldBlock);
            case Transfer::Kind::failed:
                // The peer may have sent frames before it went away (a daemon's exit): they
                // stay readable until the inbound stream ends.
                writingClosed_ = true;
                queue_.clear();
                headOffset_ = 0;
                queuedBytes_ = 0;
                return writeFailed(Failure::Kind::write, transfer.errorNumber);
            case Transfer::Kind::interrupted:
                continue;
            case Transfer::Kind::bytes:
                break;
        }
        // Unlike in a read, zero is refused too: at least one byte was offered, and a zero count
        // would make no progress.
        if (transfer.count < 1 || transfer.count > static_cast<std::int64_t>(length)) {
            close();
            return writeFailed(Failure::Kind::invalidWriteCount);
        }
        // After 60 bytes of a 100-byte frame, headOffset_ is 60 and queuedBytes_ still holds all
        // 100. Writing the other 40 pops the frame and takes off the 100.
        headOffset_ += transfer.count;
        bytesWritten_ += static_cast<std::uint64_t>(transfer.count);
        if (headOffset_ == static_cast<std::int64_t>(head.size())) {
            // head refers into the queue, so its size must be read before pop_front destroys it.
            queuedBytes_ -= static_cast<std::int64_t>(head.size());
            queue_.pop_front();
            headOffset_ = 0;
        }
        budget -= transfer.count;
    }
    // The last permitted call may have emptied the queue, which the check at the top of the loop
    // no longer sees.
    return writeStop(queue_.empty() ? WriteStop::Kind::drained : WriteStop::Kind::budgetExhausted);
}

void SessionDaemonBytePump::close() {
    io_.reset();
    decoder_ = SessionDaemonWire::Decoder{};
    queue_.clear();
    headOffset_ = 0;
    queuedBytes_ = 0;
}

}  // namespace TermPTY
