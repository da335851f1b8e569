// Randomised hostile input for the two parsers of outside bytes: the frame decoder and the
// bootstrap record reader. Seeds are fixed so a failure reproduces.
#include <gtest/gtest.h>

#include <random>

#include "pty/wire/SessionDaemonBootstrap.h"
#include "pty/wire/SessionDaemonBootstrapBase64.h"
#include "pty/wire/SessionDaemonWire.h"

namespace {

using namespace TermPTY;
namespace Wire = TermPTY::SessionDaemonWire;
namespace Bootstrap = TermPTY::SessionDaemonBootstrap;
using Bytes = std::vector<std::uint8_t>;

// Each byte is the low eight bits of its own draw, so a count of zero gives an empty vector and
// leaves the generator where it was.
Bytes randomBytes(std::mt19937& random, std::size_t count) {
    Bytes bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// Builds a frame that must be encodable, so its choices stay within what encode takes. The size
// helper includes both ends: size(300) can give 0 as well as 300, which puts empty payloads into
// the mix. Hello is the exception with a fixed 32 bytes.
Wire::Frame randomFrame(std::mt19937& random) {
    const auto size = [&](std::size_t maximum) {
        return std::uniform_int_distribution<std::size_t>(0, maximum)(random);
    };
    // The draw is 0 to 11. Cases 0 to 10 are spelled out and 11 falls to the default, so a new
    // case needs a larger modulus as well or it is never drawn.
    switch (random() % 12) {
        case 0:
            return Wire::Frame::Input{randomBytes(random, size(300))};
        case 1:
            return Wire::Frame::Output{randomBytes(random, size(3000))};
        case 2:
            return Wire::Frame::Resize{
                {static_cast<std::uint16_t>(random()), static_cast<std::uint16_t>(random()),
                 static_cast<std::uint16_t>(random()), static_cast<std::uint16_t>(random())}};
        case 3:
            return Wire::Frame::Exit{static_cast<std::int32_t>(random())};
        case 4:
            return Wire::Frame::ExitObservationFailure{static_cast<std::int32_t>(random())};
        case 5:
            return Wire::Frame::Hello{randomBytes(random, 32)};
        case 6:
            return Wire::Frame::OutputEnded{};
        case 7:
            return Wire::Frame::HelloAccepted{};
        case 8:
            return Wire::Frame::Detach{};
        case 9:
            return Wire::Frame::Reply{randomBytes(random, size(300)),
                                      (std::uint64_t{random()} << 32) | random(), random(),
                                      random()};
        case 10:
            return Wire::Frame::Parsed{(std::uint64_t{random()} << 32) | random(), random()};
        default:
            return Wire::Frame::Detached{};
    }
}

// What decoding a stream gives: the frames, and the failure (of feed or finish) if any.
struct Outcome {
    std::vector<Wire::Frame> frames;
    std::optional<Wire::Failure> failure;
};

// Runs one stream through a fresh decoder, either in a single feed or in random pieces, and
// records what came out. An empty stream skips the loop, so finish alone decides its outcome.
// Whole mode takes no draws from the generator here.
Outcome decodeInChunks(const Bytes& stream, std::mt19937& random, bool wholeStream) {
    Outcome outcome;
    Wire::Decoder decoder;
    // Appends straight into the outcome, so frames delivered before a failure are kept and can be
    // compared too.
    const auto collect = [&](Wire::Frame&& frame) { outcome.frames.push_back(std::move(frame)); };
    try {
        std::size_t position = 0;
        while (position < stream.size()) {
            // Pieces are 1 to 64 bytes, cut down to what is left: at position 70 of a 100-byte
            // stream, a draw of 64 becomes 30. Pieces this small split headers and payloads at
            // arbitrary places.
            const std::size_t take =
                wholeStream ? stream.size()
                            : std::min<std::size_t>(1 + random() % 64, stream.size() - position);
            decoder.feed(std::span(stream).subspan(position, take), collect);
            position += take;
        }
        // Inside the try because a stream that stops in the middle of a frame has to be recorded
        // as a failure just like one thrown by feed.
        decoder.finish();
    } catch (const Wire::Failure& failure) {
        outcome.failure = failure;
        // A failed decoder stays failed and delivers nothing more.
        const std::size_t delivered = outcome.frames.size();
        // The bytes fed here are a correct Detach frame, so a throw can only come from the earlier
        // failure and not from the input.
        EXPECT_THROW(decoder.feed(Wire::encode(Wire::Frame::Detach{}), collect), Wire::Failure);
        EXPECT_THROW(decoder.finish(), Wire::Failure);
        EXPECT_EQ(outcome.frames.size(), delivered);
    }
    return outcome;
}

// Applies one random change in place. The result is not certain to be invalid, since a byte may be
// replaced by its own value, so callers can check consistency after it but cannot demand a
// failure.
void mutate(Bytes& stream, std::mt19937& random) {
    // An earlier truncation can leave nothing, and the modulus below would then divide by zero.
    // Such a stream is refilled with 1 to 40 random bytes.
    if (stream.empty()) {
        stream = randomBytes(random, 1 + random() % 40);
        return;
    }
    const std::size_t at = random() % stream.size();
    switch (random() % 6) {
        case 0:
            stream[at] = static_cast<std::uint8_t>(random());
            break;  // flip a byte
        case 1:
            // The new length is below the old one, so at least one byte goes. With at equal to 0
            // the stream becomes empty.
            stream.resize(at);
            break;  // truncate
        case 2:
            stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(at),
                          static_cast<std::uint8_t>(random()));
            break;
        case 3: {  // garbage spliced in
            const Bytes garbage = randomBytes(random, 1 + random() % 32);
            stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(at), garbage.begin(),
                          garbage.end());
            break;
        }
        case 4:
            stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        default:  // an oversized length in a header
            // In a frame, byte 6 is the top byte of the big-endian length, so 0x7F claims at least
            // 0x7F000000 bytes. The size check keeps the write inside short streams. In a
            // bootstrap record the length starts at byte 4, so the same write changes its third
            // byte instead.
            if (stream.size() >= Wire::headerSize) {
                stream[6] = 0x7F;
            }
            break;
    }
}

// Compares two decodings of the same bytes, so damaged streams need no predicted result: frames
// and failure must not depend on how the input was cut. Undamaged streams must also give back
// exactly what was sent.
TEST(SessionDaemonFuzz, FrameDecoderAgreesWithItselfAndNeverReadsOutOfBounds) {
    std::mt19937 random(20240517);
    for (int round = 0; round < 3000; ++round) {
        std::vector<Wire::Frame> sent;
        Bytes stream;
        const int frames = static_cast<int>(random() % 6);
        for (int index = 0; index < frames; ++index) {
            sent.push_back(randomFrame(random));
            const Bytes encoded = Wire::encode(sent.back());
            stream.insert(stream.end(), encoded.begin(), encoded.end());
        }
        // Rounds 0, 3, 6 and so on stay intact, which makes 1000 of the 3000 rounds a plain round
        // trip.
        const bool mutated = round % 3 != 0;
        if (mutated) {
            for (int count = 1 + static_cast<int>(random() % 3); count > 0; --count) {
                mutate(stream, random);
            }
        }
        // Stored on the heap at exactly its size, so ASan sees any read past the end.
        const Outcome whole = decodeInChunks(stream, random, true);
        const Outcome chunked = decodeInChunks(stream, random, false);
        EXPECT_EQ(chunked.frames, whole.frames) << "round " << round;
        EXPECT_EQ(chunked.failure, whole.failure) << "round " << round;
        if (!mutated) {
            EXPECT_EQ(whole.frames, sent) << "round " << round;
            EXPECT_EQ(whole.failure, std::nullopt) << "round " << round;
        }
        // Whatever the decoder accepted, even from a damaged stream, must be a frame that encode
        // can write again.
        for (const auto& frame : whole.frames) {
            EXPECT_EQ(Wire::encode(frame).size() >= Wire::headerSize, true);
        }
    }
}

// Damages one header field, or the length, of a valid frame at a time, so that each check in the
// decoder has to answer with its own failure.
TEST(SessionDaemonFuzz, TargetedFrameDamageGivesItsOwnFailure) {
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        const Wire::Frame frame = randomFrame(random);
        const Bytes encoded = Wire::encode(frame);

        // The cut keeps 0 to size - 1 bytes. Zero is skipped below because an empty stream decodes
        // without a failure.
        Bytes truncated(encoded.begin(),
                        encoded.begin() + static_cast<std::ptrdiff_t>(random() % encoded.size()));
        if (!truncated.empty()) {
            EXPECT_EQ(decodeInChunks(truncated, random, false).failure, Wire::Failure::truncated());
        }

        Bytes versioned = encoded;
        // Gives 2 to 255, so the version is never the accepted 1.
        versioned[4] = static_cast<std::uint8_t>(2 + random() % 254);
        EXPECT_EQ(decodeInChunks(versioned, random, false).failure,
                  Wire::Failure::unsupportedVersion(versioned[4]));

        Bytes oversized = encoded;
        // The smallest value is 1,048,577, one above 1,048,576 (1 MiB). It is written big-endian
        // as 00 10 00 01. No such payload follows, so the length must be refused from the header
        // alone and not reported as truncated.
        const std::uint32_t length = 1'048'577 + random() % 100'000'000;
        for (int index = 0; index < 4; ++index) {
            oversized[6 + index] = static_cast<std::uint8_t>(length >> (24 - 8 * index));
        }
        EXPECT_EQ(decodeInChunks(oversized, random, false).failure, Wire::Failure::invalidLength());

        Bytes unknown = encoded;
        constexpr auto lastKind = static_cast<std::uint8_t>(Wire::Kind::parsed);
        // Covers lastKind + 1 up to 255 without wrapping. This relies on parsed having the highest
        // kind value, so a kind added above it has to replace it here.
        unknown[5] = static_cast<std::uint8_t>(lastKind + 1 + random() % (255 - lastKind));
        EXPECT_EQ(decodeInChunks(unknown, random, false).failure,
                  Wire::Failure::unknownKind(unknown[5]));

        // At least a full header long, so that the magic is what gets judged and not a missing
        // rest. The fixed first byte stops chance from producing a real magic.
        Bytes garbage = randomBytes(random, Wire::headerSize + random() % 64);
        garbage[0] = 'X';
        EXPECT_EQ(decodeInChunks(garbage, random, false).failure, Wire::Failure::invalidMagic());

        Bytes trailing = encoded;
        Wire::Decoder decoder;
        decoder.feed(trailing, [](Wire::Frame&&) {});
        decoder.finish();
        // The frame before was complete and finish succeeded, so this feed is refused only because
        // it comes after finish.
        EXPECT_THROW(decoder.feed(randomBytes(random, 1 + random() % 8), [](Wire::Frame&&) {}),
                     Wire::Failure);
    }
}

// The baseline of the bootstrap tests. It has to stay valid, because they damage its encoding and
// attribute the failure to that damage.
Bootstrap::Request validRequest() {
    Bootstrap::Request request;
    request.endpointDirectory = "/run/user/1000/ombry/sessions/Zx9-_abcdefghijk";
    request.capability = Bytes(32, 0xC3);
    request.launch = {"/usr/bin/zsh",
                      {"-zsh"},
                      "/home/someone",
                      {{"HOME", "/home/someone"}, {"LC_ALL", "C"}},
                      {120, 40, 1920, 1080}};
    return request;
}

// Decoding never fails with anything but a bootstrap Failure, and what it accepts is valid and
// survives a round trip.
void expectSoundDecode(const Bytes& record, const char* what, int round) {
    try {
        const Bootstrap::Request request = Bootstrap::decode(record);
        EXPECT_NO_THROW(request.validate()) << what << " " << round;
        // Compares requests and not bytes, so a record written differently from encode's own
        // output may still pass.
        EXPECT_EQ(Bootstrap::decode(Bootstrap::encode(request)), request) << what << " " << round;
    } catch (const Bootstrap::Failure&) {
    } catch (const std::exception& other) {
        ADD_FAILURE() << what << " round " << round << ": unexpected exception " << other.what();
    }
}

// Puts four magic bytes and a big-endian length before the body: 300 bytes give 00 00 01 2C. The
// header always matches, so a refusal has to come from the body or its size.
Bytes recordWithBody(const std::string& body) {
    Bytes record = {'O', 'B', 'D', 'H'};
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        record.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

// An empty result means the record was accepted. Exceptions of another type pass through and fail
// the calling test.
std::optional<Bootstrap::Failure::Case> decodeCase(const Bytes& record) {
    try {
        Bootstrap::decode(record);
    } catch (const Bootstrap::Failure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

TEST(SessionDaemonFuzz, BootstrapParserSurvivesMutatedRecords) {
    std::mt19937 random(99);
    const Bytes valid = Bootstrap::encode(validRequest());
    for (int round = 0; round < 3000; ++round) {
        // Starts from the valid record each time, so damage does not pile up from round to round.
        Bytes record = valid;
        for (int count = 1 + static_cast<int>(random() % 4); count > 0; --count) {
            mutate(record, random);
        }
        expectSoundDecode(record, "mutated", round);
        // The same body behind a correct header reaches the JSON reader.
        if (record.size() > Bootstrap::headerSize) {
            expectSoundDecode(recordWithBody(std::string(record.begin() + 8, record.end())),
                              "reheadered", round);
        }
    }
}

TEST(SessionDaemonFuzz, BootstrapDamageGivesItsOwnFailure) {
    using Case = Bootstrap::Failure::Case;
    std::mt19937 random(1234);
    const Bytes valid = Bootstrap::encode(validRequest());
    const std::string body(valid.begin() + 8, valid.end());
    for (int round = 0; round < 300; ++round) {
        // Length 0 is included here: unlike an empty frame stream, an empty record is malformed.
        Bytes truncated(valid.begin(),
                        valid.begin() + static_cast<std::ptrdiff_t>(random() % valid.size()));
        EXPECT_EQ(decodeCase(truncated), Case::malformed) << round;

        std::string versioned = body;
        const std::string versionText = std::to_string(2 + random() % 300);
        // The replaced text is 11 characters long and must occur in the encoded body exactly like
        // this, without spaces.
        versioned.replace(versioned.find("\"version\":1"), 11, "\"version\":" + versionText);
        EXPECT_EQ(decodeCase(recordWithBody(versioned)), Case::malformed) << versionText;

        Bytes oversized = valid;
        // Starts one above 65,536. The record still holds only its short body, so tooLarge shows
        // that the claimed length is judged before the missing bytes are.
        const std::uint32_t length = 65'537 + random() % 1'000'000;
        for (int index = 0; index < 4; ++index) {
            oversized[4 + index] = static_cast<std::uint8_t>(length >> (24 - 8 * index));
        }
        EXPECT_EQ(decodeCase(oversized), Case::tooLarge) << length;

        const Bytes garbage = randomBytes(random, 1 + random() % 2000);
        EXPECT_EQ(decodeCase(recordWithBody(std::string(garbage.begin(), garbage.end()))),
                  Case::malformed)
            << round;
    }
}

TEST(SessionDaemonFuzz, BootstrapParserSurvivesHostileJsonShapes) {
    using Case = Bootstrap::Failure::Case;
    // Half the maximum for each kind of bracket keeps the whole body within the limit at the
    // greatest possible nesting.
    const std::size_t depth = Bootstrap::maximumBodyLength / 2;
    const std::vector<std::pair<const char*, std::string>> bodies = {
        {"deep arrays", std::string(depth, '[') + std::string(depth, ']')},
        {"deep objects in launch",
         R"({"version":1,"launch":)" + std::string(10'000, '[') + std::string(10'000, ']') + "}"},
        {"many members",
         [] {
             std::string text = "{";
             // Each member ends with a comma and the closing "x" member has none, so the text is
             // well-formed JSON of 48,897 bytes. It has to be refused for its content, not its
             // syntax.
             for (int index = 0; index < 5000; ++index) {
                 text += "\"m" + std::to_string(index) + "\":0,";
             }
             return text + "\"x\":1}";
         }()},
        {"huge number", R"({"version":1e999999})"},
        {"lone surrogate", R"({"version":1,"endpointDirectory":"\ud800"})"},
        {"nul escape", R"({"version":1,"endpointDirectory":"/a\u0000b"})"},
        {"unterminated string", R"({"version":1,"endpointDirectory":")"},
    };
    for (const auto& [name, body] : bodies) {
        // A longer body could be refused for its size before the JSON is read, and the case would
        // then test nothing about its shape.
        ASSERT_LE(body.size(), Bootstrap::maximumBodyLength) << name;
        EXPECT_EQ(decodeCase(recordWithBody(body)), Case::malformed) << name;
    }
}

}  // namespace
