/*
 * Drives the byte pump without a real socket, through two callbacks that play back scripted
 * results. Frames given to enqueue wait in a queue until flush hands their bytes to the write
 * callback, while readFrames turns bytes from the read callback into frames. The tests fix the
 * limits on the queue and on one turn in either direction, the joining of small outputs, and what
 * still works after a failure. Encoded sizes count a 10-byte header, so a frame without payload is
 * 10 bytes long.
 */
#include <gtest/gtest.h>

#include <deque>

#include "pty/wire/SessionDaemonBytePump.h"

namespace {

using TermPTY::SessionDaemonBytePump;
using TermPTY::SessionDaemonWire::Frame;
using Pump = SessionDaemonBytePump;
using Transfer = Pump::Transfer;
namespace Wire = TermPTY::SessionDaemonWire;

// A scripted socket: reads come from a byte stream (or scripted transfers), writes go to a sink.
struct ScriptedSocket {
    std::vector<std::uint8_t> inbound;
    std::size_t readOffset = 0;
    bool endOfStream = false;        // after the inbound bytes, read gives 0
    std::deque<Transfer> readScript;  // answered first, when present
    // Holds the buffer size offered on each call, scripted ones included, which shows how the pump
    // divides its work.
    std::vector<std::size_t> readSizes;
    std::vector<std::uint8_t> written;
    std::deque<Transfer> writeScript;
    std::vector<std::size_t> writeSizes;

    // The callbacks capture this, so the socket must outlive the pump and stay where it is. Tests
    // therefore declare the socket before the pump.
    Pump::IO io() {
        return {
            [this](std::span<std::uint8_t> buffer) {
                readSizes.push_back(buffer.size());
                if (!readScript.empty()) {
                    auto transfer = readScript.front();
                    readScript.pop_front();
                    return transfer;
                }
                // With no bytes left, the flag separates a peer that has closed, a count of 0,
                // from one that is merely quiet.
                if (readOffset == inbound.size()) {
                    return endOfStream ? Transfer::bytes(0) : Transfer::wouldBlock();
                }
                const auto count = std::min(buffer.size(), inbound.size() - readOffset);
                std::copy_n(inbound.begin() + static_cast<long>(readOffset), count, buffer.begin());
                readOffset += count;
                return Transfer::bytes(static_cast<std::int64_t>(count));
            },
            [this](std::span<const std::uint8_t> buffer) {
                writeSizes.push_back(buffer.size());
                if (!writeScript.empty()) {
                    auto transfer = writeScript.front();
                    writeScript.pop_front();
                    return transfer;
                }
                // Without a script, a write always takes the whole buffer; partial writes have to
                // be scripted.
                written.insert(written.end(), buffer.begin(), buffer.end());
                return Transfer::bytes(static_cast<std::int64_t>(buffer.size()));
            },
        };
    }
};

Frame output(std::size_t size) { return Frame::Output{Wire::Bytes(size, 'x')}; }

// Builds a stream with the same encoder that the pump uses, so frames can be laid end to end.
void append(std::vector<std::uint8_t>& stream, const Frame& frame) {
    auto encoded = Wire::encode(frame);
    stream.insert(stream.end(), encoded.begin(), encoded.end());
}

using ReadKind = Pump::ReadStop::Kind;
using WriteKind = Pump::WriteStop::Kind;

TEST(SessionDaemonBytePump, AdmitsAtMostSixtyFourFramesWhateverTheirSize) {
    ScriptedSocket socket;
    Pump pump(socket.io());
    for (int i = 0; i < 64; ++i) ASSERT_EQ(pump.enqueue(Frame::Detach{}), Pump::Admission::accepted);
    EXPECT_EQ(pump.enqueue(Frame::Detach{}), Pump::Admission::full);
    EXPECT_EQ(pump.queuedFrames(), 64u);
    // Ten bytes are one complete Detach frame. Writing it frees one of the 64 places, so the next
    // enqueue is accepted although the flush ended in wouldBlock.
    socket.writeScript = {Transfer::bytes(10), Transfer::wouldBlock()};
    EXPECT_EQ(pump.flush().kind, WriteKind::wouldBlock);
    EXPECT_EQ(pump.enqueue(Frame::Detach{}), Pump::Admission::accepted);
}

TEST(SessionDaemonBytePump, AdmitsUpToTheQueuedByteLimitExactly) {
    ScriptedSocket socket;
    Pump pump(socket.io());
    ASSERT_EQ(pump.enqueue(output(Wire::maximumDataLength)), Pump::Admission::accepted);
    // Leaves exactly 100 bytes free: what the first frame uses is subtracted, and then 10 more for
    // this frame's own header.
    const auto rest = Pump::maximumQueuedBytes - 100 - pump.queuedBytes() - 10;
    ASSERT_EQ(pump.enqueue(output(static_cast<std::size_t>(rest))), Pump::Admission::accepted);
    ASSERT_EQ(pump.queuedBytes(), Pump::maximumQueuedBytes - 100);
    // The refused frame must leave the queue as it was, or the 100-byte frame below would no
    // longer fit.
    EXPECT_EQ(pump.enqueue(output(91)), Pump::Admission::full);  // 101 bytes encoded
    EXPECT_EQ(pump.queuedFrames(), 2u);
    EXPECT_EQ(pump.enqueue(output(90)), Pump::Admission::accepted);  // 100 bytes encoded
    EXPECT_EQ(pump.queuedBytes(), Pump::maximumQueuedBytes);
}

TEST(SessionDaemonBytePump, OutputJoinsTheLastUnwrittenOutputFrameUpToOneReadTurn) {
    ScriptedSocket socket;
    Pump pump(socket.io());
    const auto join = [&](std::size_t size, char byte) {
        return pump.enqueueJoiningOutput(Frame::Output{Wire::Bytes(size, std::uint8_t(byte))});
    };
    ASSERT_EQ(join(3, 'a'), Pump::Admission::accepted);
    ASSERT_EQ(join(2, 'b'), Pump::Admission::accepted);
    EXPECT_EQ(pump.queuedFrames(), 1u);
    // Joining saves a header: two separate frames would need two of them for the same five payload
    // bytes.
    EXPECT_EQ(pump.queuedBytes(), std::int64_t(Wire::headerSize + 5));
    // Other kinds never join, and output after them starts a frame of its own.
    ASSERT_EQ(pump.enqueueJoiningOutput(Frame::OutputEnded{}), Pump::Admission::accepted);
    ASSERT_EQ(join(1, 'c'), Pump::Admission::accepted);
    EXPECT_EQ(pump.queuedFrames(), 3u);
    // A frame whose header is on its way takes nothing more.
    socket.writeScript = {Transfer::bytes(4), Transfer::wouldBlock()};
    Pump started(socket.io());
    ASSERT_EQ(started.enqueueJoiningOutput(Frame::Output{Wire::Bytes{'x'}}), Pump::Admission::accepted);
    // Four of the frame's eleven bytes are now out, so the next output has to open a second frame.
    ASSERT_EQ(started.flush().kind, WriteKind::wouldBlock);
    ASSERT_EQ(started.enqueueJoiningOutput(Frame::Output{Wire::Bytes{'y'}}), Pump::Admission::accepted);
    EXPECT_EQ(started.queuedFrames(), 2u);
    // The joined payload stays within one read turn's, far below the largest one.
    Pump full(socket.io());
    // The first output is one byte short of the limit, the second fills it exactly and stays in
    // the same frame, and the third opens a new one.
    ASSERT_EQ(full.enqueueJoiningOutput(output(Pump::maximumJoinedOutputLength - 1)),
              Pump::Admission::accepted);
    ASSERT_EQ(full.enqueueJoiningOutput(output(1)), Pump::Admission::accepted);
    ASSERT_EQ(full.enqueueJoiningOutput(output(1)), Pump::Admission::accepted);
    EXPECT_EQ(full.queuedFrames(), 2u);

    // The three pumps share one socket. Clearing it makes sure that written holds the bytes of the
    // first pump alone.
    socket.writeScript.clear();
    socket.written.clear();
    // A flush may stop at its budget with data left, so it is repeated until it stops for another
    // reason.
    while (pump.flush().kind == WriteKind::budgetExhausted) {
    }
    std::vector<std::uint8_t> expected;
    append(expected, Frame::Output{Wire::Bytes{'a', 'a', 'a', 'b', 'b'}});
    append(expected, Frame::OutputEnded{});
    append(expected, Frame::Output{Wire::Bytes{'c'}});
    EXPECT_EQ(socket.written, expected);
}

TEST(SessionDaemonBytePump, RefusesFramesTheEncoderRefusesWithoutTrace) {
    ScriptedSocket socket;
    Pump pump(socket.io());
    // One payload is a byte too long and the other, in a Hello, has 31 bytes. Both must be refused
    // at enqueue, before they count towards the queue.
    EXPECT_EQ(pump.enqueue(output(Wire::maximumDataLength + 1)), Pump::Admission::invalidFrame);
    EXPECT_EQ(pump.enqueue(Frame::Hello{Wire::Bytes(31, 1)}), Pump::Admission::invalidFrame);
    EXPECT_FALSE(pump.hasPendingWrites());
    EXPECT_EQ(pump.queuedBytes(), 0);
}

TEST(SessionDaemonBytePump, ReadTurnStopsAtItsByteBudgetAndTheNextContinues) {
    ScriptedSocket socket;
    std::size_t frameCount = 0;
    // Frames are 1,000 + 10 bytes, so 198 of them, 199,980 bytes, fit under the bound.
    while (socket.inbound.size() + 1010 <= 200'000) {
        append(socket.inbound, Frame::Input{Wire::Bytes(1000, std::uint8_t(frameCount))});
        ++frameCount;
    }
    Pump pump(socket.io());
    auto first = pump.readFrames();
    EXPECT_EQ(first.stop.kind, ReadKind::budgetExhausted);
    // Eight reads of 8,192 bytes make the 65,536-byte turn. That holds 64 whole frames and 896
    // bytes of the next, which the pump must keep for the following turn.
    EXPECT_EQ(socket.readSizes, std::vector<std::size_t>(8, 8192));
    EXPECT_EQ(first.frames.size(), 65536u / 1010u);
    std::size_t total = first.frames.size();
    // The cap of ten turns keeps a pump that makes no progress from hanging the test.
    for (int turn = 0; turn < 10 && total < frameCount; ++turn) {
        total += pump.readFrames().frames.size();
    }
    EXPECT_EQ(total, frameCount);
    EXPECT_EQ(pump.readFrames().stop.kind, ReadKind::wouldBlock);
}

TEST(SessionDaemonBytePump, InterruptedCallsUseUpTheTurn) {
    ScriptedSocket socket;
    // The number has to match the calls allowed in a turn. With fewer interruptions the first turn
    // would reach the frame, and with more the second turn would still be using them up.
    socket.readScript.assign(16, Transfer::interrupted());
    append(socket.inbound, Frame::Detach{});
    Pump pump(socket.io());
    auto batch = pump.readFrames();
    EXPECT_EQ(batch.stop.kind, ReadKind::budgetExhausted);
    EXPECT_TRUE(batch.frames.empty());
    EXPECT_EQ(pump.readFrames().frames.size(), 1u);
}

TEST(SessionDaemonBytePump, EndOfStreamInsideOrBetweenFrames) {
    struct Case {
        const char* name;
        std::size_t cut;  // bytes of the second frame sent
        Pump::ReadStop expected;
    };
    const auto second = Wire::encode(Frame::Input{Wire::Bytes{'a', 'b', 'c'}});
    // Cutting at 4 leaves part of the header, and 11 leaves the header and one of three payload
    // bytes. Only an end exactly between frames is a normal end of stream.
    for (const auto& c : {Case{"boundary", 0, {ReadKind::endOfStream, std::nullopt}},
                          Case{"mid-header", 4, {ReadKind::failed, Pump::Failure{Pump::Failure::Kind::truncatedFrame, 0}}},
                          Case{"mid-payload", 11, {ReadKind::failed, Pump::Failure{Pump::Failure::Kind::truncatedFrame, 0}}}}) {
        SCOPED_TRACE(c.name);
        ScriptedSocket socket;
        append(socket.inbound, Frame::Detach{});
        socket.inbound.insert(socket.inbound.end(), second.begin(), second.begin() + static_cast<long>(c.cut));
        socket.endOfStream = true;
        Pump pump(socket.io());
        auto batch = pump.readFrames();
        EXPECT_EQ(batch.stop, c.expected);
        // The complete first frame is delivered in the same batch as the stop, even when that stop
        // is a failure, so a caller has to handle the frames as well.
        EXPECT_EQ(batch.frames, std::vector<Frame>{Frame::Detach{}});
        EXPECT_TRUE(pump.isClosed());
    }
}

TEST(SessionDaemonBytePump, FailuresCloseThePump) {
    using FailureKind = Pump::Failure::Kind;
    struct Case {
        const char* name;
        Transfer transfer;
        Pump::Failure expected;
    };
    // A count of 9,000 is more than the 8,192-byte buffer offered, and a negative count is no
    // length at all. These carry error code 0, while a failed call keeps its errno.
    for (const auto& c : {Case{"error", Transfer::failed(ECONNRESET), {FailureKind::read, ECONNRESET}},
                          Case{"too many", Transfer::bytes(9000), {FailureKind::invalidReadCount, 0}},
                          Case{"negative", Transfer::bytes(-2), {FailureKind::invalidReadCount, 0}}}) {
        SCOPED_TRACE(c.name);
        ScriptedSocket socket;
        socket.readScript = {c.transfer};
        Pump pump(socket.io());
        EXPECT_EQ(pump.readFrames().stop, (Pump::ReadStop{ReadKind::failed, c.expected}));
        EXPECT_TRUE(pump.isClosed());
    }
    ScriptedSocket garbage;
    // Ten bytes make a full header, so the wrong opening letters are reported at once and not
    // taken for a frame still arriving.
    garbage.inbound = {'N', 'O', 'P', 'E', 1, 1, 0, 0, 0, 0};
    Pump decoding(garbage.io());
    EXPECT_EQ(decoding.readFrames().stop,
              (Pump::ReadStop{ReadKind::failed, Pump::Failure{FailureKind::malformedFrame, 0}}));

    // A failed write call ends writing; frames the peer sent before it went away stay readable.
    // A bad count means the I/O itself is broken and closes everything.
    for (const auto& c : {Case{"error", Transfer::failed(EPIPE), {FailureKind::write, EPIPE}},
                          Case{"zero", Transfer::bytes(0), {FailureKind::invalidWriteCount, 0}},
                          Case{"too many", Transfer::bytes(100), {FailureKind::invalidWriteCount, 0}}}) {
        SCOPED_TRACE(c.name);
        ScriptedSocket socket;
        socket.writeScript = {c.transfer};
        append(socket.inbound, Frame::Exit{3});
        socket.endOfStream = true;
        Pump pump(socket.io());
        ASSERT_EQ(pump.enqueue(Frame::Detached{}), Pump::Admission::accepted);
        EXPECT_EQ(pump.flush(), (Pump::WriteStop{WriteKind::failed, c.expected}));
        // The queue is dropped in all three cases, since a stream broken in the middle of a frame
        // cannot be resumed.
        EXPECT_FALSE(pump.hasPendingWrites());
        EXPECT_EQ(pump.enqueue(Frame::Detached{}), Pump::Admission::closed);
        EXPECT_EQ(pump.flush().kind, WriteKind::closed);
        // Splits the expectations: after EPIPE the Exit frame can still be read, followed by end
        // of stream, while after a bad count reading answers closed.
        const bool readable = c.expected.kind == FailureKind::write;
        EXPECT_EQ(pump.isClosed(), !readable);
        const auto batch = pump.readFrames();
        EXPECT_EQ(batch.frames, readable ? std::vector<Frame>{Frame::Exit{3}} : std::vector<Frame>{});
        EXPECT_EQ(batch.stop.kind, readable ? ReadKind::endOfStream : ReadKind::closed);
    }
}

TEST(SessionDaemonBytePump, WriteTurnWritesAtMostItsBudgetAndNeverSpansFrames) {
    ScriptedSocket socket;
    Pump pump(socket.io());
    ASSERT_EQ(pump.enqueue(output(300'000)), Pump::Admission::accepted);
    ASSERT_EQ(pump.enqueue(Frame::Detached{}), Pump::Admission::accepted);
    EXPECT_EQ(pump.flush().kind, WriteKind::budgetExhausted);
    EXPECT_EQ(socket.written.size(), 65'536u);
    // The offset counts the bytes of the front frame already written. That frame keeps its place
    // in the queue until its last byte is out.
    EXPECT_EQ(pump.headOffset(), 65'536);
    EXPECT_EQ(pump.queuedFrames(), 2u);
    int turns = 1;
    // One flush has already run, and the counter grows after each further one, including the flush
    // that drains the queue. Four full turns write 262,144 bytes, which leaves 37,866 and the
    // small frame for the fifth.
    for (bool drained = false; !drained && turns < 20; ++turns) {
        drained = pump.flush().kind == WriteKind::drained;
    }
    EXPECT_EQ(turns, 5);  // 300,010 bytes at 65,536 a turn; the fifth also writes the small frame
    EXPECT_EQ(socket.writeSizes.back(), Wire::headerSize);  // the last frame on its own
    EXPECT_EQ(socket.written.size(), 300'010u + Wire::headerSize);
    EXPECT_FALSE(pump.hasPendingWrites());
    EXPECT_EQ(pump.queuedBytes(), 0);
}

TEST(SessionDaemonBytePump, EverythingAnswersClosedAfterClose) {
    ScriptedSocket socket;
    Pump pump(socket.io());
    ASSERT_EQ(pump.enqueue(Frame::Detached{}), Pump::Admission::accepted);
    pump.close();
    // A second close must do no harm. Closing discards the queued frame instead of trying to send
    // it.
    pump.close();
    EXPECT_FALSE(pump.hasPendingWrites());
    EXPECT_EQ(pump.enqueue(Frame::Detached{}), Pump::Admission::closed);
    EXPECT_EQ(pump.readFrames().stop.kind, ReadKind::closed);
    EXPECT_EQ(pump.flush().kind, WriteKind::closed);
    // No call reached the socket, so the pump answers closed by itself and its callbacks are not
    // used again.
    EXPECT_TRUE(socket.readSizes.empty());
    EXPECT_TRUE(socket.writeSizes.empty());
}

}  // namespace
