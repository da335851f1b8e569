/*
 * Builds small "glyf" records byte by byte and checks which ones the outline decoder accepts,
 * which error the others give and what coordinates come out. An allocator that counts live bytes
 * runs under most of the tests, so a decode that leaves memory behind fails even when its result
 * is right. The last two tests make allocations fail and feed random bytes.
 */
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>

#include "apc/GlyphOutline.h"
#include "support/GlyphTestSupport.h"
#include "support/FailingAllocator.h"

namespace zaririrovi {
namespace {

using testing::GlyfBytes;

// A decoded outline has to be released with the same allocator that is passed here.
Result<GlyphOutline> decode(const std::string& bytes, Allocator& allocator = heapAllocator()) {
    return GlyphOutline::decodeGlyf(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        allocator);
}

// One contour of lastEnd + 1 points at the origin, one flag byte each.
GlyfBytes onePointPerFlag(uint32_t lastEnd) {
    GlyfBytes g;
    // The zero after the contour end is the instruction length.
    g.header(1).u16(static_cast<uint16_t>(lastEnd)).u16(0);
    for (uint32_t i = 0; i <= lastEnd; ++i) g.u8(0x31);  // on curve, x and y "same"
    return g;
}

TEST(GlyphOutlineTest, RefusalsAndEdges) {
    struct Case {
        const char* name;
        std::string bytes;
        CoreError error;  // invalidValue: decodes
        uint32_t points;
        uint32_t contours;
    };
    // Stands for success in the table, so a row cannot expect invalidValue as its error.
    constexpr CoreError ok = CoreError::invalidValue;
    GlyfBytes repeatExact;  // 3 points: one flag repeated twice
    // 0x39 is 0x31 with the repeat bit 0x08, and the next byte counts the extra uses: 1 + 2 = 3
    // flags for the 3 points.
    repeatExact.header(1).u16(2).u16(0).u8(0x39).u8(2);
    GlyfBytes repeatOver;
    // One flag and three repeats make 4 flags for 3 points, so the run goes past the last point.
    repeatOver.header(1).u16(2).u16(0).u8(0x39).u8(3);
    // Rows on either side of a limit stand close together. A header is 10 bytes, so 9 are
    // malformed. Contour ends must rise, so 3, 3 is refused and 0, 1 gives two contours of one
    // point. The records for last ends 5460 and 5461 are both complete, so the second is refused
    // for its size and not for missing data.
    const Case cases[] = {
        {"empty glyph", GlyfBytes().header(0).bytes, ok, 0, 0},
        {"empty glyph, no instructions", GlyfBytes().header(0).u16(0).bytes, ok, 0, 0},
        {"empty glyph, instructions", GlyfBytes().header(0).u16(1).bytes,
         CoreError::hintingUnsupported, 0, 0},
        {"9 bytes", GlyfBytes().header(0).bytes.substr(0, 9), CoreError::malformedPayload, 0, 0},
        {"composite", GlyfBytes().i16(-1).bytes + std::string(8, '\0'),
         CoreError::compositeUnsupported, 0, 0},
        {"ends 3, 3", GlyfBytes().header(2).u16(3).u16(3).u16(0).bytes,
         CoreError::malformedPayload, 0, 0},
        {"ends 0, 1", GlyfBytes().header(2).u16(0).u16(1).u16(0).u8(0x31).u8(0x31).bytes, ok, 2, 2},
        {"instructions", GlyfBytes().header(1).u16(0).u16(2).u8(0).u8(0).u8(0x31).bytes,
         CoreError::hintingUnsupported, 0, 0},
        {"last end 5460", onePointPerFlag(5460).bytes, ok, 5461, 1},
        {"last end 5461", onePointPerFlag(5461).bytes, CoreError::payloadTooLarge, 0, 0},
        {"repeat to the end", repeatExact.bytes, ok, 3, 1},
        {"repeat past the end", repeatOver.bytes, CoreError::malformedPayload, 0, 0},
        {"flags cut off", GlyfBytes().header(1).u16(1).u16(0).u8(0x31).bytes,
         CoreError::malformedPayload, 0, 0},
        {"coordinate cut off", GlyfBytes().header(1).u16(0).u16(0).u8(0x00).u8(0x01).bytes,
         CoreError::malformedPayload, 0, 0},
        {"instruction length cut off", GlyfBytes().header(1).u16(0).u8(0).bytes,
         CoreError::malformedPayload, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new counter for each row, so a leak is reported under the row that caused it.
        testing::FailingAllocator counting(heapAllocator());
        {
            Result<GlyphOutline> outline = decode(c.bytes, counting);
            if (c.error == ok) {
                ASSERT_TRUE(outline.ok()) << errorName(outline.error());
                EXPECT_EQ(outline->pointCount, c.points);
                EXPECT_EQ(outline->contourCount, c.contours);
                outline->release(counting);
            } else {
                ASSERT_FALSE(outline.ok());
                EXPECT_EQ(outline.error(), c.error) << errorName(outline.error());
            }
        }
        // Holds for refused input too: whatever the decoder allocated before it found the error
        // has to be freed by then.
        EXPECT_EQ(counting.liveBytes(), 0u);
    }
}

TEST(GlyphOutlineTest, CoordinatesAndTrailingBytes) {
    GlyfBytes g;
    // One point: on curve, both short, both negative; dx 5, dy 7.
    g.header(1).u16(0).u16(0).u8(0x01 | 0x02 | 0x04).u8(5).u8(7);
    Result<GlyphOutline> outline = decode(g.bytes);
    ASSERT_TRUE(outline.ok());
    ASSERT_EQ(outline->pointCount, 1u);
    // A short coordinate is an unsigned byte with its sign in a separate flag bit, 0x10 for x and
    // 0x20 for y. Both are clear in 0x07, so 5 and 7 become -5 and -7.
    EXPECT_EQ(outline->points[0].x, -5);
    EXPECT_EQ(outline->points[0].y, -7);
    EXPECT_EQ(outline->points[0].onCurve, 1);
    outline->release(heapAllocator());

    GlyfBytes square = GlyfBytes::square(100);
    Result<GlyphOutline> plain = decode(square.bytes);
    // Three bytes after the last coordinate must neither be refused nor change a point.
    Result<GlyphOutline> trailing = decode(square.bytes + "\x01\x02\x03");
    ASSERT_TRUE(plain.ok());
    ASSERT_TRUE(trailing.ok());
    // Absolute positions, though the record stores each point as a difference from the one before.
    const int32_t xs[] = {0, 100, 100, 0};
    const int32_t ys[] = {0, 0, 100, 100};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plain->points[i].x, xs[i]);
        EXPECT_EQ(plain->points[i].y, ys[i]);
        EXPECT_EQ(trailing->points[i].x, xs[i]);
        EXPECT_EQ(trailing->points[i].y, ys[i]);
    }
    plain->release(heapAllocator());
    trailing->release(heapAllocator());
}

TEST(GlyphOutlineTest, OutlinesAboveTheInlineFlagAreaAndFailedAllocations) {
    // 5,000 points need an allocated flag array; each allocation failing in turn frees the rest.
    const std::string bytes = onePointPerFlag(4999).bytes;
    // All three runs have to end in outOfMemory, so a decoder that allocated less often for this
    // input would fail the test.
    for (int failAt = 0; failAt < 3; ++failAt) {
        testing::FailingAllocator counting(heapAllocator());
        counting.failAfter(failAt);
        Result<GlyphOutline> outline = decode(bytes, counting);
        ASSERT_FALSE(outline.ok());
        EXPECT_EQ(outline.error(), CoreError::outOfMemory);
        EXPECT_EQ(counting.liveBytes(), 0u);
    }
    // The same bytes decode once nothing fails, which shows that the errors above came from the
    // allocator. 5,000 points are below the limit of 5,461.
    testing::FailingAllocator counting(heapAllocator());
    Result<GlyphOutline> outline = decode(bytes, counting);
    ASSERT_TRUE(outline.ok());
    EXPECT_EQ(outline->pointCount, 5000u);
    outline->release(counting);
    EXPECT_EQ(counting.liveBytes(), 0u);
}

// Random and mutated glyph bytes: every outcome is a value or an error, never a read past the
// input (the sanitizer build runs this too) and never a leak.
TEST(GlyphOutlineTest, RandomizedInputs) {
    // The fixed seed gives the same inputs on every run, so a failing round can be repeated.
    std::mt19937 random(20261217);
    const std::string seed = GlyfBytes::square(300).bytes;
    testing::FailingAllocator counting(heapAllocator());
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        if (round % 2 == 0) {
            // Cuts the valid square at a length from 0 to its full size, then overwrites up to
            // three bytes. This gets further into the decoder than pure noise does.
            bytes = seed.substr(0, random() % (seed.size() + 1));
            for (int k = random() % 4; k > 0 && !bytes.empty(); --k) {
                bytes[random() % bytes.size()] = static_cast<char>(random());
            }
        } else {
            bytes.resize(random() % 64);
            for (char& c : bytes) c = static_cast<char>(random());
            // With a zero high byte the contour count is 0 to 255. A negative count would be
            // refused as composite before the rest is looked at.
            if (bytes.size() >= 2) bytes[0] = 0;  // mostly simple glyphs
        }
        // A private copy of exactly the input's length, so a read past it is caught.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        Result<GlyphOutline> outline =
            GlyphOutline::decodeGlyf(std::span<const uint8_t>(exact.data(), exact.size()), counting);
        if (outline.ok()) outline->release(counting);
    }
    // One counter serves all the rounds, so a single leaked block among them shows here.
    EXPECT_EQ(counting.liveBytes(), 0u);
}

}  // namespace
}  // namespace zaririrovi
