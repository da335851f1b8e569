// The wire layer: packets, attribute records, the reader's limits, framing and the decoders.
#include <gtest/gtest.h>

#include <random>

#include "OmbryLibrary/sftp/SFTPDecoders.h"
#include "OmbryLibrary/sftp/SFTPFailure.h"
#include "OmbryLibrary/sftp/SFTPFraming.h"
#include "OmbryLibrary/sftp/SFTPReader.h"
#include "OmbryLibrary/sftp/SFTPWriter.h"
#include "OmbryLibrary/tests/sftp/SFTPTestSupport.h"

namespace OmbryLibrary {
namespace {

using namespace SFTP;
using Testing::failureOf;

// Checks the byte level of SFTP in memory, with no process or pipe. The append functions and
// packet build bytes, frames cuts a stream into packet bodies, Reader takes fields from a body,
// and the decoders turn a reply into a value or throw a Failure. The helpers build bodies with the
// layer's own writers, and the tests then shorten, extend or damage such bodies and compare the
// exact failure. Literal byte lists pin the format itself, which a round trip through writer and
// reader alone would not do.
Bytes uint32Bytes(std::uint32_t value) {
    Bytes bytes;
    appendUInt32(value, bytes);
    return bytes;
}

// Adds no length or separator, so a part that needs a length prefix must bring it, as those from
// stringBytes do.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes stringBytes(std::string_view text) {
    Bytes bytes;
    appendString(text, bytes);
    return bytes;
}

// The id is fixed at 9, since the decoders called here get the reply alone and have no request id
// to compare it with.
SFTPReply reply(PacketType type, Bytes body) {
    return {static_cast<std::uint8_t>(type), 9, std::move(body)};
}

// The failure a call throws; fails the test when it throws none.

TEST(SFTPWireTest, RequestPacketsMatchTheirBytes) {
    // The length leaves out its own four bytes: 5 is one type byte and a four-byte version. INIT
    // carries no request id.
    EXPECT_EQ(initPacket(), (Bytes{0, 0, 0, 5, 1, 0, 0, 0, 3}));
    // Length 0x0A is 10: one byte of type, four of id, four of string length and one for the
    // slash.
    EXPECT_EQ(packet(PacketType::stat, 7, [](Bytes& to) { appendString("/", to); }),
              (Bytes{0, 0, 0, 0x0A, 0x11, 0, 0, 0, 7, 0, 0, 0, 1, 0x2F}));
}

TEST(SFTPWireTest, FlagsAndCodesHaveTheProtocolValues) {
    EXPECT_EQ((OpenFlags{}.rawValue), 0u);
    // The flags are single bits that add up: write 2, create 8 and exclusive 0x20 give 0x2A, while
    // truncate 0x10 in place of exclusive gives 0x1A.
    EXPECT_EQ((OpenFlags{OpenFlag::write, OpenFlag::create, OpenFlag::exclusive}.rawValue), 0x2Au);
    EXPECT_EQ((OpenFlags{OpenFlag::write, OpenFlag::create, OpenFlag::truncate}.rawValue), 0x1Au);
    EXPECT_EQ((OpenFlags{OpenFlag::read, OpenFlag::append}.rawValue), 0x05u);
    EXPECT_EQ(packetType(101), PacketType::status);
    EXPECT_EQ(packetType(201), PacketType::extendedReply);
    // Mostly the neighbours of the known ranges, where a wrong bound would show. The plus sign
    // prints the value as a number instead of a character.
    for (const std::uint8_t unknown : {0, 21, 100, 106, 199, 202, 255})
        EXPECT_FALSE(packetType(unknown)) << +unknown;
    EXPECT_EQ(statusCode(8), StatusCode::unsupported);
    EXPECT_FALSE(statusCode(9));
}

TEST(SFTPWireTest, AttributesWriteOnlyWholePairs) {
    struct Case {
        Attributes attributes;
        Bytes expected;
    };
    // Uid and gid share one flag bit, and so do the two times, so a lone half cannot be expressed
    // and is left out with the flags at 0. With everything set the flags are 1 + 2 + 4 + 8 = 0xF,
    // and the fields follow in that order.
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{.uid = 5}, {0, 0, 0, 0}},
        {{.accessTime = 1}, {0, 0, 0, 0}},
        {{.permissions = 0600}, joined({uint32Bytes(4), uint32Bytes(0600)})},
        {{.size = 0x0102030405060708ULL,
          .uid = 1,
          .gid = 2,
          .permissions = 3,
          .accessTime = 4,
          .modificationTime = 5},
         joined({uint32Bytes(0xF),
                 {1, 2, 3, 4, 5, 6, 7, 8},
                 uint32Bytes(1),
                 uint32Bytes(2),
                 uint32Bytes(3),
                 uint32Bytes(4),
                 uint32Bytes(5)})},
    };
    for (const auto& testCase : cases) {
        Bytes written;
        appendAttributes(testCase.attributes, written);
        EXPECT_EQ(written, testCase.expected);
    }
    const Attributes full{.size = 9,
                          .uid = 1,
                          .gid = 2,
                          .permissions = 0100644,
                          .accessTime = 3,
                          .modificationTime = 4};
    Bytes written;
    appendAttributes(full, written);
    EXPECT_EQ(Reader(written).readAttributes(), full);
}

TEST(SFTPWireTest, AttributeTypesNeedPermissions) {
    const Attributes none;
    EXPECT_FALSE(none.isDirectory() || none.isSymbolicLink() || none.isRegularFile());
    // The file type sits in the high bits of the permissions: 0120777 is type 0120000, a symbolic
    // link, with mode 0777. Without permissions no type is known, and all three questions answer
    // false.
    const Attributes link{.permissions = 0120777};
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_FALSE(link.isDirectory() || link.isRegularFile());
    EXPECT_TRUE((Attributes{.permissions = 040755}.isDirectory()));
    EXPECT_TRUE((Attributes{.permissions = 0100600}.isRegularFile()));
    EXPECT_FALSE(none.modificationDate());
    EXPECT_EQ((Attributes{.modificationTime = 60}.modificationDate()->time_since_epoch()),
              std::chrono::seconds(60));
}

TEST(SFTPWireTest, ExtendedAttributeCountIsBounded) {
    const auto withPairs = [](std::uint32_t count) {
        Bytes body = joined({uint32Bytes(attributeExtendedFlag), uint32Bytes(count)});
        for (std::uint32_t pair = 0; pair < count; ++pair) {
            appendString("t", body);
            appendString("d", body);
        }
        return body;
    };
    const Bytes atBound = withPairs(1023);
    // The pairs are read past but not kept, so the result equals empty attributes.
    EXPECT_EQ(Reader(atBound).readAttributes(), Attributes{});
    // All 1024 pairs are really present, so the failure comes from the count and not from a body
    // that ends early.
    const Bytes pastBound = withPairs(1024);
    EXPECT_EQ(failureOf([&] { Reader(pastBound).readAttributes(); }),
              Failure::malformed("extended attributes"));
}

TEST(SFTPWireTest, ReaderRefusesEveryTruncation) {
    struct Case {
        Bytes body;
        std::function<void(Reader&)> read;
        std::string detail;
    };
    // The details show which field ran out. In the last case flag 8 announces two times, the first
    // reads as 1 and the second is missing, hence "truncated uint32". A string length is checked
    // against the bytes left, so 3 fails with two bytes behind it.
    const Case cases[] = {
        {{0, 0, 1}, [](Reader& r) { r.readUInt32(); }, "truncated uint32"},
        {{0, 0, 0, 0, 0, 0, 1}, [](Reader& r) { r.readUInt64(); }, "truncated uint64"},
        {{0, 0, 0, 3, 'a', 'b'}, [](Reader& r) { r.readBytes(); }, "string length 3"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, [](Reader& r) { r.readString(); }, "string length 4294967295"},
        {{0, 0, 0, 1, 0, 0}, [](Reader& r) { r.readAttributes(); }, "truncated uint64"},
        {{0, 0, 0, 8, 0, 0, 0, 1}, [](Reader& r) { r.readAttributes(); }, "truncated uint32"},
    };
    for (const auto& testCase : cases) {
        Reader reader(testCase.body);
        EXPECT_EQ(failureOf([&] { testCase.read(reader); }), Failure::malformed(testCase.detail))
            << testCase.detail;
    }
}

TEST(SFTPWireTest, InvalidUTF8DecodesWithReplacement) {
    const Bytes body = {0, 0, 0, 3, 'a', 0xFF, 'b'};
    // 0xFF cannot occur in UTF-8 and becomes U+FFFD, the bytes EF BF BD. The literal is split
    // because "\xBDb" would be read as a single hex escape.
    EXPECT_EQ(Reader(body).readString(),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(SFTPWireTest, FramingLengthBounds) {
    Bytes buffer;
    EXPECT_EQ(failureOf([&] {
                  frames(Bytes{0, 0, 0, 0}, buffer);
              }),
              Failure::malformed("packet length 0"));
    buffer.clear();
    // The largest length is accepted, but its packet has not arrived, so nothing is returned and
    // the four length bytes wait in the buffer. The buffer is cleared between cases so that such a
    // remainder does not lead the next input.
    EXPECT_TRUE(frames(uint32Bytes(maximumPacketLength), buffer).empty());
    EXPECT_EQ(buffer.size(), 4u);
    buffer.clear();
    // The limit is 1049600, which is 1024 bytes above 1 MiB, so one more is the smallest length
    // refused.
    EXPECT_EQ(failureOf([&] { frames(uint32Bytes(maximumPacketLength + 1), buffer); }),
              Failure::malformed("packet length 1049601"));
    buffer.clear();
    EXPECT_EQ(failureOf([&] { frames(uint32Bytes(0xFFFFFFFF), buffer); }),
              Failure::malformed("packet length 4294967295"));
}

TEST(SFTPWireTest, FramingAtEverySplit) {
    const Bytes first = packet(PacketType::status, 1, [](Bytes& to) { appendUInt32(0, to); });
    const Bytes second =
        packet(PacketType::data, 2, [](Bytes& to) { appendString("payload", to); });
    const Bytes stream = joined({first, second});
    // frames returns a packet without its four length bytes, so they are cut from the expected
    // bytes too.
    const Bytes expectedFirst(first.begin() + 4, first.end());
    const Bytes expectedSecond(second.begin() + 4, second.end());
    // Two cut points make three pieces, which may be empty when the points coincide or lie at an
    // end. This covers cuts inside a length, inside a body, and between the two packets.
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        for (std::size_t secondSplit = split; secondSplit <= stream.size(); ++secondSplit) {
            Bytes buffer;
            std::vector<Bytes> found;
            for (auto [from, to] : {std::pair{std::size_t{0}, split}, std::pair{split, secondSplit},
                                    std::pair{secondSplit, stream.size()}}) {
                for (auto& cut : frames({stream.data() + from, to - from}, buffer))
                    found.push_back(cut);
            }
            ASSERT_EQ(found.size(), 2u) << split << " " << secondSplit;
            EXPECT_EQ(found[0], expectedFirst);
            EXPECT_EQ(found[1], expectedSecond);
            // A byte left behind would be taken as the start of the next packet's length.
            EXPECT_TRUE(buffer.empty());
        }
    }
}

TEST(SFTPWireTest, StatusDecodingAndDescriptions) {
    // Code 0 is success, and the message that normally follows may be missing.
    EXPECT_NO_THROW(checkStatus(reply(PacketType::status, uint32Bytes(0))));
    const Failure noFile = failureOf([&] {
        checkStatus(reply(PacketType::status, joined({uint32Bytes(2), stringBytes("x")})));
    });
    EXPECT_EQ(noFile, Failure::status(2, "x"));
    EXPECT_STREQ(noFile.what(), "x (noSuchFile)");
    EXPECT_TRUE(noFile.isNoSuchFile());
    EXPECT_STREQ(
        failureOf([&] {
            // Code 42 has no name and the message is empty, so the description falls back to the
            // number.
            checkStatus(reply(PacketType::status, joined({uint32Bytes(42), stringBytes("")})));
        }).what(),
        "status 42");
    // An unreadable message counts as empty.
    EXPECT_EQ(failureOf([&] {
                  checkStatus(reply(PacketType::status, joined({uint32Bytes(1), {0, 0, 9}})));
              }),
              Failure::status(1, ""));
    EXPECT_TRUE(Failure::status(1, "whatever").isEndOfFile());
    EXPECT_EQ(failureOf([&] {
                  // Unlike the message, the code is required: two bytes cannot hold it, and the
                  // reply is malformed.
                  checkStatus(reply(PacketType::status, {0, 0}));
              }),
              Failure::malformed("truncated uint32"));
    EXPECT_STREQ(Failure::malformed("name count").what(), "Malformed SFTP reply: name count");
    EXPECT_STREQ(Failure::closed().what(), "The SFTP connection closed.");
    EXPECT_STREQ(Failure::timedOut().what(), "The SFTP connection stopped responding.");
}

TEST(SFTPWireTest, TypedDecodersRefuseOtherTypes) {
    // A success status still brings no handle, so it fails as an unexpected type. An error status
    // keeps its code and message, as the attributes case below shows.
    const Failure okInstead = failureOf([&] { handle(reply(PacketType::status, uint32Bytes(0))); });
    EXPECT_EQ(okInstead, Failure::unexpected(101));
    EXPECT_STREQ(okInstead.what(), "Unexpected SFTP reply type 101.");
    EXPECT_EQ(failureOf([&] { handle(reply(PacketType::extendedReply, {})); }),
              Failure::unexpected(201));
    EXPECT_EQ(failureOf([&] { data(reply(PacketType::handle, stringBytes("h"))); }),
              Failure::unexpected(102));
    EXPECT_EQ(
        failureOf([&] {
            attributes(reply(PacketType::status, joined({uint32Bytes(3), stringBytes("no")})));
        }),
        Failure::status(3, "no"));
    // The two bytes after the string are ignored, not refused.
    EXPECT_EQ(data(reply(PacketType::data, joined({stringBytes("abc"), {1, 2}}))),
              (Bytes{'a', 'b', 'c'}));
}

TEST(SFTPWireTest, NameCountIsBounded) {
    // The body holds nothing but the count, so the detail tells whether the bound or the reading
    // stopped it.
    const Failure past = failureOf([&] { names(reply(PacketType::name, uint32Bytes(1'000'000))); });
    EXPECT_EQ(past, Failure::malformed("name count"));
    // At the bound the entries are read one by one, and the first missing one fails.
    EXPECT_EQ(failureOf([&] { names(reply(PacketType::name, uint32Bytes(999'999))); }),
              Failure::malformed("truncated uint32"));
    Bytes body = uint32Bytes(2);
    for (const char* name : {"a", "b\xFF"}) {
        appendString(name, body);
        appendString("long", body);
        appendAttributes({.size = 1}, body);
    }
    const auto entries = names(reply(PacketType::name, body));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (Entry{"a", "long", {.size = 1}}));
    EXPECT_EQ(entries[1].name, "b\xEF\xBF\xBD");
}

TEST(SFTPWireTest, SafeEntryNames) {
    // These names could reach outside the target folder or be cut short at a zero byte. The
    // explicit lengths keep that zero in the string, where a plain literal would end at it.
    for (const std::string& name : std::vector<std::string>{
             "", ".", "..", "a/b", "a\\b", std::string("a\0b", 3), std::string("a\0", 2)})
        EXPECT_FALSE(isSafeEntryName(name)) << name;
    // Dots are refused only when they are the whole name, and odd bytes or a newline do not
    // matter.
    for (const std::string name : {"..a", ".hidden", "it's", "new\nline", "a\xFF"})
        EXPECT_TRUE(isSafeEntryName(name));
}

// Random and mutated frames through the framing and every decoder: any outcome but a failure
// of the SFTP layer, a crash or a read out of bounds is a fault (run under the sanitizers).
TEST(SFTPWireTest, FuzzLoopOverFramesAndDecoders) {
    // The fixed seed repeats the same inputs on each run, so a fault found once can be reproduced.
    std::mt19937 random(104);
    // Starts from a valid list of three names, so that a body with a few changed bytes can still
    // get deep into the decoders.
    Bytes seed = uint32Bytes(3);
    for (const char* name : {"one", "two", "three"}) {
        appendString(name, seed);
        appendString("-rw-r--r-- 1 u g 0 Jan 1 00:00 x", seed);
        appendAttributes({.size = 1,
                          .uid = 2,
                          .gid = 3,
                          .permissions = 4,
                          .accessTime = 5,
                          .modificationTime = 6},
                         seed);
    }
    for (int round = 0; round < 4'000; ++round) {
        Bytes body = seed;
        // Odd rounds keep 0 to 63 bytes, which always shortens the seed; even rounds keep its full
        // length.
        if (round % 2) body.resize(random() % 64);
        // Up to four bytes are overwritten. A body cut to nothing is skipped, because the
        // remainder by its size would divide by zero.
        for (int flip = 0; flip < 4; ++flip)
            if (!body.empty()) body[random() % body.size()] = static_cast<std::uint8_t>(random());
        // Each body goes to every decoder under each type, right or wrong, which makes 6 times 5
        // or 30 calls a round.
        for (const std::uint8_t type : {101, 102, 103, 104, 105, 201}) {
            const SFTPReply candidate{type, 1, body};
            for (const auto& decode : std::initializer_list<std::function<void()>>{
                     [&] { checkStatus(candidate); }, [&] { handle(candidate); },
                     [&] { data(candidate); }, [&] { attributes(candidate); },
                     [&] { names(candidate); }}) {
                try {
                    decode();
                } catch (const Failure&) {
                }
            }
        }
        Bytes buffer;
        try {
            // The second call goes on from what the first left in the buffer, so a packet left
            // incomplete can be finished by the next bytes. If the first call throws, the second
            // does not run.
            frames(body, buffer);
            frames(body, buffer);
        } catch (const Failure&) {
        }
    }
}

}  // namespace
}  // namespace OmbryLibrary
