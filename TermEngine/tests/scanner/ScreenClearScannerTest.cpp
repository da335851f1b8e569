/*
 * Checks a scanner that finds full-screen clears in terminal output, ESC [ 2 J and ESC c, and
 * reports for each the offset just past its final byte. A table covers single sequences, and
 * further tests cover state kept between buffers and clears hidden among lookalikes. Random
 * streams cut at random points are compared with a plain byte-by-byte model of the same rules.
 * Offsets count from the start of the buffer passed in, so a test that splits a stream adds the
 * buffer's start to them.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TermEngine/scanner/ScreenClearScanner.h"

using TermEngine::ScreenClearScanner;

namespace {

// Only the pointer type changes; the scanner is passed by reference, so its state lasts from one
// call to the next.
std::vector<std::size_t> scan(ScreenClearScanner& scanner, const std::string& bytes) {
    return scanner.scan(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

struct ScanCase {
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    std::string bytes;
    std::vector<std::size_t> offsets;
};

class ScreenClearScannerCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScreenClearScannerCases, FindsExactlyTheFullScreenClears) {
    ScreenClearScanner scanner;
    EXPECT_EQ(scan(scanner, GetParam().bytes), GetParam().offsets);
}

// In "two_clears" the "a" and the four-byte erase end at offset 5, then "b", ESC and "c" end at 8,
// and the last "c" is plain text. A newline inside a sequence is passed over, while 0x18 cancels
// it. Some literals are split because a hex escape would take a following "c" or digit as part of
// itself.
const ScanCase kCases[] = {
    {"erase_display", "\x1b[2J", {4}},
    {"after_home", "\x1b[H\x1b[2J", {7}},
    {"private_marker", "\x1b[?2J", {5}},
    {"leading_zero", "\x1b[02J", {5}},
    {"erase_below", "\x1b[J", {}},
    {"erase_below_zero", "\x1b[0J", {}},
    {"erase_above", "\x1b[1J", {}},
    {"erase_scrollback", "\x1b[3J", {}},
    {"with_second_parameter", "\x1b[2;1J", {}},
    {"full_reset",
     "ab\x1b"
     "c",
     {4}},
    {"charset", "\x1b(B", {}},
    {"save_cursor",
     "\x1b"
     "7",
     {}},
    {"cancelled", "\x1b[2\x18J", {}},
    {"control_inside", "\x1b[2\nJ", {5}},
    {"saturated_parameter", "\x1b[99999J", {}},
    {"restarted_by_escape", "\x1b[\x1b[2J", {6}},
    {"two_clears",
     "a\x1b[2Jb\x1b"
     "cc",
     {5, 8}},
    {"eight_bit_csi_ignored",
     "\x9b"
     "2J",
     {}},
    {"no_escape", "plain text\r\n", {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, ScreenClearScannerCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenClearScanner, StateCarriesAcrossBuffers) {
    ScreenClearScanner scanner;
    EXPECT_TRUE(scan(scanner, "text\x1b[").empty());
    EXPECT_EQ(scanner.state, ScreenClearScanner::State::csi);
    // The ESC [ came in the previous buffer, yet the offset is 2, counted from the start of this
    // one.
    EXPECT_EQ(scan(scanner, "2J"), std::vector<std::size_t>{2});
    EXPECT_TRUE(scan(scanner, "\x1b").empty());
    EXPECT_EQ(scan(scanner, "c"), std::vector<std::size_t>{1});
}

TEST(ScreenClearScanner, EmptyOrAbsentBufferLeavesTheState) {
    ScreenClearScanner scanner;
    // Leaves a sequence open with its parameter read, so a reset by either call below would show
    // in the comparison. The null pointer comes with a length of 10 and must still not be read.
    scan(scanner, "\x1b[2");
    const ScreenClearScanner before = scanner;
    EXPECT_TRUE(scanner.scan(nullptr, 10).empty());
    EXPECT_TRUE(scan(scanner, "").empty());
    EXPECT_EQ(scanner, before);
}

// The scanner's rules followed literally, one byte at a time: the reference for the fast scan.
struct ReferenceScanner {
    enum class State { ground, escape, csi } state = State::ground;
    std::int64_t param = 0;
    bool plain = true;

    // The order of the branches matters: ESC is tested before the other bytes, so it restarts a
    // sequence from any state. A clear is recorded as `position + 1`, one past its final byte.
    void step(std::uint8_t c, std::size_t position, std::vector<std::size_t>& found) {
        if (state == State::ground) {
            if (c == 0x1B) state = State::escape;
        } else if (c == 0x1B) {
            state = State::escape;
        } else if (state == State::escape) {
            state = c == '[' ? State::csi : State::ground;
            param = 0;
            plain = true;
            if (c == 'c') found.push_back(position + 1);
        } else if (c >= '0' && c <= '9') {
            // The cap stops a long run of digits from overflowing and can never produce a 2.
            // Leading zeros do no harm: "02" gives 0, then 2.
            param = std::min<std::int64_t>(param * 10 + (c - '0'), 10000);
        } else if (c == '?') {
        } else if (c >= 0x40 && c <= 0x7E) {
            state = State::ground;
            // A "?" leaves `plain` set, so ESC [ ? 2 J and ESC [ 2 ? J both count.
            if (c == 'J' && plain && param == 2) found.push_back(position + 1);
        } else if (c == 0x18 || c == 0x1A) {
            state = State::ground;
        } else if (c >= 0x20) {
            // Reached by ";" and other bytes from 0x20 up that are neither digits, "?" nor final
            // bytes, among them 0x7F and those above it. Lower control bytes change nothing, so
            // ESC [ 2 newline J is still a clear.
            plain = false;
        }
    }
};

TEST(ScreenClearScanner, AgreesWithTheByteByByteRulesOnRandomStreamsAndSplits) {
    // Pieces that matter to the rules (introducers made common), and some that do not.
    const std::string pieces[] = {"\x1b[", "\x1b[", "\x1b[2", "\x1b", "2", "0",    "1",
                                  "?",     "J",     "J",      "c",    ";", "\x18", "\x1a",
                                  "\n",    "a",     "3",      "\x9b", "m", " ",    "\x7f"};
    // The fixed seed repeats the same streams in each run, so a reported round can be reproduced.
    std::mt19937_64 random(7);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const std::size_t count = 1 + random() % 80;
        for (std::size_t i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
        const std::vector<std::uint8_t> stream(text.begin(), text.end());
        ReferenceScanner reference;
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < stream.size(); ++i) reference.step(stream[i], i, expected);

        ScreenClearScanner scanner;
        std::vector<std::size_t> found;
        // Buffers of 1 to 40 bytes cut sequences at arbitrary places, while the reference sees the
        // stream whole. Equal results mean that no cut loses, repeats or shifts a clear.
        for (std::size_t start = 0; start < stream.size();) {
            const std::size_t length =
                std::min<std::size_t>(stream.size() - start, 1 + random() % 40);
            for (const std::size_t offset : scanner.scan(stream.data() + start, length)) {
                ASSERT_GE(offset, 1u);
                ASSERT_LE(offset, length);
                // An offset of 2 in a buffer starting at byte 30 is offset 32 of the stream.
                found.push_back(start + offset);
            }
            start += length;
        }
        ASSERT_EQ(found, expected) << "round " << round;
    }
}

// Every form of a clear at every offset of text dense with J and c (after digits, markers and
// controls that are no part of a clear), one buffer: the block-wise search finds it wherever its
// final byte falls, and nothing else.
TEST(ScreenClearScanner, FindsEachClearAtEveryOffsetAmongDecoys) {
    // No J or c here completes a clear: some lack an ESC, and others follow a parameter of 3, a
    // second parameter, ESC ( or a 0x7F inside the sequence.
    const std::string decoys = "aJ2J?J\tJ[2J\x1b[3J1c\x1b(c\x1b[2;0J\x80J\x1b[2\x7fJxc";
    const std::string clears[] = {"\x1b[2J", "\x1b[?2J", "\x1b[2?J", "\x1b[02J", "\x1b[2\nJ",
                                  "\x1b[2\x07J", "\x1b" "c"};
    for (const std::string& clear : clears) {
        // The decoy text is 35 bytes long, so lengths 0 to 40 cut it at each of its positions and
        // run on into a second copy.
        for (std::size_t at = 0; at <= 40; ++at) {
            std::string text;
            while (text.size() < at) text += decoys;
            text.resize(at);
            // A cut decoy may leave a sequence open that would take the clear's ESC in.
            text += "\x18";
            // The cancel byte counts too: with `at` 3 and a four-byte clear the end is 3 + 1 + 4 =
            // 8.
            const std::size_t end = text.size() + clear.size();
            text += clear + decoys + decoys;
            ScreenClearScanner scanner;
            EXPECT_EQ(scan(scanner, text), std::vector<std::size_t>{end})
                << "clear " << testing::PrintToString(clear) << " after " << at << " bytes";
        }
    }
}

TEST(ScreenClearScanner, TextWithoutEscapeStaysInGround) {
    ScreenClearScanner scanner;
    EXPECT_TRUE(scan(scanner, std::string(4096, 'x')).empty());
    // Equality with a new scanner shows that long plain text leaves nothing behind in the state.
    EXPECT_EQ(scanner, ScreenClearScanner{});
}

}  // namespace
