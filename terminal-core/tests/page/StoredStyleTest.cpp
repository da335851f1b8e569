/*
 * Checks the 16-byte form of a Style in both directions and through a reader. Encoding is held to
 * exact bytes, and decoding must undo it for randomly built styles. Decoding random bytes must
 * either fail or give a style that encodes back to the same bytes, so a style has one stored form.
 * A table of damaged inputs fixes which error wins when several apply. The last test reads styles
 * one after another from a stream and separates a bad style, which is skipped, from a reader that
 * runs out or fails.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "page/StoredStyle.h"

namespace zaririrovi {
namespace {

// Fills the array from the front; the bytes not listed stay zero from the value initialisation. So
// bytesOf({3}) is a 3 followed by fifteen zeros, and the tables below list bytes only up to the
// last one that matters. A list must not hold more than the array's 16 bytes, since the index is
// not checked.
StoredStyle::Bytes bytesOf(std::initializer_list<int> values) {
    StoredStyle::Bytes bytes{};
    size_t i = 0;
    for (int v : values) {
        bytes[i++] = static_cast<std::byte>(v);
    }
    return bytes;
}

TEST(StoredStyle, EncodesTheDocumentedByteOrder) {
    Style style;
    style.set_fg_color(StyleColor::rgb(0x10, 0x20, 0x30));
    style.set_bg_color(StyleColor::palette(7));
    style.set(Style::italic, true);
    style.set(Style::overline, true);
    style.set_underline(Underline::curly);
    // Each colour takes four bytes, its kind and then three data bytes: foreground at 0,
    // background at 4, underline colour at 8. Byte 12 holds the flags, here 0x82 for italic and
    // overline together, and byte 13 the underline, 3 for curly. Bytes 14 and 15 are zero.
    EXPECT_EQ(StoredStyle::encode(style),
              bytesOf({2, 0x10, 0x20, 0x30, 1, 7, 0, 0, 0, 0, 0, 0, 0x82, 3, 0, 0}));
}

TEST(StoredStyle, RandomValidStylesRoundTrip) {
    // The fixed seed makes a failing iteration come up again on the next run.
    std::mt19937 random(7);
    auto color = [&random]() {
        switch (random() % 3) {
            case 0:
                return StyleColor::none();
            case 1:
                return StyleColor::palette(static_cast<uint8_t>(random()));
            default:
                // The order in which the three arguments are evaluated is unspecified, so
                // compilers may hand the channels different values. The round trip holds for
                // whichever colour results.
                return StyleColor::rgb(static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                       static_cast<uint8_t>(random()));
        }
    };
    for (int i = 0; i < 500; ++i) {
        Style style;
        style.set_fg_color(color());
        style.set_bg_color(color());
        style.set_underline_color(color());
        style.set_flags(static_cast<uint8_t>(random()));
        // The modulus keeps the value within 0 to 5; the table below shows that decode refuses 6
        // and 7. The flags need no such limit, since each of the 256 values is accepted.
        style.set_underline(static_cast<Underline>(random() % 6));
        Result<Style> decoded = StoredStyle::decode(StoredStyle::encode(style));
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(*decoded, style);
    }
}

TEST(StoredStyle, DecodeChecksInTheirOrder) {
    struct Case {
        const char* what;
        StoredStyle::Bytes bytes;
        CoreError expected;
    };
    // Several rows break more than one rule to fix the order of the checks. In the last one byte
    // 11 gives a colour of kind none some data, while bytes 13 to 15 are bad as well, and the
    // colour error is the one reported. Byte 13 has two errors: 8 is above the three bits an
    // underline may use, while 6 and 7 fit them but name no underline.
    const Case cases[] = {
        {"fg kind", bytesOf({3}), CoreError::invalidColorKind},
        {"bg kind", bytesOf({0, 0, 0, 0, 9}), CoreError::invalidColorKind},
        {"underline colour kind", bytesOf({0, 0, 0, 0, 0, 0, 0, 0, 0xFF}), CoreError::invalidColorKind},
        {"none with data", bytesOf({0, 0, 0, 1}), CoreError::invalidColor},
        {"palette with bytes 2-3", bytesOf({1, 5, 1, 0}), CoreError::invalidColor},
        {"palette with byte 3", bytesOf({0, 0, 0, 0, 1, 5, 0, 1}), CoreError::invalidColor},
        {"fg colour before bg kind", bytesOf({0, 1, 0, 0, 7}), CoreError::invalidColor},
        {"underline byte above 7", bytesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}),
         CoreError::invalidFlags},
        {"underline 6", bytesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6}),
         CoreError::invalidUnderline},
        {"underline 7", bytesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}),
         CoreError::invalidUnderline},
        {"byte 14", bytesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), CoreError::invalidReserved},
        {"byte 15", bytesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
         CoreError::invalidReserved},
        {"colour before flags", bytesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 9, 1, 1}),
         CoreError::invalidColor},
    };
    for (const Case& c : cases) {
        Result<Style> decoded = StoredStyle::decode(c.bytes);
        ASSERT_FALSE(decoded.ok()) << c.what;
        EXPECT_EQ(decoded.error(), c.expected) << c.what;
    }
    // rgb colours use all three data bytes; every flag byte is valid.
    EXPECT_TRUE(StoredStyle::decode(bytesOf({2, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 5}))
                    .ok());
}

TEST(StoredStyle, HostileBytesDecodeOnlyToStylesThatEncodeBackToThem) {
    std::mt19937 random(21);
    size_t accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        StoredStyle::Bytes bytes;
        for (auto& b : bytes) {
            // Mostly small values, so that every check is reached often.
            b = static_cast<std::byte>(random() % 4 == 0 ? random() : random() % 3);
        }
        Result<Style> decoded = StoredStyle::decode(bytes);
        if (decoded.ok()) {
            ++accepted;
            // Encoding must return the very bytes that were read, so two different inputs cannot
            // decode to the same style unnoticed.
            ASSERT_EQ(StoredStyle::encode(*decoded), bytes);
            ASSERT_EQ(decoded->words[1] & ~Style::word1SignificantMask, 0u);
        }
    }
    // Without this the loop would also pass if decode refused everything.
    EXPECT_GT(accepted, 0u);
}

class FailingReader final : public ByteReader {
public:
    // Fails with outOfMemory, while the test below expects readFailed: StoredStyle::read reports
    // its own error in place of the reader's.
    Result<size_t> read(std::span<std::byte>) noexcept override { return CoreError::outOfMemory; }
};

// The input is three whole styles and three spare bytes, 51 in all. The outer Result tells whether
// 16 bytes could be read, the inner optional whether they made a style, so a bad style does not
// stop the reads after it.
TEST(StoredStyle, ReaderTurnsBadStylesIntoAbsentOnesAndShortInputIntoErrors) {
    std::vector<std::byte> input;
    auto append = [&input](const StoredStyle::Bytes& b) { input.insert(input.end(), b.begin(), b.end()); };
    Style red;
    red.set_fg_color(StyleColor::palette(1));
    append(StoredStyle::encode(red));
    append(bytesOf({5}));  // undecodable
    append(StoredStyle::encode(red));
    input.resize(input.size() + 3);  // a truncated fourth style

    SpanReader reader(input);
    Result<std::optional<Style>> first = StoredStyle::read(reader);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ(**first, red);
    Result<std::optional<Style>> second = StoredStyle::read(reader);
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second->has_value());
    Result<std::optional<Style>> third = StoredStyle::read(reader);
    ASSERT_TRUE(third.ok());
    EXPECT_TRUE(third->has_value());  // the bad one consumed exactly its 16 bytes
    Result<std::optional<Style>> fourth = StoredStyle::read(reader);
    ASSERT_FALSE(fourth.ok());
    EXPECT_EQ(fourth.error(), CoreError::endOfStream);

    FailingReader failing;
    Result<std::optional<Style>> failed = StoredStyle::read(failing);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), CoreError::readFailed);
}

}  // namespace
}  // namespace zaririrovi
