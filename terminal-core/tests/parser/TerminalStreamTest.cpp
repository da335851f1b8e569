/*
 * Runs byte streams through TerminalStream and compares the actions a RecordingHandler notes down,
 * as strings such as "print a" or "csi {31} m". The central rule is that the actions depend on the
 * bytes alone, not on how they are cut into writes or which SIMD variant scans them. Byte-wise
 * feeding therefore serves as the reference for bulk writes on corpus and hostile input, while
 * short cases have their actions spelled out. Neighbouring prints are joined into one event,
 * without which different cuts could not compare equal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "parser/SimdVariant.h"
#include "support/CsiTestSupport.h"
#include "support/ReferenceUtf8.h"
#include "support/StreamCorpus.h"
#include "support/StreamTestSupport.h"

namespace zaririrovi::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ombry::corpus::Random;

const std::string ESC = "\x1b";

// About one write in four is drawn from 1..9000 bytes, enough to cross the stream's 4096-byte
// chunks, and the others from 1..40, which often cut sequences. The last size may reach past the
// input. The same seed gives the same cuts.
std::vector<std::string> feedRandomSplits(std::string_view input, uint64_t seed) {
    Random r(seed);
    std::vector<size_t> sizes;
    for (size_t total = 0; total < input.size();) {
        size_t n = 1 + r.below(r.below(4) == 0 ? 9000 : 40);
        sizes.push_back(n);
        total += n;
    }
    return feed(input, sizes);
}

struct TextCase {
    const char* name;
    std::string input;
    std::vector<std::string> expected;
};

class FrontEndTest : public ::testing::TestWithParam<TextCase> {};

// Whole, one byte per write, and cut at every position into two writes.
TEST_P(FrontEndTest, EverySplitGivesTheSameActions) {
    const TextCase& c = GetParam();
    EXPECT_EQ(feed(c.input), c.expected);
    EXPECT_EQ(feed(c.input, {1}), c.expected);
    for (size_t cut = 1; cut < c.input.size(); ++cut) {
        EXPECT_EQ(feed(c.input, {cut, c.input.size()}), c.expected) << "cut at " << cut;
    }
}

// EF BF BD is U+FFFD. How many appear depends on where a sequence becomes impossible: in E2 82 41
// the first two bytes are a valid start and share one, while in F0 80 the second byte cannot
// follow the first and each gets its own. A raw 85 is a stray byte, but C2 85 decodes to the
// control U+0085 and is reported as c1. Parameters are clamped, so 666666 becomes 65535. The case
// with a NUL gives its length, 11, because a bare literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Stream, FrontEndTest,
    ::testing::Values(
        TextCase{"accented", "h\xc3\xa9llo", {"print h\xc3\xa9llo"}},
        TextCase{"euro", "\xe2\x82\xac", {"print \xe2\x82\xac"}},
        TextCase{"cut sequence then ASCII", "\xe2\x82\x41", {"print \xef\xbf\xbd" "A"}},
        TextCase{"F0 80", "\xf0\x80", {"print \xef\xbf\xbd\xef\xbf\xbd"}},
        TextCase{"C0 AF", "\xc0\xaf", {"print \xef\xbf\xbd\xef\xbf\xbd"}},
        TextCase{"surrogate", "a\xed\xa0\x80" "b", {"print a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "b"}},
        TextCase{"raw C1 byte", "a\x85" "b", {"print a\xef\xbf\xbd" "b"}},
        TextCase{"encoded C1", "a\xc2\x85" "b", {"print a", "c1 85", "print b"}},
        TextCase{"escape splits a sequence", "\xe2\x82" + ESC + "[m", {"print \xef\xbf\xbd", "csi {} m"}},
        TextCase{"escape ends a write", "a" + ESC + "[31mb", {"print a", "csi {31} m", "print b"}},
        TextCase{"controls among text", std::string("a\r\n\tb\x00\x07" "c\xc3\xa9\n", 11),
                 {"print a", "exec 0d", "exec 0a", "exec 09", "print b", "exec 00", "exec 07",
                  "print c\xc3\xa9", "exec 0a"}},
        TextCase{"DEL in ASCII", "a\x7f" "b", {"print ab"}},
        TextCase{"DEL in UTF-8 text", "\xc3\xa9\x7f" "b\x7f", {"print \xc3\xa9" "b"}},
        TextCase{"DEL after a broken sequence", "\xe2\x7f" "b", {"print \xef\xbf\xbd" "b"}},
        TextCase{"only DEL", "\x7f\x7f\x7f", {}},
        TextCase{"OSC then text", ESC + "]0;x\x07" "a", {"osc 0 'x' bel", "print a"}},
        TextCase{"OSC ended by ST", ESC + "]0;x" + ESC + "\\a", {"osc 0 'x' st", "esc \\", "print a"}},
        TextCase{"OSC payload is bytes", ESC + "]2;\xc3\xa9\x07", {"osc 2 '\xc3\xa9' bel"}},
        TextCase{"CSI fast path", ESC + "[1;22;333;4444;55555;666666H",
                 {"csi {1,22,333,4444,55555,65535} H"}},
        TextCase{"APC payload", ESC + "_Gf=100;AAAA" + ESC + "\\x",
                 {"apc start", "apc data Gf=100;AAAA", "apc end", "esc \\", "print x"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "F0 80" becomes F0_80; two
        // names must not become equal this way. The cast is needed because isalnum is undefined
        // for negative char values.
        for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(TerminalStream, WritesAreCutIntoChunksOf4096) {
    RecordingHandler handler;
    TerminalStream<RecordingHandler> stream(handler);
    std::string text(10000, 'x');
    stream.write(bytesOf(text), text.size());
    EXPECT_EQ(handler.asciiRuns, 3u);  // 4096, 4096, 1808
    ASSERT_EQ(handler.events.size(), 1u);
    // The three runs still join into one event: the 6 characters of "print " and the 10000 of
    // text.
    EXPECT_EQ(handler.events[0].size(), 6u + 10000);
}

TEST(TerminalStream, PlainTextUsesTheBulkPaths) {
    RecordingHandler handler;
    TerminalStream<RecordingHandler> stream(handler);
    std::string ascii = "plain ascii text\r\nmore text";
    stream.write(bytesOf(ascii), ascii.size());
    // CR LF parts the text into two runs, and neither may fall back to printing single characters.
    EXPECT_EQ(handler.asciiRuns, 2u);
    EXPECT_EQ(handler.slices + handler.singlePrints, 0u);

    handler.clear();
    std::string utf8 = "caf\xc3\xa9 \xe4\xb8\xad\r\nmore";
    stream.write(bytesOf(utf8), utf8.size());
    // The non-ASCII text makes the whole write go by decoded slices, so the plain "more" after the
    // CR LF is a slice as well and not an ASCII run.
    EXPECT_EQ(handler.slices, 2u);
    EXPECT_EQ(handler.asciiRuns + handler.singlePrints, 0u);
}

TEST(TerminalStream, NullBytesDoNothing) {
    RecordingHandler handler;
    TerminalStream<RecordingHandler> stream(handler);
    // The length is not zero, so the null pointer alone must be enough to make write do nothing.
    stream.write(nullptr, 5);
    EXPECT_THAT(handler.events, IsEmpty());
}

TEST(TerminalStream, SlowPathIgnoresDelInGround) {
    RecordingHandler handler;
    TerminalStream<RecordingHandler> stream(handler);
    // next takes one byte at a time without going through write, so the rule that DEL prints
    // nothing is tested on that path too.
    for (uint8_t b : {uint8_t{'a'}, uint8_t{0x7F}, uint8_t{'b'}}) stream.next(b);
    EXPECT_THAT(handler.events, ElementsAre("print ab"));
}

TEST(TerminalStream, PlainTextDecodesLikeTheReference) {
    Random r(5);
    for (int round = 0; round < 200; ++round) {
        // Text without ESC and without controls: everything printed, each maximal invalid
        // subpart as one U+FFFD.
        std::string text;
        size_t n = r.below(600);
        while (text.size() < n) {
            uint8_t b = static_cast<uint8_t>(r.below(256));
            // ESC is below 0x20, so this drops it together with the other controls; text does not
            // grow then and another byte is drawn.
            if (b < 0x20 || b == 0x7F) continue;
            text += static_cast<char>(b);
            // Adds well-formed characters among the noise. One may also land after a random lead
            // byte and cut that sequence short.
            if (r.below(4) == 0) text += "\xe4\xb8\xad";
        }
        text += 'Z';  // nothing left pending at the end
        RecordingHandler reference;
        for (uint32_t cp : referenceDecode(text)) {
            // Random bytes can spell C2 80 to C2 9F, which decode to C1 controls. The stream
            // reports these apart from text, so the reference must do the same to get equal
            // events.
            if (cp >= 0x80 && cp <= 0x9F) {
                reference.ignoreDecodedC1(cp);
            } else {
                reference.print(cp);
            }
        }
        EXPECT_EQ(feed(text), reference.events);
        EXPECT_EQ(feed(text, {1}), reference.events);
        EXPECT_EQ(feedRandomSplits(text, round), reference.events);
    }
}

// The OSC payload of 5000 bytes is longer than a 4096-byte chunk, so it spans chunks even in a
// single write. The literal is split after \x9b since the digit 1 would be read as part of the
// escape.
std::string mixedCorpus() {
    std::string corpus;
    for (auto kind : ombry::corpus::allKinds) corpus += ombry::corpus::make(kind, 40'000);
    // Sequences the generators do not make.
    corpus += ESC + "]52;c;" + std::string(5000, 'Q') + "\x07" + ESC + "P1$qm" + ESC + "\\" +
              ESC + "_Gi=1;" + std::string(3000, 'A') + "\x9c" + "\x9b" "1m" + ESC + "[?1049h" +
              ESC + "]8;;http://x\x07link" + ESC + "]8;;" + ESC + "\\";
    return corpus;
}

class SimdVariantStreamTest : public ::testing::Test {
protected:
    // TearDown runs even after a failed ASSERT, so a forced variant does not reach the next test.
    void TearDown() override { resetSimdVariant(); }
};

TEST_F(SimdVariantStreamTest, CorpusGivesIdenticalActionsForEverySplitAndVariant) {
    const std::string corpus = mixedCorpus();
    const auto expected = feed(corpus, {1});  // the byte-wise decoder and the slow paths
    // Guards against comparing empty or nearly empty recordings, which could agree whatever the
    // stream did.
    ASSERT_GT(expected.size(), 1000u);
    int variants = 0;
    for (SimdVariant variant : allSimdVariants) {
        if (!forceSimdVariant(variant)) continue;
        ++variants;
        SCOPED_TRACE(std::string(simdVariantName(variant)));
        EXPECT_EQ(feed(corpus), expected);
        EXPECT_EQ(feed(corpus, {65536}), expected);
        EXPECT_EQ(feed(corpus, {7}), expected);
        EXPECT_EQ(feedRandomSplits(corpus, 1), expected);
        EXPECT_EQ(feedRandomSplits(corpus, 2), expected);
    }
    EXPECT_GE(variants, 1);
}

// Hostile input: random bytes of several mixes, biased towards the bytes that change states.
std::string hostileBytes(Random& r, size_t n) {
    const uint8_t interesting[] = {0x1B, '[', ']', 'P', '_', 'X', '^', '\\', ';', ':', '0', '9',
                                   '?', ' ', 'm', 0x07, 0x18, 0x1A, 0x7F, 0x90, 0x9B, 0x9C,
                                   0x9D, 0x9F, 0xC3, 0xE2, 0xF0, 0x80, 0xBF, 0xFF};
    std::string s;
    // With mix 0, about a third of the inputs, every byte is drawn evenly from 0..255. Otherwise
    // about one byte in three is, and the rest come from the table.
    const uint32_t mix = r.below(3);
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = mix == 0 || r.below(3) == 0 ? static_cast<uint8_t>(r.below(256))
                                                : interesting[r.below(sizeof interesting)];
        s += static_cast<char>(b);
    }
    return s;
}

TEST_F(SimdVariantStreamTest, HostileBytesNeverBreakTheParser) {
    Random r(99);
    for (int round = 0; round < 60; ++round) {
        std::string input = hostileBytes(r, 1 + r.below(5000));
        // A stream with an unknown-OSC limit, checked after every write.
        RecordingHandler handler;
        TerminalStream<RecordingHandler> stream(handler);
        // Odd rounds allow 3000 bytes and even ones 100, so both a roomy and a tight limit are
        // met.
        stream.parser().osc.setUnknownPayloadLimit(round % 2 ? 3000 : 100);
        for (size_t i = 0; i < input.size();) {
            size_t n = std::min<size_t>(1 + r.below(300), input.size() - i);
            stream.write(bytesOf(input) + i, n);
            i += n;
            const Parser& p = stream.parser();
            // These bounds must hold between writes as well, with a sequence still half read,
            // since the next write goes on from the kept state.
            ASSERT_LE(p.sequence.parameters.count, Parser::maxParams);
            ASSERT_LE(p.sequence.intermediateCount, Parser::maxIntermediates);
            ASSERT_LE(static_cast<int>(p.state), 13);
            ASSERT_LE(p.osc.payload().size(), p.osc.maximumPayload());
        }
        const auto expected = feed(input, {1});
        for (SimdVariant variant : allSimdVariants) {
            if (!forceSimdVariant(variant)) continue;
            ASSERT_EQ(feed(input), expected) << simdVariantName(variant) << " round " << round;
            ASSERT_EQ(feedRandomSplits(input, round), expected) << simdVariantName(variant);
        }
        // Goes back to the default, so that the next round's limit checks and byte-wise reference
        // do not run under the last forced variant.
        resetSimdVariant();
    }
}

// Keeps the sequences the stream dispatches, as the CSI decoder will get them.
struct CsiCapture : RecordingHandler {
    std::vector<CsiSequence> sequences;
    // The stream is instantiated with CsiCapture itself, so its calls land here and not in the
    // recorder. Each sequence is copied for the comparison after the writes.
    void csiDispatch(const CsiSequence& csi) { sequences.push_back(csi); }
};

TEST(TerminalStream, HandsOverTheSequenceTheDecoderTakes) {
    std::string twentyFour = "1";
    // Builds "1;2;...;24". From it come bodies with a 25th parameter, one written out as ;25 and
    // one left empty by a trailing separator.
    for (int i = 2; i <= 24; ++i) twentyFour += ";" + std::to_string(i);
    const std::string twentyFive = twentyFour + ";25";
    for (const std::string& body : {std::string("?25h"), std::string("38:2::1:2:3m"),
                                   std::string("3 q"), std::string(";5H"), std::string("99999A"),
                                   twentyFour + "H", twentyFive + "H", twentyFour + ";H"}) {
        // body.size() + 2 counts the ESC and the bracket, so the second size sends the sequence in
        // one write.
        for (size_t writeSize : {size_t{1}, body.size() + 2}) {  // parser steps and fast paths
            CsiCapture handler;
            TerminalStream<CsiCapture> stream(handler);
            const std::string input = ESC + "[" + body;
            for (size_t i = 0; i < input.size(); i += writeSize) {
                stream.write(bytesOf(input) + i, std::min(writeSize, input.size() - i));
            }
            // collectCsi decides what is right: either a sequence to match in full, or none, in
            // which case the stream must dispatch nothing for this body.
            const std::optional<CsiSequence> expected = collectCsi(body);
            if (expected) {
                ASSERT_EQ(handler.sequences.size(), 1u) << body;
                EXPECT_EQ(handler.sequences[0], *expected) << body;
            } else {
                EXPECT_TRUE(handler.sequences.empty()) << body;
            }
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
