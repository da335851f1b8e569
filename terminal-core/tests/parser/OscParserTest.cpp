/*
 * Tests how OSC sequences are collected, by two routes. Some tests send whole terminal input
 * through feed() and compare the resulting event strings; others drive an OscParser directly with
 * reset(), then next() or feedSlice(), then end() with the terminating byte, which returns the
 * collected command or null. Payloads live in a fixed buffer of 2048 bytes or in an allocated one,
 * depending on the number and the allocator. An allocated buffer stays with the parser until a
 * later reset() or its destruction, which the allocator tests count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "parser/OscParser.h"
#include "support/FailingAllocator.h"
#include "support/LogCapture.h"
#include "support/StreamTestSupport.h"

namespace zaririrovi::testing {
namespace {

using ::testing::ElementsAre;
using State = OscParser::State;

const std::string ESC = "\x1b";

std::string osc(std::string_view body) { return ESC + "]" + std::string(body) + "\x07"; }

// Whole, byte by byte (the per-byte collection path) and in 7-byte writes (the slice path).
std::vector<std::string> feedAllWays(const std::string& input, uint64_t unknownLimit = 0) {
    // The unsplit result is the reference, so a write boundary inside the digits or the payload
    // must not change any event. EXPECT lets the caller's own match run even when the ways differ.
    auto whole = feed(input, {}, unknownLimit);
    EXPECT_EQ(feed(input, {1}, unknownLimit), whole);
    EXPECT_EQ(feed(input, {7}, unknownLimit), whole);
    return whole;
}

TEST(OscParser, RecognisedNumbersCollectTheirPayload) {
    for (const char* number :
         {"0",   "1",   "2",   "4",   "5",   "7",   "8",   "9",   "10",  "11",   "12",
          "13",  "14",  "15",  "16",  "17",  "18",  "19",  "21",  "22",  "52",   "66",
          "72",  "99",  "104", "105", "110", "111", "115", "119", "133", "777", "1337",
          "3008", "5522", "7501"}) {
        EXPECT_THAT(feedAllWays(osc(std::string(number) + ";x")),
                    ElementsAre(std::string("osc ") + number + " 'x' bel"))
            << number;
    }
}

TEST(OscParser, PrefixesAndUnknownNumbersAreDroppedByDefault) {
    for (const char* body : {"3;x", "6;x", "30;x", "55;x", "75;x", "77;x", "300;x", "552;x",
                             "750;x", "1234;x", "1337x", ";x", "0:x", "x"}) {
        // The trailing 'a' proves two things: the parser is back to printing after the BEL, and no
        // byte of the dropped OSC leaked out as text. Several bodies stop partway to a known
        // number, such as 30 and 300 on the way to 3008.
        EXPECT_THAT(feedAllWays(osc(body) + "a"), ElementsAre("print a")) << body;
    }
}

TEST(OscParser, UnknownNumbersAreCollectedWholeUnderALimit) {
    EXPECT_THAT(feedAllWays(osc("3;abc"), 100), ElementsAre("osc unknown '3;abc' bel"));
    EXPECT_THAT(feedAllWays(osc("1234;x"), 100), ElementsAre("osc unknown '1234;x' bel"));
    EXPECT_THAT(feedAllWays(osc("1337x"), 100), ElementsAre("osc unknown '1337x' bel"));
    EXPECT_THAT(feedAllWays(osc(";x"), 100), ElementsAre("osc unknown ';x' bel"));
    // ESC already ends the OSC, so the backslash of the terminator arrives afterwards as an escape
    // event of its own.
    EXPECT_THAT(feedAllWays(ESC + "]55;x" + ESC + "\\", 100),
                ElementsAre("osc unknown '55;x' st", "esc \\"));
    // Cut at the limit, inside the digits or inside the payload.
    EXPECT_THAT(feedAllWays(osc("1234;xyz"), 3), ElementsAre("osc unknown_truncated '123' truncated bel"));
    // The limit counts digits and semicolon too: "1234;x" is 6 bytes. Below, "1234;xy" is exactly
    // 7 and so is not marked truncated.
    EXPECT_THAT(feedAllWays(osc("1234;xyz"), 6), ElementsAre("osc unknown_truncated '1234;x' truncated bel"));
    EXPECT_THAT(feedAllWays(osc("1234;xy"), 7), ElementsAre("osc unknown '1234;xy' bel"));
}

TEST(OscParser, LargeUnknownLimitUsesAGrowableBuffer) {
    std::string body = "4000;" + std::string(5000, 'q');
    // The body is 5005 bytes and the limit 3000, beyond the 2048 of the fixed buffer. What remains
    // is "4000;" and 2995 letters.
    auto events = feedAllWays(osc(body), 3000);
    EXPECT_THAT(events, ElementsAre("osc unknown_truncated '" + body.substr(0, 3000) + "' truncated bel"));
}

TEST(OscParser, FixedPayloadHoldsExactly2048Bytes) {
    std::string fits(2048, 'a');
    EXPECT_THAT(feedAllWays(osc("0;" + fits)), ElementsAre("osc 0 '" + fits + "' bel"));
    // One byte too many drops a known OSC entirely, whereas an unknown one is cut and reported.
    EXPECT_THAT(feedAllWays(osc("0;" + fits + "b") + "c"), ElementsAre("print c"));
}

TEST(OscParser, AllocatedPayloadHoldsUpToItsLimit) {
    // The leading "c;" is payload as well, hence the 2 taken off to land exactly on the limit.
    std::string payload = "c;" + std::string(OscParser::defaultAllocatedPayloadLimit - 2, 'A');
    auto events = feed(osc("52;" + payload));
    ASSERT_EQ(events.size(), 1u);
    // The 5 covers the closing quote, the space and "bel".
    EXPECT_EQ(events[0].size(), std::string("osc 52 '").size() + payload.size() + 5);
    EXPECT_THAT(feed(osc("52;" + payload + "A") + "z"), ElementsAre("print z"));
}

TEST(OscParser, NumberWithoutSemicolonEndsWithoutPayload) {
    EXPECT_THAT(feedAllWays(osc("2")), ElementsAre("osc 2 bel"));
}

// Takes the body without ESC ] or terminator, so callers do reset() and end() themselves. The cast
// keeps bytes from 0x80 up positive where char is signed.
void feedBytes(OscParser& parser, std::string_view body) {
    for (char c : body) parser.next(static_cast<uint8_t>(c));
}

TEST(OscParser, ReleasesEveryBufferWithItsExactLength) {
    FailingAllocator counting(heapAllocator());
    {
        OscParser parser(&counting, 100'000, 10'000);
        // Repeating the round makes the first reset() release the buffer left by the previous
        // round's OSC 72.
        for (int round = 0; round < 3; ++round) {
            parser.reset();
            feedBytes(parser, "52;" + std::string(5000, 'x'));  // grows by doubling
            parser.reset();
            parser.feedSlice(reinterpret_cast<const uint8_t*>("9999;abc"), 8);
            parser.reset();
            // No payload byte follows, yet the buffer is already taken once the semicolon is seen.
            feedBytes(parser, "72;");
        }
        EXPECT_GT(counting.liveBlocks(), 0u);  // the last OSC's buffer is still held
    }
    // The inner scope has destroyed the parser by now, so its last buffer must be back as well.
    EXPECT_EQ(counting.liveBlocks(), 0u);
    EXPECT_EQ(counting.mismatchedFrees(), 0u);
}

TEST(OscParser, FailedFirstAllocationFallsBackToTheFixedBuffer) {
    FailingAllocator failing(heapAllocator());
    failing.failAll(true);
    OscParser parser(&failing);
    parser.reset();
    feedBytes(parser, "52;" + std::string(2048, 'x'));
    EXPECT_FALSE(parser.allocatedWriter());
    EXPECT_EQ(parser.maximumPayload(), 2048u);
    ASSERT_NE(parser.end(0x07), nullptr);
    parser.reset();
    // One byte more than the fixed buffer holds, with no allocation to grow into, makes the
    // command invalid.
    feedBytes(parser, "52;" + std::string(2049, 'x'));
    EXPECT_EQ(parser.state(), State::invalid);
    EXPECT_EQ(parser.end(0x07), nullptr);
}

TEST(OscParser, FailedGrowthMakesTheCommandInvalid) {
    FailingAllocator failing(heapAllocator());
    failing.failAfter(1);  // the first buffer, then not its growth
    OscParser parser(&failing);
    parser.reset();
    feedBytes(parser, "52;" + std::string(2049, 'x'));
    EXPECT_EQ(parser.state(), State::invalid);
    parser.reset();
    // The first buffer outlives the failed growth and is released only here, by reset().
    EXPECT_EQ(failing.liveBlocks(), 0u);
    EXPECT_EQ(failing.failures(), 1u);
}

TEST(OscParser, ZeroAllocatedLimitAcceptsOnlyAnEmptyPayload) {
    OscParser parser(&heapAllocator(), 0);
    parser.reset();
    feedBytes(parser, "52;");
    ASSERT_NE(parser.end(0x07), nullptr);
    // Sent without a reset: end() leaves the state in place, so this is the first payload byte of
    // the same OSC and already exceeds a limit of 0.
    feedBytes(parser, "x");
    EXPECT_EQ(parser.state(), State::invalid);
}

TEST(OscParser, WithoutAllocatorSomeNumbersAreRefused) {
    LogCapture log;
    OscParser parser;  // scan-mode parsers have no allocator
    parser.reset();
    feedBytes(parser, "4;1;?");
    EXPECT_EQ(parser.state(), State::invalid);
    EXPECT_EQ(parser.end(0x07), nullptr);
    // Matched before the next OSC, so the refusal of OSC 4 must have logged exactly this one line.
    EXPECT_THAT(log.lines, ElementsAre("osc: An allocator is required to process OSC 4 but none "
                                       "was provided."));
    // Allocating numbers use the fixed buffer instead.
    parser.reset();
    feedBytes(parser, "52;abc");
    EXPECT_FALSE(parser.allocatedWriter());
    EXPECT_EQ(parser.maximumPayload(), 2048u);
    // Plain fixed numbers need none.
    parser.reset();
    feedBytes(parser, "0;t");
    const OscCollected* collected = parser.end(0x1B);
    ASSERT_NE(collected, nullptr);
    EXPECT_EQ(collected->state, OscCollectState::number);
    EXPECT_EQ(collected->number, 0u);
    EXPECT_EQ(collected->payload.bytes(), "t");
}

TEST(OscParser, CancelEndsWithoutCommand) {
    OscParser parser(&heapAllocator());
    parser.reset();
    feedBytes(parser, "0;t");
    // CAN (0x18) and SUB (0x1A) cancel, but end() does not discard what was collected: the last
    // call, with no terminating byte, still returns the command.
    EXPECT_EQ(parser.end(0x18), nullptr);
    EXPECT_EQ(parser.end(0x1A), nullptr);
    EXPECT_NE(parser.end(std::nullopt), nullptr);
}

TEST(OscParser, FeedSliceStopsBeforeControls) {
    OscParser parser(&heapAllocator());
    parser.reset();
    // The literal is split because a hex escape swallows any hex digits after it; "\xffc" would be
    // a single escape.
    const std::string input = "0;ab\x9c\xff" "c\x07" "d";
    // Seven bytes are taken, up to the BEL. 0x9C and 0xFF count as payload here, not as
    // terminators.
    EXPECT_EQ(parser.feedSlice(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 7u);
    EXPECT_EQ(parser.feedSlice(reinterpret_cast<const uint8_t*>(input.data()) + 7, 2), 0u);
    auto payload = parser.payload();
    EXPECT_EQ(std::string(payload.begin(), payload.end()), "ab\x9c\xff" "c");
}

TEST(OscParser, StateNamesAreTheNumbers) {
    EXPECT_EQ(OscParser::stateName(State::start), "start");
    EXPECT_EQ(OscParser::stateName(State::unknownTruncated), "unknown_truncated");
    EXPECT_EQ(OscParser::stateName(State::n7501), "7501");
    EXPECT_EQ(static_cast<int>(State::n5522), 54);
    // 77 has a state although "77;x" is refused, as it is a step towards 777. These two values pin
    // the enum's order.
    EXPECT_EQ(static_cast<int>(State::n77), 36);
}

}  // namespace
}  // namespace zaririrovi::testing
