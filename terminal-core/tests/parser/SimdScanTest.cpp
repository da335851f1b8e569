/*
 * Holds the vectorised byte scans and UTF-8 decoders to slow, obvious references, once for each
 * SIMD variant the processor supports. The byte scans are compared with scalarFind or a plain
 * loop, the decoders with referenceDecode or listed results, on inputs that place the deciding
 * byte at many offsets and lengths, so that vector blocks and leftover tails both meet it. Forcing
 * a variant changes state that outlives the call, so it has to be undone with resetSimdVariant
 * before other tests run. Random inputs come from fixed seeds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/SimdScan.h"
#include "parser/SimdVariant.h"
#include "support/ReferenceUtf8.h"
#include "support/StreamCorpus.h"
#include "support/TestRandom.h"

namespace zaririrovi::testing {
namespace {

// Forces each variant the processor has for the life of the object.
class EachVariant {
public:
    // Resetting in the destructor undoes the forced variant even when a failed ASSERT leaves the
    // test early.
    ~EachVariant() { resetSimdVariant(); }
    // A failed ASSERT inside body returns from body alone, so the loop still tries the remaining
    // variants, and the trace names the variant in each failure. ran counts the calls, which lets
    // a test show that the loop did not skip every variant.
    template <class Body>
    void run(Body body) {
        for (SimdVariant v : allSimdVariants) {
            if (!simdVariantSupported(v)) continue;
            ASSERT_TRUE(forceSimdVariant(v));
            ASSERT_EQ(activeSimdVariant(), v);
            SCOPED_TRACE(std::string(simdVariantName(v)));
            body(v);
            ++ran;
        }
    }
    int ran = 0;
};

// The result counts from from, not from the start of s, and is to - from when nothing matches. The
// scans under test follow the same convention, as they get a pointer already moved by from: with
// from 10 and a match at index 13 the answer is 3.
template <class Pred>
size_t scalarFind(const std::string& s, size_t from, size_t to, Pred pred) {
    for (size_t i = from; i < to; ++i) {
        if (pred(static_cast<uint8_t>(s[i]))) return i - from;
    }
    return to - from;
}

TEST(SimdScan, BaselineIsAlwaysAvailable) {
    EXPECT_TRUE(simdVariantSupported(SimdVariant::baseline));
    EachVariant variants;
    variants.run([](SimdVariant) {});
    EXPECT_GE(variants.ran, 1);
}

TEST(SimdScan, ByteScansMatchScalarAtEveryOffsetAndLength) {
    ombry::corpus::Random random(7);
    std::string buffer(300, ' ');
    // Mostly plain bytes so that matches are sparse, with every kind of stop byte sprinkled in.
    const uint8_t stops[] = {0x00, 0x07, 0x18, 0x1A, 0x1B, 0x1F, 0x7F, 0x80, 0x9C, 0xC3, 0xFF};
    // About one byte in 50 is a stop; the others fall in 0x20..0x7E, where no scan below stops.
    // The 11 given to below must equal the number of entries in stops.
    for (char& c : buffer) {
        c = static_cast<char>(random.below(50) == 0 ? stops[random.below(11)] : 0x20 + random.below(95));
    }
    EachVariant variants;
    variants.run([&](SimdVariant) {
        for (size_t from = 0; from < 70; ++from) {
            // Steps grow with to % 7, which thins out the ends without fixing one stride: from 0
            // the ends are 0, 1, 3, 7, 8, 10, 14. The first end is from itself, so each offset
            // also gets an empty range.
            for (size_t to = from; to <= buffer.size(); to += 1 + (to % 7)) {
                const auto* p = reinterpret_cast<const uint8_t*>(buffer.data()) + from;
                size_t n = to - from;
                ASSERT_EQ(simd::findEscapeOrNonAscii(p, n),
                          scalarFind(buffer, from, to, [](uint8_t b) { return b == 0x1B || b >= 0x80; }));
                ASSERT_EQ(simd::findEscape(p, n),
                          scalarFind(buffer, from, to, [](uint8_t b) { return b == 0x1B; }));
                // This scan runs on through bytes of 0x80 and up but stops at DEL, while
                // findBelowSpace passes DEL as well.
                ASSERT_EQ(simd::findAsciiRunEnd(p, n),
                          scalarFind(buffer, from, to, [](uint8_t b) { return b < 0x20 || b == 0x7F; }));
                ASSERT_EQ(simd::findBelowSpace(p, n),
                          scalarFind(buffer, from, to, [](uint8_t b) { return b < 0x20; }));
                // BEL and the other low controls do not end an APC run; just 0x18, 0x1A, ESC and
                // the bytes from 0x80 up do.
                ASSERT_EQ(simd::findApcRunEnd(p, n), scalarFind(buffer, from, to, [](uint8_t b) {
                              return b == 0x18 || b == 0x1A || b == 0x1B || b >= 0x80;
                          }));
            }
        }
    });
}

TEST(SimdScan, ControlCodepointsAreC0C1AndDel) {
    auto controlsOf = [](const std::vector<uint32_t>& v) {
        std::vector<uint16_t> found(v.size());
        // The output needs room for the case that every element is a control. The returned count
        // then trims it; the call is finished before resize touches the vector.
        found.resize(simd::findControlCodepoints(v.data(), v.size(), found.data()));
        return found;
    };
    ombry::corpus::Random random(3);
    const uint32_t controls[] = {0x00u, 0x1Fu, 0x7Fu, 0x80u, 0x9Fu};
    // Several of these have a low byte that looks like a control: 0x100 and 0x1F600 end in 0x00,
    // 0x11F in 0x1F and 0x180 in 0x80. A scan that narrowed code points to a byte would report
    // them. 0x20, 0x7E and 0xA0 lie right next to the control ranges.
    const uint32_t texts[] = {0x20u, 0x7Eu, 0xA0u, 0x100u, 0x11Fu, 0x180u, 0x1F600u, 0xFFFDu};
    EachVariant variants;
    variants.run([&](SimdVariant) {
        for (uint32_t control : controls) {
            for (size_t at = 0; at < 100; at += 3) {
                std::vector<uint32_t> v(100, 'a');
                v[at] = control;
                // One control among 100 code points must come back as its own index and nothing
                // else. Steps of 3 move it from 0 to 99 through varying vector lanes.
                ASSERT_EQ(controlsOf(v), std::vector<uint16_t>{static_cast<uint16_t>(at)});
            }
        }
        for (uint32_t text : texts) {
            ASSERT_TRUE(controlsOf(std::vector<uint32_t>(37, text)).empty()) << text;
        }
        // Controls scattered over text of every length, several to a vector.
        for (size_t length = 0; length <= 70; ++length) {
            std::vector<uint32_t> v(length);
            std::vector<uint16_t> expected;
            for (size_t k = 0; k < length; ++k) {
                const bool control = random.below(4) == 0;
                v[k] = control ? controls[random.below(5)] : texts[random.below(8)];
                // Indices are pushed in rising order, so the comparison also demands that order
                // from the scan.
                if (control) expected.push_back(static_cast<uint16_t>(k));
            }
            ASSERT_EQ(controlsOf(v), expected) << "length " << length;
        }
    });
}

// n is a lower bound: the last piece is added whole, so the text can run past it. Neighbouring
// pieces may also join up: E2 82 followed by the stray 80 or BF makes a valid three-byte sequence.
std::string randomUtf8ish(ombry::corpus::Random& r, size_t n) {
    // Valid text of every length, broken sequences and stray bytes.
    const std::string_view pieces[] = {"a", "Z", " ", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                       "\xe4\xb8\xad", "\x80", "\xbf", "\xc0", "\xc1\xbf", "\xe2\x82",
                                       "\xf0\x9f", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff",
                                       "\xf5", "\xe0\x9f\x80", "\x1b", "\n", "\x7f"};
    std::string s;
    while (s.size() < n) {
        if (r.below(3) == 0) {
            s += std::string(r.below(40), 'x');
        } else {
            s += r.pick(pieces);
        }
    }
    return s;
}

TEST(SimdScan, ConvertUtf8MatchesReference) {
    ombry::corpus::Random random(11);
    EachVariant variants;
    std::vector<std::string> inputs;
    for (int i = 0; i < 300; ++i) inputs.push_back(randomUtf8ish(random, random.below(200)));
    inputs.push_back(ombry::corpus::make(ombry::corpus::Kind::mixedUtf8, 20000));
    variants.run([&](SimdVariant) {
        for (const std::string& s : inputs) {
            // One slot per byte is enough, since each decoded code point or replacement uses up at
            // least one input byte.
            std::vector<uint32_t> out(s.size());
            size_t n = simd::convertUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size(),
                                         out.data());
            out.resize(n);
            ASSERT_EQ(out, referenceDecode(s));
        }
    });
}

TEST(SimdScan, ConvertUtf8MatchesReferenceAtEveryOffsetAndLength) {
    // ASCII stretches of every length around multi-byte and broken sequences, cut at every
    // offset and length, so that vector blocks and the scalar tail meet each of them.
    ombry::corpus::Random random(5);
    std::string text;
    const std::string_view others[] = {"\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80",
                                       "\xe2\x82", "\xff", "\xed\xa0\x80", "\xf0\x9f"};
    for (size_t stretch = 0; text.size() < 400; ++stretch) {
        // Stretches run from 0 to 36 letters and then start again, with 0 to 2 multi-byte or
        // broken sequences after each.
        text += std::string(stretch % 37, static_cast<char>('a' + stretch % 26));
        for (uint32_t k = random.below(3); k > 0; --k) text += random.pick(others);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    EachVariant variants;
    variants.run([&](SimdVariant) {
        for (size_t from = 0; from < 70; ++from) {
            for (size_t length = 0; length <= 70 && from + length <= text.size(); ++length) {
                std::vector<uint32_t> out(length);
                out.resize(simd::convertUtf8(bytes + from, length, out.data()));
                // Both decoders get only the cut range. Where it begins or ends inside a sequence,
                // the result must follow from those bytes alone, so a decoder that used bytes
                // beyond length could differ here.
                ASSERT_EQ(out, referenceDecode(std::string_view(text).substr(from, length)))
                    << "from " << from << " length " << length;
            }
        }
    });
}

TEST(SimdScan, ConvertUtf8DenseMultiByteTextWithEachByteBroken) {
    // Text with hardly any ASCII, so that whole vector windows of 2-, 3- and 4-byte sequences
    // are decoded at once; then each byte in turn replaced by a byte that breaks the window in
    // a different way (stray continuation, overlong and surrogate leads, leads past U+10FFFF,
    // bytes that never occur), and ill-formed sequences spliced in at each offset.
    ombry::corpus::Random random(23);
    std::string text;
    while (text.size() < 140) {
        switch (random.below(5)) {
            case 0: text += static_cast<char>('a' + random.below(26)); break;
            case 1: text += "\xc3\xa9"; break;
            case 2: text += "\xe4\xb8\xad"; break;
            case 3: text += "\xf0\x9f\x91\x8d"; break;
            default: text += "\xef\xbf\xbd"; break;
        }
    }
    const uint8_t breakers[] = {0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xE0, 0xED,
                                0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFF, 'a'};
    const std::string_view splices[] = {"\xed\xa0\x80", "\xe0\x80\xaf", "\xc0\xaf",
                                        "\xf4\x90\x80\x80", "\xf0\x80\x80\xaf", "\xe2\x82",
                                        "\xf0\x9f\x98"};
    // The unbroken text goes first; each offset then adds 14 replacements and 7 splices, so a text
    // of 140 bytes gives 2941 inputs.
    std::vector<std::string> inputs{text};
    for (size_t at = 0; at < text.size(); ++at) {
        for (uint8_t b : breakers) {
            std::string broken = text;
            // A replacement keeps the length, and so the position of the later sequences. Where b
            // equals the byte already there, the input is just the unbroken text again.
            broken[at] = static_cast<char>(b);
            inputs.push_back(std::move(broken));
        }
        for (std::string_view splice : splices) {
            // A splice inserts without removing, so at an offset inside a sequence it also parts
            // that sequence's lead from its tail.
            inputs.push_back(text.substr(0, at) + std::string(splice) + text.substr(at));
        }
    }
    EachVariant variants;
    variants.run([&](SimdVariant) {
        for (const std::string& s : inputs) {
            std::vector<uint32_t> out(s.size());
            out.resize(simd::convertUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size(),
                                         out.data()));
            ASSERT_EQ(out, referenceDecode(s));
        }
    });
}

TEST(SimdScan, ConvertUtf8TakesEachLengthsBoundsInVectorWindows) {
    // The first and last code point of each length and around the surrogates, and the forms
    // just outside them (overlong, surrogate, past U+10FFFF), at every position of a window of
    // dense multi-byte text.
    const std::string_view bounds[] = {
        "\xc2\x80",         "\xdf\xbf",         "\xe0\xa0\x80",     "\xed\x9f\xbf",
        "\xee\x80\x80",     "\xef\xbf\xbf",     "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf",
        "\xc1\xbf",         "\xe0\x9f\xbf",     "\xed\xa0\x80",     "\xed\xbf\xbf",
        "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\x7f"};
    std::string filler;
    while (filler.size() < 90) filler += "\xe4\xb8\xad" "a\xc3\xa9\xf0\x9f\x91\x8d";
    EachVariant variants;
    variants.run([&](SimdVariant) {
        for (std::string_view bound : bounds) {
            for (size_t at = 0; at < 40; ++at) {
                // The prefix may end inside a sequence, which puts the bound right after a broken
                // one. The whole filler follows, so the bound lies well before the end of the
                // input.
                const std::string s = filler.substr(0, at) + std::string(bound) + filler;
                std::vector<uint32_t> out(s.size());
                out.resize(simd::convertUtf8(reinterpret_cast<const uint8_t*>(s.data()),
                                             s.size(), out.data()));
                ASSERT_EQ(out, referenceDecode(s)) << "at " << at;
            }
        }
    });
}

TEST(SimdScan, DecodeUntilEscapeStopsAtEscapeOrACutSequence) {
    struct Case {
        std::string input;
        // ascii speaks of the whole stretch up to the ESC or the end, not of what was consumed: h
        // followed by a cut E2 82 consumes just the h and still reports false.
        bool ascii;
        size_t consumed;
        std::vector<uint32_t> codepoints;
    } cases[] = {
        {"hello", true, 5, {}},
        {"he\x1b[m", true, 2, {}},
        {"\x1bx", true, 0, {}},
        {"h\xc3\xa9\x1b", false, 3, {'h', 0xE9}},
        {"h\xe2\x82", false, 1, {'h'}},            // the cut sequence stays for the next chunk
        {"\xe2\x82", false, 0, {}},
        {"\xe2\x82\x1b", false, 2, {0xFFFD}},      // but an ESC ends it: replaced
        {"\xe2\x82\x41", false, 3, {0xFFFD, 'A'}},
        {"\xed\xa0", false, 2, {0xFFFD, 0xFFFD}},  // no valid prefix: converted at once
        {std::string(40, 'a') + "\xf0\x9f\x98", false, 40, std::vector<uint32_t>(40, 'a')},
    };
    EachVariant variants;
    variants.run([&](SimdVariant) {
        for (const Case& c : cases) {
            std::vector<uint32_t> out(c.input.size() + 1);
            size_t count = 0;
            bool ascii = false;
            size_t used = simd::decodeUntilEscape(reinterpret_cast<const uint8_t*>(c.input.data()),
                                                  c.input.size(), out.data(), &count, &ascii);
            EXPECT_EQ(ascii, c.ascii) << c.input;
            EXPECT_EQ(used, c.consumed) << c.input;
            // For an ASCII stretch neither count nor out is checked, which is why those cases list
            // no code points even though bytes are consumed.
            if (!c.ascii) {
                out.resize(count);
                EXPECT_EQ(out, c.codepoints) << c.input;
            }
        }
    });
}

size_t referencePrintableRun(const uint8_t* bytes, size_t length) {
    size_t i = 0;
    while (i < length && bytes[i] >= 0x20 && bytes[i] <= 0x7E) ++i;
    return i;
}

// Every length up to 70 from several alignments, with a stopping byte at every position (or
// none) among random printable bytes, in every variant the processor has; the byte after the
// range always stops, so a scan that read past the end would report it.
TEST(SimdScan, PrintableRunEndMatchesAPlainLoopAtEveryLengthAndAlignment) {
    static constexpr uint8_t stops[] = {0x00, 0x0A, 0x1B, 0x1F, 0x7F, 0x80, 0xC3, 0xFF};
    static constexpr size_t alignments[] = {0, 1, 2, 3, 5, 7, 8, 15, 16, 31};
    testsupport::TestRandom rng(31);
    int variants = 0;
    for (SimdVariant variant : allSimdVariants) {
        // A variant that cannot be forced is skipped; the counter then shows that at least one was
        // run.
        if (!forceSimdVariant(variant)) continue;
        SCOPED_TRACE(std::string(simdVariantName(variant)));
        ++variants;
        for (size_t align : alignments) {
            for (size_t length = 0; length <= 70; ++length) {
                std::vector<uint8_t> buffer(align + length + 1);
                // at == length stands for no stop inside the range, and the scan must then return
                // length.
                for (size_t at = 0; at <= length; ++at) {
                    for (uint8_t stop : stops) {
                        // Refilling the whole buffer clears the stops of the previous round; 0x5F
                        // values from 0x20 end at 0x7E.
                        for (uint8_t& b : buffer) b = static_cast<uint8_t>(0x20 + rng.below(0x5F));
                        uint8_t* bytes = buffer.data() + align;
                        bytes[length] = stop;
                        if (at < length) bytes[at] = stop;
                        const size_t got = simd::findPrintableRunEnd(bytes, length);
                        ASSERT_EQ(got, referencePrintableRun(bytes, length));
                        // Everything before at is printable, so the answer is known without the
                        // reference loop. This check would catch a mistake that the scan and the
                        // loop share.
                        ASSERT_EQ(got, at) << "align " << align << " length " << length
                                           << " stop " << int{stop};
                    }
                }
            }
        }
    }
    resetSimdVariant();
    EXPECT_GE(variants, 1);
}

// Each byte value alone, at the start and in the second vector, tells printable from not.
TEST(SimdScan, PrintableRunEndTellsEveryByteValue) {
    int variants = 0;
    for (SimdVariant variant : allSimdVariants) {
        if (!forceSimdVariant(variant)) continue;
        SCOPED_TRACE(std::string(simdVariantName(variant)));
        ++variants;
        for (unsigned value = 0; value < 256; ++value) {
            for (size_t at : {size_t{0}, size_t{40}}) {
                std::vector<uint8_t> bytes(64, 'a');
                bytes[at] = static_cast<uint8_t>(value);
                const bool printable = value >= 0x20 && value <= 0x7E;
                // A printable value leaves no stop in the 64 bytes, so the run reaches the end;
                // otherwise it ends at the planted byte, 0 or 40.
                ASSERT_EQ(simd::findPrintableRunEnd(bytes.data(), bytes.size()),
                          printable ? bytes.size() : at)
                    << "byte " << value;
            }
        }
    }
    resetSimdVariant();
    EXPECT_GE(variants, 1);
}

}  // namespace
}  // namespace zaririrovi::testing
