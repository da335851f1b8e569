/*
 * Checks how a terminal records the unfinished tail of its input, writes that tail in canonical
 * form and takes it back through replayPending. Recording runs only after setCaptureLimit gets a
 * nonzero limit, so most cases set the limit before they feed bytes. The canonical bytes from one
 * terminal are what another can replay, and the last test joins both halves on generated input.
 * Overflow, disabled capture and refused replays are checked through their status codes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/ReplyBuffer.h"
#include "stream/PendingSequence.h"
#include "support/FailingAllocator.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

// Returns whatever text the buffer holds even when writing failed, so a caller that cares about
// failure has to pass a status.
std::string canonical(const PendingSequence& pending, Status* status = nullptr) {
    ReplyBuffer<64> out(&heapAllocator());
    const Status written = pending.writeCanonical(out);
    if (status != nullptr) *status = written;
    return std::string(out.view());
}

// Works on raw bytes through the free function, without a terminal; a failed write is reported by
// the expectation and the text is still returned.
std::string canonicalOf(std::string_view bytes) {
    ReplyBuffer<64> out(&heapAllocator());
    EXPECT_TRUE(writeCanonicalPending(bytes, out).ok());
    return std::string(out.view());
}

TEST(PendingSequenceTest, WritesRecordWhatTheyLeaveUnfinished) {
    // Each entry of writes is fed on its own, since a sequence may be split anywhere: \xf0, \x9f
    // and \x98 in three writes must join into one three-byte record. An ESC inside a title
    // abandons it, so \x1b]0;ti\x1b[1 leaves just \x1b[1.
    struct Case {
        std::vector<std::string> writes;
        std::string pending;
    };
    const Case cases[] = {
        {{"ab\x1b[3"}, "\x1b[3"},
        {{"ab\x1b[3", "1;4"}, "\x1b[31;4"},
        {{"ab\x1b[3", "1;4", "m"}, ""},
        {{"x\xe2\x82"}, "\xe2\x82"},
        {{"x\xf0\x9f\x98"}, "\xf0\x9f\x98"},
        {{"\xf0", "\x9f", "\x98"}, "\xf0\x9f\x98"},
        {{"\xe2\x82\xac"}, ""},
        {{"\x1b]0;title", " more"}, "\x1b]0;title more"},
        {{"\x1b]0;ti\x1b[1"}, "\x1b[1"},
        {{"plain text\r\n"}, ""},
        {{"\x1bP+q54", "4E"}, "\x1bP+q544E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.writes));
        StreamTerminal t;
        t.vt->setCaptureLimit(4096);
        for (const std::string& w : c.writes) t.feed(w);
        EXPECT_EQ(t.vt->pending().bytes(), c.pending);
        EXPECT_FALSE(t.vt->pending().overflow());
    }
}

TEST(PendingSequenceTest, OverflowAndItsRecovery) {
    StreamTerminal t;
    // The title start is 4 bytes and the text 40, so 44 bytes meet a limit of 16. The record is
    // then emptied rather than cut short, because a partial sequence could not be continued.
    t.vt->setCaptureLimit(16);
    t.feed("\x1b]0;" + std::string(40, 'x'));
    EXPECT_TRUE(t.vt->pending().overflow());
    EXPECT_EQ(t.vt->pending().bytes(), "");
    Status status;
    canonical(t.vt->pending(), &status);
    EXPECT_EQ(status, Status(CoreError::continuationUnavailable));
    // Appending while overflowed keeps the overflow.
    t.feed("yy");
    EXPECT_TRUE(t.vt->pending().overflow());
    // A write that ends with nothing pending clears it.
    t.feed("\x07plain");
    EXPECT_FALSE(t.vt->pending().overflow());
    // A pending sequence that fits clears it too.
    t.feed("\x1b]0;" + std::string(40, 'x'));
    t.feed("\x07\x1b[1");
    EXPECT_FALSE(t.vt->pending().overflow());
    EXPECT_EQ(t.vt->pending().bytes(), "\x1b[1");
    // A smaller maximum empties a longer record.
    t.feed("2345678");
    t.vt->setCaptureLimit(4);
    EXPECT_TRUE(t.vt->pending().overflow());
}

TEST(PendingSequenceTest, CaptureSwitching) {
    StreamTerminal t;
    Status status;
    // Capture is off on a new terminal, which gives continuationDisabled and not the
    // continuationUnavailable of an overflowed record.
    canonical(t.vt->pending(), &status);
    EXPECT_EQ(status, Status(CoreError::continuationDisabled));
    t.feed("\x1b[1");
    EXPECT_EQ(t.vt->pending().bytes(), "");
    // Switched on in the middle of a sequence: the start was not seen.
    t.vt->setCaptureLimit(100);
    EXPECT_TRUE(t.vt->pending().overflow());
    EXPECT_EQ(t.vt->pending().capacity(), 100u + 50u + 128u);
    t.vt->setCaptureLimit(0);
    EXPECT_FALSE(t.vt->pending().enabled());
    EXPECT_EQ(t.vt->pending().capacity(), 0u);
    // The m finishes the open CSI before capture is switched on again. With the sequence still
    // open, the record would start as overflowed, as it did above.
    t.feed("m");
    t.vt->setCaptureLimit(1 << 20);
    EXPECT_FALSE(t.vt->pending().overflow());
    // The buffer starts far below the limit of 1048576 bytes and has to grow for longer records.
    EXPECT_EQ(t.vt->pending().capacity(), 6272u);
}

TEST(PendingSequenceTest, FailedGrowthCountsAsOverflow) {
    FailingAllocator general(heapAllocator());
    StreamTerminal t(80, 24, general);
    t.vt->setCaptureLimit(1 << 20);
    // Failure starts only after setCaptureLimit has run, so the starting buffer of 6272 bytes
    // exists and it is the growth for the 8004 bytes that fails.
    general.failAll(true);
    t.feed("\x1b]0;" + std::string(8000, 'x'));
    general.failAll(false);
    EXPECT_TRUE(t.vt->pending().overflow());
}

TEST(PendingSequenceTest, CanonicalFormDropsWhatTookEffectAndUsesSevenBitIntroducers) {
    struct Case {
        std::string pending;
        std::string canonical;
    };
    // The newline already took effect and is dropped. After a parameter, 0x9b starts a new CSI, so
    // the old one vanishes and the introducer becomes ESC [; directly after ESC [ it is kept. The
    // literals are split before the 5 because a hex escape would otherwise take that digit in as
    // well.
    const Case cases[] = {
        {"\x1b[1\n2", "\x1b[12"},
        {"\x1b[1\x9b" "5", "\x1b[5"},
        {"\x1b[\x9b" "5", "\x1b[\x9b" "5"},
        {"\x1b[3", "\x1b[3"},
        {"\x1b]0;ab", "\x1b]0;ab"},
        {"\xe2\x82", "\xe2\x82"},
        {"\x1bP+q54", "\x1bP+q54"},
        {"\x1b[?2", "\x1b[?2"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.pending));
        EXPECT_EQ(canonicalOf(c.pending), c.canonical);
    }
}

// Replay is all or nothing: bytes that would print, reply, act or leave a different record behind
// are refused as a whole. The empty string reproduces itself and succeeds.
TEST(PendingSequenceTest, ReplayAcceptsOnlyBytesThatReproduceThemselves) {
    struct Case {
        std::string bytes;
        Status result;
    };
    const Case cases[] = {
        {"\x1b[2", Status::success()},
        {"\x1b]0;half a title", Status::success()},
        {"\xe2\x82", Status::success()},
        {"\x1b[2J", CoreError::invalidContinuation},
        {"\x1b[1\n2", CoreError::invalidContinuation},
        {"\x1b[1\x9b" "5", CoreError::invalidContinuation},
        {"hello\x1b[2", CoreError::invalidContinuation},
        {"\x1b[2J\x1b[3", CoreError::invalidContinuation},
        {"\x1bP$qm\x1b\\\x1b[1", CoreError::invalidContinuation},
        {"\x05\x1b[1", CoreError::invalidContinuation},
        {"\xe2\x41\xe2\x82", CoreError::invalidContinuation},
        {"", Status::success()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        StreamTerminal t;
        // Gives the \x05 case something to send; without an answerback, an empty t.written would
        // say nothing about whether that byte was carried out.
        t.handler().host.answerback = [] { return std::string_view("answer"); };
        t.vt->setCaptureLimit(4096);
        t.put(0, 0, "keep");
        EXPECT_EQ(t.vt->replayPending(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                      c.bytes.size()),
                  c.result);
        if (c.result.ok()) {
            EXPECT_EQ(t.vt->pending().bytes(), c.bytes);
        } else {
            // Refused bytes never reached the terminal: no reply, screen and stream untouched.
            EXPECT_EQ(t.written, "");
            EXPECT_EQ(t.row(0).substr(0, 5), "keep.");
            EXPECT_EQ(t.cursor().x, 0);
            EXPECT_EQ(t.cursor().y, 0);
            EXPECT_TRUE(t.vt->atRest());
        }
    }
}

TEST(PendingSequenceTest, ReplayContinuesTheRestoredSequence) {
    StreamTerminal t;
    // Replay needs capture switched on, and the limit must hold the stored bytes.
    t.vt->setCaptureLimit(4096);
    const std::string stored = "\x1b[3";
    ASSERT_TRUE(t.vt->replayPending(reinterpret_cast<const uint8_t*>(stored.data()),
                                    stored.size())
                    .ok());
    t.feed(";5H");  // the whole CUP: row 3, column 5 (carried out once the table has it)
    EXPECT_TRUE(t.vt->atRest());
    EXPECT_EQ(t.vt->pending().bytes(), "");
}

// Three refusals for the same well-formed 3 bytes: capture off, a limit of 2 that cannot hold
// them, and a terminal that is already inside a sequence of its own.
TEST(PendingSequenceTest, ReplayRefusesWhenItCannotCheck) {
    const std::string bytes = "\x1b[2";
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    StreamTerminal off;
    EXPECT_EQ(off.vt->replayPending(data, bytes.size()), Status(CoreError::continuationDisabled));
    EXPECT_TRUE(off.vt->atRest());
    StreamTerminal small;
    small.vt->setCaptureLimit(2);
    EXPECT_EQ(small.vt->replayPending(data, bytes.size()),
              Status(CoreError::continuationUnavailable));
    EXPECT_TRUE(small.vt->atRest());
    StreamTerminal busy;
    busy.vt->setCaptureLimit(100);
    busy.feed("\x1b[1");
    EXPECT_EQ(busy.vt->replayPending(data, bytes.size()), Status(CoreError::invalidContinuation));
}

// Any pending record the stream makes is accepted when replayed into a fresh terminal, which
// then ends up in the same parser state.
TEST(PendingSequenceTest, RecordedPendingBytesAlwaysReplay) {
    // A fixed seed makes std::mt19937 give the same inputs on each run, so a failing round can be
    // repeated.
    std::mt19937 random(7);
    const std::string alphabet = "\x1b[]P_;:0123456789?>m$q\x07\x9b\x90\x9d\xe2\x82\xac\xf0\x9f\x98\x80 a\n";
    for (int round = 0; round < 200; ++round) {
        std::string input;
        const size_t length = random() % 24;
        for (size_t i = 0; i < length; ++i) input += alphabet[random() % alphabet.size()];
        StreamTerminal source;
        source.vt->setCaptureLimit(4096);
        source.feed(input);
        if (source.vt->pending().overflow()) continue;
        ReplyBuffer<64> stored(&heapAllocator());
        // The canonical form is stored, not the raw record, which may hold a newline or a 0x9b
        // that replay refuses.
        ASSERT_TRUE(source.vt->writePendingCanonical(stored).ok());
        StreamTerminal restored;
        restored.vt->setCaptureLimit(4096);
        const std::string bytes(stored.view());
        SCOPED_TRACE(::testing::PrintToString(input) + " -> " + ::testing::PrintToString(bytes));
        EXPECT_TRUE(restored.vt->replayPending(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size())
                        .ok());
        // Both states are compared because the pending part may be an escape sequence, held by the
        // parser, or a split character, held by the UTF-8 decoder.
        EXPECT_EQ(restored.vt->parser().state, source.vt->parser().state);
        EXPECT_EQ(restored.vt->stream().utf8Decoder().state,
                  source.vt->stream().utf8Decoder().state);
    }
}

}  // namespace
}  // namespace zaririrovi::testing
