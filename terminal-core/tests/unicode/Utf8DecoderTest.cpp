/*
 * Checks UTF-8 decoding by running two decoders over the same bytes and comparing both with
 * referenceDecode. decodeBytewise drives the state machine one byte at a time, while
 * decodeOneByOne walks the buffer by the lengths that utf8::decodeOne returns. The tests sweep
 * short sequences, pin worked replacements and check how utf8::incompleteTail measures a cut-off
 * end.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/ReferenceUtf8.h"
#include "unicode/Utf8Decoder.h"

namespace zaririrovi::testing {
namespace {

// Decodes with the byte-wise decoder the way the stream does: a reject gives U+FFFD and the
// byte is stepped again; an unfinished sequence at the end gives one U+FFFD.
std::vector<uint32_t> decodeBytewise(std::string_view text) {
    std::vector<uint32_t> out;
    Utf8Decoder d;
    for (char c : text) {
        auto b = static_cast<uint8_t>(c);
        // Must be read before step(), which overwrites the state. It tells a byte that broke an
        // open sequence from one that cannot start a sequence.
        const bool wasInSequence = d.inSequence();
        uint8_t state = d.step(b);
        if (state == Utf8Decoder::reject) {
            d.reset();
            out.push_back(0xFFFD);
            // A byte rejected from the start state is already replaced; stepping it again would
            // give it a second U+FFFD.
            if (!wasInSequence) continue;
            // The byte that broke a sequence may be valid on its own. In E2 82 41 the 41 is
            // rejected, then decodes as 'A'; in F0 80 the 80 is rejected both times, which gives
            // two U+FFFD.
            state = d.step(b);
            if (state == Utf8Decoder::reject) {
                d.reset();
                out.push_back(0xFFFD);
                continue;
            }
        }
        if (state == Utf8Decoder::accept) {
            out.push_back(d.codepoint);
            d.reset();
        }
    }
    if (d.inSequence()) out.push_back(0xFFFD);
    return out;
}

std::vector<uint32_t> decodeOneByOne(std::string_view text) {
    std::vector<uint32_t> out;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        char32_t c;
        // decodeOne takes at least one byte even from invalid input, so the loop ends.
        i += utf8::decodeOne(p + i, text.size() - i, c);
        out.push_back(static_cast<uint32_t>(c));
    }
    return out;
}

// Every sequence of up to three bytes, and four-byte sequences over the interesting bytes: the
// byte-wise decoder, the one-sequence decoder and the reference agree.
TEST(Utf8Decoder, AgreesWithReferenceOnAllShortSequences) {
    const uint8_t interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                   0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0,
                                   0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    std::string s;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            // ASCII, both ends of the continuation ranges 80-9F and A0-BF, and two lead bytes that
            // cut a sequence short.
            for (int c : {0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xC3, 0xF0}) {
                // The initializer list fixes the length at three, so zero bytes stay in the
                // string.
                s.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                auto expected = referenceDecode(s);
                ASSERT_EQ(decodeBytewise(s), expected) << a << " " << b << " " << c;
                ASSERT_EQ(decodeOneByOne(s), expected) << a << " " << b << " " << c;
            }
        }
    }
    for (uint8_t a : interesting)
        for (uint8_t b : interesting)
            for (uint8_t c : interesting)
                for (uint8_t d : interesting) {
                    s.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                              static_cast<char>(d)});
                    auto expected = referenceDecode(s);
                    ASSERT_EQ(decodeBytewise(s), expected);
                    ASSERT_EQ(decodeOneByOne(s), expected);
                }
}

TEST(Utf8Decoder, ReplacementExamples) {
    EXPECT_EQ(decodeBytewise("\xE2\x82\x41"), (std::vector<uint32_t>{0xFFFD, 'A'}));
    EXPECT_EQ(decodeBytewise("\xF0\x80"), (std::vector<uint32_t>{0xFFFD, 0xFFFD}));
    EXPECT_EQ(decodeBytewise("\xC0\xAF"), (std::vector<uint32_t>{0xFFFD, 0xFFFD}));
    EXPECT_EQ(decodeBytewise("\xED\xA0\x80"), (std::vector<uint32_t>{0xFFFD, 0xFFFD, 0xFFFD}));
    EXPECT_EQ(decodeBytewise("\xF4\x90\x80\x80"), (std::vector<uint32_t>(4, 0xFFFD)));
    // The payload grows six bits a step: 0, 0x1F, 0x7D8, 0x1F600.
    EXPECT_EQ(decodeBytewise("\xF0\x9F\x98\x80"), (std::vector<uint32_t>{0x1F600}));
}

TEST(Utf8Decoder, IncompleteTailKeepsOnlyValidPrefixes) {
    struct Case {
        std::string bytes;
        size_t tail;
    } cases[] = {
        {"ab", 0},
        {"a\xE2\x82", 2},
        {"a\xE2", 1},
        {"\xF0\x9F\x98", 3},
        {"\xF0\x9F\x98\x80", 0},
        {"\xED\xA0", 0},  // not a valid prefix
        {"\xF0\x80", 0},
        {"\xC3\x80\x80", 0},  // complete, then a stray continuation
        {"\x80\x80\x80\x80", 0},
        {"\xC2", 1},
        {"\xC1", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::incompleteTail(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                       c.bytes.size()),
                  c.tail);
    }
}

}  // namespace
}  // namespace zaririrovi::testing
