/*
 * Checks the daemon's frame codec in both directions: encode turns a Frame into a ten-byte header
 * and payload, and a Decoder turns chunks of bytes back into frames. The header carries four magic
 * bytes, a version, a kind and a big-endian payload length. A helper builds headers by hand, so
 * the tests can also make ones that encode would refuse. The Decoder keeps its state between
 * calls, so several tests depend on the order of feed and finish on one object: partial frames are
 * carried over, and a failure stays.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pty/wire/SessionDaemonWire.h"

namespace {

using namespace TermPTY;
using namespace TermPTY::SessionDaemonWire;

// Nothing is validated here. The length goes out highest byte first: 1'048'577 is 0x00100001 and
// becomes 00 10 00 01.
Bytes header(std::uint8_t version, std::uint8_t kind, std::uint32_t length) {
    return {'O',
            'B',
            'D',
            'S',
            version,
            kind,
            static_cast<std::uint8_t>(length >> 24),
            static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length)};
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// If feed throws, the frames gathered so far are lost with the local vector. Tests that need them
// after a failure pass their own callback to feed.
std::vector<Frame> feedAll(Decoder& decoder, const Bytes& bytes) {
    std::vector<Frame> frames;
    decoder.feed(bytes, [&](Frame&& frame) { frames.push_back(std::move(frame)); });
    return frames;
}

Failure feedFailure(Decoder& decoder, const Bytes& bytes) {
    try {
        feedAll(decoder, bytes);
    } catch (const Failure& failure) {
        return failure;
    }
    // The test is already marked as failed here, so the value returned below only satisfies the
    // signature, even where invalidMagic was the expected answer.
    ADD_FAILURE() << "feed did not fail";
    return Failure::invalidMagic();
}

Failure encodeFailure(const Frame& frame) {
    try {
        encode(frame);
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "encode did not fail for " << frame;
    return Failure::invalidMagic();
}

// Holds all twelve kinds, some also with an empty payload or zero counts. The 3000-byte output
// needs a second length byte, Exit{-1} and the top bit in Parsed expose sign errors, and the
// unlike bytes in the reply's counts expose swapped or cut fields.
std::vector<Frame> everyKind() {
    return {Frame::Input{{'l', 's', '\n'}},
            Frame::Output{Bytes(3000, 0xAB)},
            Frame::Resize{{80, 24, 1280, 768}},
            Frame::Exit{-1},
            Frame::ExitObservationFailure{10},
            Frame::Hello{Bytes(32, 7)},
            Frame::OutputEnded{},
            Frame::HelloAccepted{},
            Frame::Detach{},
            Frame::Detached{},
            Frame::Reply{{0x1b, '[', '1', ';', '1', 'R'}},
            Frame::Reply{{'r'}, 0xFEDCBA9876543210, 0x0102030405060708, 0xA0B0C0D0E0F00102},
            Frame::Parsed{0x8000000000000001, 77},
            Frame::Parsed{},
            Frame::Input{},
            Frame::Output{},
            Frame::Reply{}};
}

TEST(SessionDaemonWire, EveryKindRoundTripsWholeAndBytewise) {
    for (const Frame& frame : everyKind()) {
        const Bytes encoded = encode(frame);
        // Two length bytes are enough for these samples: the largest payload, 3000, is 0x0BB8,
        // read back as 0xB8 + (0x0B << 8) = 184 + 2816.
        ASSERT_EQ(encoded.size(), headerSize + encoded[9] + (encoded[8] << 8)) << frame;

        Decoder whole;
        const auto frames = feedAll(whole, encoded);
        ASSERT_EQ(frames.size(), 1u) << frame;
        EXPECT_EQ(frames[0], frame);
        EXPECT_EQ(frames[0].kind(), frame.kind());
        EXPECT_NO_THROW(whole.finish());

        // One byte at a time puts a chunk boundary at every position in header and payload, and
        // the frame must still be delivered exactly once.
        Decoder bytewise;
        std::vector<Frame> delivered;
        for (std::uint8_t byte : encoded) {
            bytewise.feed(std::span(&byte, 1),
                          [&](Frame&& decoded) { delivered.push_back(std::move(decoded)); });
        }
        ASSERT_EQ(delivered.size(), 1u) << frame;
        EXPECT_EQ(delivered[0], frame);
    }
}

TEST(SessionDaemonWire, KnownEncodings) {
    // Four 16-bit big-endian fields fill the 8 bytes: 80 is 0x0050, 24 is 0x0018, 1280 is 0x0500
    // and 768 is 0x0300.
    EXPECT_EQ(encode(Frame::Resize{{80, 24, 1280, 768}}),
              concat({header(protocolVersion, 3, 8), {0x00, 0x50, 0x00, 0x18, 0x05, 0x00, 0x03, 0x00}}));
    EXPECT_EQ(encode(Frame::Exit{-1}), concat({header(protocolVersion, 5, 4), {0xFF, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(encode(Frame::ExitObservationFailure{0x01020304}),
              concat({header(protocolVersion, 6, 4), {1, 2, 3, 4}}));
    EXPECT_EQ(encode(Frame::Detached{}), header(protocolVersion, 10, 0));
    EXPECT_EQ(encode(Frame::Input{{'a'}}), concat({header(protocolVersion, 1, 1), {'a'}}));
    // Three 64-bit counts come before the data, so one byte of reply makes a payload of 3 * 8 + 1
    // = 25. The version is written as a literal 1 here, so a changed protocolVersion would show
    // up.
    EXPECT_EQ(
        encode(Frame::Reply{{'r'}, 0x0102030405060708, 0x1112131415161718, 0x21}),
        concat({header(1, 11, 25), {1,    2,    3,    4, 5, 6, 7, 8, 0x11, 0x12, 0x13, 0x14, 0x15,
                                    0x16, 0x17, 0x18, 0, 0, 0, 0, 0, 0,    0,    0x21, 'r'}}));
    // 258 is 0x0102, which ends the first count with the bytes 1 and 2.
    EXPECT_EQ(encode(Frame::Parsed{258, 3}),
              concat({header(1, 12, 16), {0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 3}}));

    // The decoder has to read the status as signed: 0xFFFFFFFE is -2.
    Decoder decoder;
    const auto frames = feedAll(decoder, concat({header(protocolVersion, 5, 4), {0xFF, 0xFF, 0xFF, 0xFE}}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Frame(Frame::Exit{-2}));
}

TEST(SessionDaemonWire, EncoderRefusesPayloadsThatDoNotFitTheirKind) {
    // A hello fits at exactly 32 bytes, the size used in everyKind; shorter and longer ones are
    // both refused.
    EXPECT_EQ(encodeFailure(Frame::Hello{Bytes(16, 1)}), Failure::invalidLength());
    EXPECT_EQ(encodeFailure(Frame::Hello{Bytes(33, 1)}), Failure::invalidLength());
    EXPECT_EQ(encodeFailure(Frame::Output{Bytes(2 * maximumDataLength, 0)}),
              Failure::invalidLength());
    EXPECT_EQ(encodeFailure(Frame::Input{Bytes(maximumDataLength + 1, 0)}),
              Failure::invalidLength());
    EXPECT_EQ(encode(Frame::Output{Bytes(maximumDataLength, 0)}).size(),
              headerSize + maximumDataLength);
    EXPECT_EQ(encodeFailure(Frame::Reply{Bytes(maximumReplyLength + 1, 0)}),
              Failure::invalidLength());
    // The 24 bytes of counts share the limit with the data, so a reply of maximumReplyLength fills
    // a payload of exactly maximumDataLength.
    EXPECT_EQ(encode(Frame::Reply{Bytes(maximumReplyLength, 0)}).size(),
              headerSize + maximumDataLength);
}

// A reply too short for its counts, or a parsed frame of any other length, is refused whole.
TEST(SessionDaemonWire, DecoderRefusesRepliesAndParsedFramesOfTheWrongLength) {
    // A reply needs at least its 24 bytes of counts, so 23 is one short. A parsed frame is exactly
    // two counts, 16 bytes, so 15 and 17 miss on either side.
    for (const auto& [kind, length] : std::vector<std::pair<std::uint8_t, std::uint32_t>>{
             {11, 0}, {11, 23}, {12, 0}, {12, 15}, {12, 17}, {12, 1'000}}) {
        SCOPED_TRACE(testing::Message() << int(kind) << " of " << length);
        Decoder decoder;
        EXPECT_EQ(
            feedFailure(decoder, concat({header(protocolVersion, kind, length), Bytes(length, 1)})),
            Failure::invalidLength());
    }
}

TEST(SessionDaemonWire, ChunkWithThreeFramesAndAPartialFourth) {
    const Bytes first = encode(Frame::Output{{'a', 'b'}});
    const Bytes second = encode(Frame::OutputEnded{});
    const Bytes third = encode(Frame::Exit{3});
    const Bytes fourth = encode(Frame::Input{{'x', 'y', 'z'}});
    Decoder decoder;
    const auto frames =
        feedAll(decoder, concat({first, second, third, Bytes(fourth.begin(), fourth.begin() + 5)}));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], Frame(Frame::Output{{'a', 'b'}}));
    EXPECT_EQ(frames[1], Frame(Frame::OutputEnded{}));
    EXPECT_EQ(frames[2], Frame(Frame::Exit{3}));

    const auto rest = feedAll(decoder, Bytes(fourth.begin() + 5, fourth.end()));
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], Frame(Frame::Input{{'x', 'y', 'z'}}));
}

// A frame without payload is complete at its tenth byte. A decoder that waited for another byte
// before delivering would hold back the last frame of a chunk.
TEST(SessionDaemonWire, EmptyPayloadFramesEndingAChunkAreDelivered) {
    for (std::uint8_t kind : {4, 8, 9, 10}) {
        Decoder decoder;
        EXPECT_EQ(feedAll(decoder, header(protocolVersion, kind, 0)).size(), 1u) << int(kind);
    }
    Decoder decoder;
    const auto frames = feedAll(decoder, header(protocolVersion, 2, 0));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Frame(Frame::Output{}));
}

TEST(SessionDaemonWire, HeaderFailures) {
    struct Case {
        const char* name;
        Bytes bytes;
        Failure failure;
    };
    // The length cases give a header without its payload, so the refusal must come from the
    // announced length alone. 1'048'577 is one above the largest output accepted at the end of
    // this test.
    const std::vector<Case> cases = {
        {"largest output announced", header(protocolVersion, 2, 1'048'577),
         Failure::invalidLength()},
        {"resize 7", header(protocolVersion, 3, 7), Failure::invalidLength()},
        {"resize 9", header(protocolVersion, 3, 9), Failure::invalidLength()},
        {"hello 31", header(protocolVersion, 7, 31), Failure::invalidLength()},
        {"exit 0", header(protocolVersion, 5, 0), Failure::invalidLength()},
        {"detach 1", header(protocolVersion, 9, 1), Failure::invalidLength()},
        {"input huge", header(protocolVersion, 1, 0xFFFFFFFF), Failure::invalidLength()},
        {"version 2", header(2, 1, 0), Failure::unsupportedVersion(2)},
        {"version 0", header(0, 1, 0), Failure::unsupportedVersion(0)},
        {"kind 0", header(protocolVersion, 0, 0), Failure::unknownKind(0)},
        {"kind 13", header(protocolVersion, 13, 0), Failure::unknownKind(13)},
        {"reply huge", header(protocolVersion, 11, 1'048'577), Failure::invalidLength()},
        {"magic", Bytes{'O', 'B', 'D', 'X', 1, 1, 0, 0, 0, 0}, Failure::invalidMagic()},
        // Magic is checked before the version, the version before the kind.
        {"magic first", Bytes{'X', 'B', 'D', 'S', 9, 99, 0, 0, 0, 0}, Failure::invalidMagic()},
        {"version before kind", header(3, 99, 0), Failure::unsupportedVersion(3)},
    };
    for (const auto& testCase : cases) {
        Decoder decoder;
        // A good frame precedes the bad header in the same chunk, so the failure strikes in the
        // middle of a feed that has already delivered something.
        const Bytes valid = encode(Frame::Detach{});
        std::vector<Frame> delivered;
        try {
            decoder.feed(concat({valid, testCase.bytes}),
                         [&](Frame&& frame) { delivered.push_back(frame); });
            ADD_FAILURE() << testCase.name << ": no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure, testCase.failure) << testCase.name << ": " << failure;
        }
        // The frame before the bad header stays delivered; the failure is permanent.
        EXPECT_EQ(delivered.size(), 1u) << testCase.name;
        // Even a valid frame now gets the first failure again.
        EXPECT_EQ(feedFailure(decoder, valid), testCase.failure) << testCase.name;
        EXPECT_THROW(decoder.finish(), Failure) << testCase.name;
    }
    Decoder decoder;
    EXPECT_EQ(feedAll(decoder, concat({header(protocolVersion, 2, 1'048'576), Bytes(1'048'576, 'o')})).size(),
              1u);
}

TEST(SessionDaemonWire, WrongMagicIsReportedOnlyAfterTheTenthByte) {
    Decoder decoder;
    // The first byte is already wrong, yet five bytes bring no verdict; the next five complete the
    // header and with it the check.
    EXPECT_TRUE(feedAll(decoder, Bytes{'N', 'O', 'P', 'E', 1}).empty());
    EXPECT_EQ(feedFailure(decoder, Bytes{1, 0, 0, 0, 0}), Failure::invalidMagic());

    Decoder ended;
    EXPECT_TRUE(feedAll(ended, Bytes{'N', 'O', 'P', 'E'}).empty());
    try {
        // With only four bytes the magic is never judged, so the early end is what gets reported.
        ended.finish();
        ADD_FAILURE() << "finish did not fail";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure, Failure::truncated());
    }
}

TEST(SessionDaemonWire, FinishAndTrailingBytes) {
    const auto finishFailure = [](Decoder& decoder) -> std::optional<Failure> {
        try {
            decoder.finish();
        } catch (const Failure& failure) {
            return failure;
        }
        return std::nullopt;
    };

    Decoder fresh;
    EXPECT_EQ(finishFailure(fresh), std::nullopt);
    EXPECT_EQ(finishFailure(fresh), std::nullopt);  // a second finish is harmless
    // After finish an empty chunk is still accepted, but a single byte is a failure, and that
    // failure then sticks to finish as well.
    EXPECT_TRUE(feedAll(fresh, {}).empty());
    EXPECT_EQ(feedFailure(fresh, {'O'}), Failure::trailingBytes());
    EXPECT_EQ(finishFailure(fresh), Failure::trailingBytes());

    Decoder partialHeader;
    feedAll(partialHeader, {'O', 'B', 'D'});
    EXPECT_EQ(finishFailure(partialHeader), Failure::truncated());
    // The first failure wins: a feed after this finish reports truncated, not trailingBytes.
    EXPECT_EQ(feedFailure(partialHeader, encode(Frame::Detach{})), Failure::truncated());

    Decoder partialPayload;
    // One byte is missing from the announced 100.
    feedAll(partialPayload, concat({header(protocolVersion, 2, 100), Bytes(99, 'x')}));
    EXPECT_EQ(finishFailure(partialPayload), Failure::truncated());
}

}  // namespace
