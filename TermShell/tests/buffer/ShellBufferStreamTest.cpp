/*
 * Feeds terminal output to a ShellBufferStream and checks two results: the bytes that remain for
 * the engine and the observation drawn from the OSC 7502 reports that were taken out. Small
 * builders write reports and expected snapshots, and feed() plays chunks through a stream the way
 * a caller would. A table of syntax cases is run whole and then joined and cut at many offsets,
 * and random input is compared between one chunk and many. The remaining tests cover the judging
 * of fields, input in the middle of a report, the frame limit and the end of output.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TermShell/buffer/ShellBufferStream.h"

namespace TermShell {

// Readable observations in failure messages.
void PrintTo(const ShellBufferStream::Observation& observation, std::ostream* out) {
    // The value holds either a snapshot or a reason, and std::get in the else branch relies on
    // that. GoogleTest finds this function by argument-dependent lookup, so it has to stay in
    // TermShell, outside the unnamed namespace.
    if (const auto snapshot = observation.snapshot()) {
        *out << "snapshot(" << testing::PrintToString(snapshot->text) << ", "
             << snapshot->continuationUTF8Count << ", " << snapshot->cursorUTF8Offset << ", "
             << snapshot->prompt << ", " << snapshot->revision << ", generation "
             << snapshot->inputGeneration << ")";
    } else {
        *out << "unavailable("
             << static_cast<int>(std::get<ShellBufferStream::Unavailable>(observation.value))
             << ")";
    }
}

namespace {

using Unavailable = ShellBufferStream::Unavailable;
using Observation = ShellBufferStream::Observation;

// Both are well-formed, 32 lowercase hex digits, so a report under otherID is turned down for
// belonging to another stream and not for its syntax.
const std::string id = "0123456789abcdef0123456789abcdef";
const std::string otherID = "fedcba9876543210fedcba9876543210";

// The terminator is BEL unless a test passes another, such as ESC backslash.
std::string report(const std::string& payload, const std::string& terminator = "\a") {
    return "\x1b]7502;" + payload + terminator;
}

// Writes the eight fields of an active report: version, ID, prompt, revision, state A,
// continuation, cursor, text. The text goes in as given, so callers do the percent-encoding, while
// the two offsets count bytes of the decoded text. The text is the last field and may itself hold
// semicolons.
std::string active(int prompt, int revision, int continuation, int cursor, const std::string& text,
                   const std::string& reportingID = id) {
    return report("1;" + reportingID + ";" + std::to_string(prompt) + ";" +
                  std::to_string(revision) + ";A;" + std::to_string(continuation) + ";" +
                  std::to_string(cursor) + ";" + text);
}

// Only a view: the string must outlive its use. A temporary passed inside a filter() call lives
// until that call is over.
std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The bytes the engine would see for these chunks, the end of output included.
std::string feed(ShellBufferStream& stream, const std::vector<std::string>& chunks,
                 bool finish = true) {
    std::string seen;
    for (const auto& chunk : chunks) {
        // No value means the chunk goes on unchanged, so the chunk itself is added. An engaged
        // result replaces it, even when empty.
        const auto filtered = stream.filter(bytes(chunk));
        seen += filtered ? std::string(filtered->begin(), filtered->end()) : chunk;
    }
    if (finish) {
        // Releases a held prefix such as a lone ESC, but also turns the observation inactive.
        // Tests that look at a snapshot afterwards pass finish = false.
        const auto rest = stream.finish();
        seen.append(rest.begin(), rest.end());
    }
    return seen;
}

std::shared_ptr<ShellBufferStream> makeStream() {
    return ShellBufferStream::create(id);
}

// The expected snapshot under the stream's own ID. The generation is the number of noteInput()
// calls before the report, 0 by default.
ShellBufferSnapshot snapshot(std::string text, std::int64_t continuation, std::int64_t cursor,
                             std::uint64_t prompt, std::uint64_t revision,
                             std::uint64_t generation = 0) {
    return {id, std::move(text), continuation, cursor, prompt, revision, generation};
}

// The bad identifiers have 31 characters, upper-case digits and 33 characters.
TEST(ShellBufferStreamTest, OnlyValidIdentifiersMakeAStream) {
    EXPECT_NE(ShellBufferStream::create(id), nullptr);
    EXPECT_EQ(ShellBufferStream::create(id.substr(1)), nullptr);
    EXPECT_EQ(ShellBufferStream::create("0123456789ABCDEF0123456789abcdef"), nullptr);
    EXPECT_FALSE(ShellBufferStream::isValidID(id + "0"));
}

TEST(ShellBufferStreamTest, PlainOutputPassesUntouched) {
    auto stream = makeStream();
    // The check mark is e2 9c 93 in UTF-8, so its middle byte equals the 8-bit string terminator
    // and must still count as text.
    EXPECT_EQ(stream->filter(bytes("hello, world \xc3\xa9 \xe2\x9c\x93\r\n")), std::nullopt);
    EXPECT_EQ(stream->observation(), Observation{Unavailable::notReported});
    EXPECT_EQ(stream->bufferedByteCount(), 0u);
}

TEST(ShellBufferStreamTest, AReportIsTakenOutAndBecomesTheSnapshot) {
    auto stream = makeStream();
    // The decoded text "ls -l;x" has 7 bytes and the cursor stands at 3, hence not at the end. The
    // semicolon belongs to the text because it comes after the seventh separator.
    const auto filtered = stream->filter(bytes("ab" + active(1, 1, 0, 3, "ls%20-l;x") + "cd"));
    ASSERT_TRUE(filtered);
    EXPECT_EQ(std::string(filtered->begin(), filtered->end()), "abcd");
    EXPECT_EQ(stream->observation(), Observation{snapshot("ls -l;x", 0, 3, 1, 1)});
    EXPECT_FALSE(stream->observation().snapshot()->cursorAtEnd());

    // Input makes the snapshot outdated at once. The next report brings a new one, now with
    // generation 1.
    stream->noteInput();
    EXPECT_EQ(stream->observation(), Observation{Unavailable::awaitingInput});
    // The text decodes to 8 bytes, "ls -la", a tab and a newline, so cursor 7 stands just before
    // the newline.
    stream->filter(bytes(report("1;" + id + ";1;2;A;3;7;ls%20-la%09%0A", "\x1b\\")));
    const auto next = stream->observation().snapshot();
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, snapshot("ls -la\t\n", 3, 7, 1, 2, 1));
    EXPECT_FALSE(next->cursorAtEnd());
}

// Each case: the whole output, what the engine must see, and the observation at the end.
struct StreamCase {
    const char* name;
    std::string output;
    std::string seen;
    Observation observation;
};

// Expecting inactive also tells the tests that a case needs finish(). Some literals are split
// because a hex escape takes in every hex digit after it: "\x9d" followed directly by 0 would be
// read as one longer escape.
std::vector<StreamCase> streamCases() {
    const std::string good = active(1, 1, 0, 2, "ls");
    const Observation snap{snapshot("ls", 0, 2, 1, 1)};
    return {
        {"other OSC number", "\x1b]7501;x\a" + good, "\x1b]7501;x\a", snap},
        {"introducer then BEL", "\x1b]7502\ax" + good, "\x1b]7502\ax", snap},
        {"report inside DCS", "\x1bP" + good + "\x1b\\", "\x1bP" + good + "\x1b\\",
         Observation{Unavailable::notReported}},
        {"report inside 8-bit OSC",
         "\x9d"
         "0;" +
             good,
         "\x9d"
         "0;" +
             good,
         Observation{Unavailable::notReported}},
        {"CSI and ESC sequences pass",
         "\x1b[1;31mred\x1b[0m\x1b"
         "7" +
             good +
             "\x1b"
             "8",
         "\x1b[1;31mred\x1b[0m\x1b"
         "7\x1b"
         "8",
         snap},
        {"two ESC bytes", "\x1b\x1b[m", "\x1b\x1b[m", Observation{Unavailable::notReported}},
        {"ESC before a report", "\x1b" + good, "\x1b", snap},
        {"8-bit ST ends a report", "\x1b]7502;1;" + id + ";1;1;A;0;2;ls\x9c", "", snap},
        {"ESC ESC backslash ends a report", "\x1b]7502;1;" + id + ";1;1;A;0;2;ls\x1b\x1b\\", "",
         snap},
        {"0x9C inside a character does not end a report",
         active(1, 1, 0, 3,
                "\xc5\x9c"
                "a"),
         "",
         Observation{snapshot("\xc5\x9c"
                              "a",
                              0, 3, 1, 1)}},
        {"CAN spoils a report until its terminator",
         "\x1b]7502;1;" + id + "\x18;1;1;A;0;0;\a" + "x", "x",
         Observation{Unavailable::invalidReport}},
        {"ESC and another byte spoil a report", "\x1b]7502;1;\x1bx" + id + ";1;1;A;0;0;\a", "",
         Observation{Unavailable::invalidReport}},
        {"lone ESC at the end", "ab\x1b", "ab\x1b", Observation{Unavailable::inactive}},
        {"unfinished report is lost", "ab\x1b]7502;1;", "ab", Observation{Unavailable::inactive}},
        {"held prefix released at the end", "ab\x1b]75", "ab\x1b]75",
         Observation{Unavailable::inactive}},
    };
}

TEST(ShellBufferStreamTest, SyntaxCasesInOneChunk) {
    for (const auto& c : streamCases()) {
        auto stream = makeStream();
        // finish() would replace a snapshot or an error by inactive, so it is called just for the
        // cases that expect inactive.
        const bool ends = c.observation == Observation{Unavailable::inactive};
        EXPECT_EQ(feed(*stream, {c.output}, ends), c.seen) << c.name;
        EXPECT_EQ(stream->observation(), c.observation) << c.name;
    }
}

// A long output of every kind of sequence, cut into two chunks at every offset and into three
// chunks at many: the engine sees the same bytes and the stream ends in the same state.
TEST(ShellBufferStreamTest, SplittingAtEveryOffsetChangesNothing) {
    std::string output;
    std::string seen;
    for (const auto& c : streamCases()) {
        // These cases stop in the middle of a sequence and would swallow the start of the next
        // case.
        if (c.observation == Observation{Unavailable::inactive}) continue;
        output += c.output + "\r\n";
        seen += c.seen + "\r\n";
    }
    // Prompt 9 is newer than the prompt 1 of the cases before it, so this report decides the final
    // state whatever they left. Its text has 5 bytes, two for each accented letter, and cursor 3
    // stands after the t.
    const std::string last = active(9, 1, 0, 3, "\xc3\xa9t\xc3\xa9");
    output += last + "tail\x1b";
    seen += "tail\x1b";
    const Observation expected{snapshot("\xc3\xa9t\xc3\xa9", 0, 3, 9, 1, 0)};

    // Both ends are included, so an empty first chunk and an empty second chunk are tried too.
    // finish() runs here and releases the final ESC, which is why the whole of seen is expected.
    for (std::size_t cut = 0; cut <= output.size(); ++cut) {
        auto stream = makeStream();
        ASSERT_EQ(feed(*stream, {output.substr(0, cut), output.substr(cut)}), seen)
            << "cut at " << cut;
    }
    // The steps of 7 and 13 keep the number of pairs manageable, as every run replays the entire
    // output.
    for (std::size_t a = 0; a <= output.size(); a += 7) {
        for (std::size_t b = a; b <= output.size(); b += 13) {
            auto stream = makeStream();
            // Without finish() the stream still holds the last ESC, so one byte fewer is expected
            // and the snapshot can still be read.
            ASSERT_EQ(feed(*stream,
                           {output.substr(0, a), output.substr(a, b - a), output.substr(b)}, false),
                      seen.substr(0, seen.size() - 1))
                << a << " " << b;
            ASSERT_EQ(stream->observation(), expected);
            ASSERT_EQ(stream->bufferedByteCount(), 1u);  // the final ESC is held
        }
    }
}

TEST(ShellBufferStreamTest, ASplitReportGivesBackTheBytesAroundIt) {
    auto stream = makeStream();
    const std::string whole = active(1, 1, 0, 2, "ls");
    // Starts at 1 and stops before the full size, so both parts hold some of the report. At cut 1
    // the first chunk ends in a bare ESC, which must be held back while "before" is let through.
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        auto fresh = makeStream();
        const auto first = fresh->filter(bytes("before" + whole.substr(0, cut)));
        ASSERT_TRUE(first);
        EXPECT_EQ(std::string(first->begin(), first->end()), "before");
        const auto second = fresh->filter(bytes(whole.substr(cut) + "after"));
        ASSERT_TRUE(second);
        EXPECT_EQ(std::string(second->begin(), second->end()), "after");
        EXPECT_TRUE(fresh->observation().snapshot()) << cut;
    }
}

// Each segment is complete in itself, so it cannot swallow its neighbour. Draws 7 and 8 both give
// a report, about two in nine. The revision rises with each one, and half of them carry the bad
// escape %zz: an invalid report must vanish from the output just like a valid one.
std::string randomSegment(std::mt19937& random, bool& isReport, int& revision) {
    isReport = false;
    switch (random() % 9) {
        case 0:
            return "plain text " + std::to_string(random());
        case 1:
            return "\xc3\xa9\xe2\x9c\x93\xf0\x9f\x98\x80\xc5\x9c";
        case 2:
            return "\x1b[" + std::to_string(random() % 100) + "m";
        case 3:
            return "\x1b]0;title\a";
        case 4:
            return "\x1bPq#0;1\x1b\\";
        case 5:
            return "\x1b]7501;x\x1b\\";
        case 6:
            return "\x1b\x1b"
                   "c\r\n";
        default:
            isReport = true;
            ++revision;
            return random() % 2
                       ? active(1, revision, 0, 1, "x")
                       : report("1;" + id + ";1;" + std::to_string(revision) + ";A;0;0;%zz");
    }
}

// Randomized: well-formed sequences and reports in random chunks lose exactly the reports; any
// random bytes at all come out the same however they are chunked.
TEST(ShellBufferStreamTest, RandomChunkingKeepsEveryOtherByteInOrder) {
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        std::string output;
        std::string seen;
        int revision = 0;
        for (int k = 0; k < 40; ++k) {
            bool isReport = false;
            const std::string segment = randomSegment(random, isReport, revision);
            output += segment;
            if (!isReport) seen += segment;
        }
        std::string noise(2000, '\0');
        for (auto& c : noise) {
            // About three bytes in sixteen are drawn from a short list of sequence characters, so
            // that introducers and terminators turn up far more often than in even noise.
            const unsigned pick = random() % 16;
            c = pick < 3 ? "\x1b]7502;\a\x18\x9c\x9d\x90\\"[random() % 11]
                         : static_cast<char>(random());
        }
        for (const std::string* input : {&output, &noise}) {
            std::vector<std::string> chunks;
            for (std::size_t at = 0; at < input->size();) {
                // A length from 0 to 23: empty chunks are part of the test, and the rest of the
                // input caps the last one.
                const std::size_t length = std::min<std::size_t>(random() % 24, input->size() - at);
                chunks.push_back(input->substr(at, length));
                at += length;
            }
            // The stream fed in one piece serves as the reference for the chunked one.
            auto whole = makeStream();
            auto chunked = makeStream();
            const std::string reference = feed(*whole, {*input});
            ASSERT_EQ(feed(*chunked, chunks), reference);
            ASSERT_EQ(chunked->observation(), whole->observation());
            // For noise no right answer is known beforehand, so it is tested for agreement alone.
            // The well-formed output must also equal its segments without the reports.
            if (input == &output) {
                ASSERT_EQ(reference, seen);
            }
        }
    }
}

// Each malformed or out-of-order report, after an accepted one, and what it leaves.
TEST(ShellBufferStreamTest, ReportsAreJudgedFieldByField) {
    const std::string head = "1;" + id + ";";
    // The state before each case, at prompt 5 and revision 3. Most cases use 5 and 4, which is
    // newer, so that they are judged by their fields and not dropped for their age.
    const Observation accepted{snapshot("ls", 0, 2, 5, 3)};
    const Observation invalid{Unavailable::invalidReport};
    const std::vector<std::pair<std::string, Observation>> cases = {
        {report(head + "5;3;A;0;2;ls"), accepted},  // not newer: dropped
        {report(head + "4;9;A;0;0;"), accepted},    // older prompt: dropped
        {active(5, 4, 0, 2, "ls", otherID), accepted},
        {report("1;" + otherID + ";5;4;A;0;0;%zz"), accepted},
        {report(head + "5;4;A;0;0"), invalid},  // seven fields
        {report("2;" + id + ";5;4;A;0;0;"), invalid},
        {report("1;\xff;5;4;A;0;0;"), invalid},
        {report(head + "0;4;A;0;0;"), invalid},
        {report(head + "5;0;A;0;0;"), invalid},
        {report(head + "5;4;A;x;0;"), invalid},
        {report(head + "5;4;A;0;;"), invalid},
        {report(head + "5;9223372036854775808;A;0;0;"), invalid},
        {report(head + "5;00000000000000000004;A;0;0;"), invalid},  // 20 digits
        {report(head + "5;4;Q;0;0;"), invalid},
        {report(head + "5;4;I;0;0;x"), invalid},
        {report(head + "5;4;U;1;0;"), invalid},
        {active(5, 4, 4, 2, "abcdef"), invalid},  // cursor before continuation
        {active(5, 4, 0, 3, "ab"), invalid},
        {active(5, 4, 0, 1, "\xc3\xa9"), invalid},  // cursor inside a character
        {active(5, 4, 1, 2, "\xc3\xa9"), invalid},
        {active(5, 4, 0, 0, "a%1Bb"), invalid},
        {active(5, 4, 0, 0, "a%c2%85"), invalid},  // U+0085
        {active(5, 4, 0, 0, "%7f"), invalid},
        {active(5, 4, 0, 0, "%ff"), invalid},
        {active(5, 4, 0, 0, "%c0%80"), invalid},        // overlong
        {active(5, 4, 0, 0, "%ed%a0%80"), invalid},     // surrogate
        {active(5, 4, 0, 0, "%f4%90%80%80"), invalid},  // past U+10FFFF
        {active(5, 4, 0, 0, "%e2%9c"), invalid},        // cut short
        {active(5, 4, 0, 0, "%4"), invalid},
        {active(5, 4, 0, 0, "%g0"), invalid},
        {report(head + "5;4;I;0;0;"), Observation{Unavailable::inactive}},
        {report(head + "5;4;U;0;0;"), Observation{Unavailable::unsupported}},
        {active(5, 4, 0, 2, "a;b"), Observation{snapshot("a;b", 0, 2, 5, 4)}},
        {active(6, 1, 1, 2, "\n%09"), Observation{snapshot("\n\t", 1, 2, 6, 1)}},
    };
    for (const auto& [input, expected] : cases) {
        auto stream = makeStream();
        // No finish(), as the end of output would hide the result behind inactive.
        feed(*stream, {active(5, 3, 0, 2, "ls"), input}, false);
        EXPECT_EQ(stream->observation(), expected) << input;
    }
}

TEST(ShellBufferStreamTest, InvalidReportsStillAdvanceNothingAndLaterReportsRecover) {
    auto stream = makeStream();
    // Cursor 9 lies past the two bytes of "ab", which makes the first report invalid.
    feed(*stream, {active(2, 1, 0, 9, "ab"), active(1, 1, 0, 1, "a")}, false);
    // The invalid report did not take the pair: (1, 1) is still newer than nothing.
    EXPECT_EQ(stream->observation(), Observation{snapshot("a", 0, 1, 1, 1)});
}

TEST(ShellBufferStreamTest, InputDuringAReportDropsIt) {
    auto stream = makeStream();
    const std::string whole = active(1, 1, 0, 2, "ls");
    // Twelve bytes are the seven of the introducer and "1;012", so the input arrives while the ID
    // is being read.
    stream->filter(bytes(whole.substr(0, 12)));
    stream->noteInput();
    stream->filter(bytes(whole.substr(12)));
    EXPECT_EQ(stream->observation(), Observation{Unavailable::awaitingInput});
    // Revision 2 was sent entirely after the input, so it is accepted, with generation 1.
    stream->filter(bytes(active(1, 2, 0, 2, "ls")));
    EXPECT_EQ(stream->observation(), Observation{snapshot("ls", 0, 2, 1, 2, 1)});
}

TEST(ShellBufferStreamTest, FramesPastTheLimitAreOversizedAndNotStored) {
    const std::string head = "1;" + id + ";1;1;A;0;0;";
    // The limit counts the payload after "7502;". A payload of exactly the limit is still judged
    // and found invalid, and one more byte makes it oversized, so the two reasons pin down the
    // boundary.
    for (const std::size_t size :
         {ShellBufferStream::maximumFrameBytes, ShellBufferStream::maximumFrameBytes + 1}) {
        auto stream = makeStream();
        const std::string payload = head + std::string(size - head.size(), 'a');
        std::vector<std::string> chunks;
        const std::string whole = report(payload);
        for (std::size_t at = 0; at < whole.size(); at += 4096)
            chunks.push_back(whole.substr(at, 4096));
        // Even a report that is too long must not leak to the engine.
        EXPECT_EQ(feed(*stream, chunks, false), "");
        EXPECT_LE(stream->bufferedByteCount(), ShellBufferStream::maximumFrameBytes);
        EXPECT_EQ(stream->observation(), Observation{size > ShellBufferStream::maximumFrameBytes
                                                         ? Unavailable::oversized
                                                         : Unavailable::invalidReport});
    }
    // Byte by byte, through the slow path, the limit holds as well.
    auto stream = makeStream();
    // The head comes on top of a full limit of text bytes, so the payload is too long by the
    // length of the head.
    const std::string payload = head + std::string(ShellBufferStream::maximumFrameBytes, '\xc3');
    stream->filter(bytes("\x1b]7502;" + payload));
    // The count stops at the limit while the rest is discarded; the verdict follows with the
    // terminator.
    EXPECT_EQ(stream->bufferedByteCount(), ShellBufferStream::maximumFrameBytes);
    stream->filter(bytes("\a"));
    EXPECT_EQ(stream->observation(), Observation{Unavailable::oversized});
}

TEST(ShellBufferStreamTest, AfterTheEndEverythingIsSwallowedAndOnlyExitCounts) {
    auto stream = makeStream();
    stream->filter(bytes("x\x1b"));
    const auto rest = stream->finish();
    EXPECT_EQ(std::string(rest.begin(), rest.end()), "\x1b");
    // An empty value, not nullopt: nullopt would tell the caller to pass "more" on unchanged.
    EXPECT_EQ(stream->filter(bytes("more")),
              std::optional<ShellBufferStream::Bytes>(ShellBufferStream::Bytes{}));
    EXPECT_TRUE(stream->finish().empty());
    // Input after the end must not bring the stream back to awaitingInput.
    stream->noteInput();
    EXPECT_EQ(stream->observation(), Observation{Unavailable::inactive});
    // Here the output has not ended: markInactive() alone must override a valid, empty snapshot.
    auto live = makeStream();
    feed(*live, {active(1, 1, 0, 0, "")}, false);
    live->markInactive();
    EXPECT_EQ(live->observation(), Observation{Unavailable::inactive});
}

}  // namespace
}  // namespace TermShell
