/*
 * Checks how colours and palettes are laid out in a snapshot and read back. A dynamic colour takes
 * 8 bytes, default first, each half being a flag and three colour bytes. A palette is a full
 * default table, a bitmap of changed entries, then the changed colours. The tests compare exact
 * bytes, the restored layers and the error for short input.
 */
#include <gtest/gtest.h>

#include "snapshot/SnapshotColors.h"
#include "support/FailingAllocator.h"
#include "support/SnapshotTestSupport.h"

namespace zaririrovi {
namespace {

using namespace testing;

Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

TEST(SnapshotColors, DynamicColourFlagsOtherThanOneReadAsAbsent) {
    struct Case {
        Bytes bytes;
        DynamicColor expected;
    };
    const ColorRgb a{1, 2, 3}, b{4, 5, 6};
    // A flag of 2 hides its colour, yet the three bytes behind it are still consumed, so the
    // second half is read from the right place.
    for (const Case& c : {
             Case{bytesOf({2, 1, 2, 3, 1, 4, 5, 6}), DynamicColor{b, std::nullopt}},
             Case{bytesOf({0, 1, 2, 3, 0, 4, 5, 6}), DynamicColor{}},
             Case{bytesOf({1, 1, 2, 3, 0, 0, 0, 0}), DynamicColor{std::nullopt, a}},
         }) {
        SpanReader reader(c.bytes);
        Result<DynamicColor> color = SnapshotColors::readDynamicColor(reader);
        ASSERT_TRUE(color.ok());
        EXPECT_EQ(*color, c.expected);
        EXPECT_EQ(reader.remaining(), 0u);
    }
    const Bytes truncated = bytesOf({1, 1, 2, 3, 1, 4, 5});
    SpanReader shortInput(truncated);
    EXPECT_EQ(SnapshotColors::readDynamicColor(shortInput).error(), CoreError::endOfStream);
}

TEST(SnapshotColors, DynamicColourIsWrittenDefaultFirst) {
    PayloadBuffer out(heapAllocator());
    ASSERT_TRUE(SnapshotColors::writeDynamicColor(out, DynamicColor{ColorRgb{7, 8, 9}, {}}).ok());
    ASSERT_TRUE(SnapshotColors::writeRgb(out, ColorRgb{10, 11, 12}).ok());
    EXPECT_EQ(Bytes(out.bytes().begin(), out.bytes().end()),
              bytesOf({0, 0, 0, 0, 1, 7, 8, 9, 10, 11, 12}));
}

TEST(SnapshotColors, PaletteKeepsItsDefaultLayerAndChangedEntries) {
    FailingAllocator allocator(heapAllocator());
    DynamicPalette written;
    Palette defaults = builtinPalette;
    defaults[3] = ColorRgb{9, 9, 9};
    ASSERT_TRUE(written.changeDefault(allocator, defaults).ok());
    written.set(1, ColorRgb{1, 1, 1});
    written.set(200, ColorRgb{2, 2, 2});
    written.set(255, ColorRgb{3, 3, 3});

    PayloadBuffer out(heapAllocator());
    ASSERT_TRUE(SnapshotColors::writePalette(out, written).ok());
    const auto bytes = out.bytes();
    // 256 colours of 3 bytes, 256 bits in 32 bytes, then 3 bytes for each of the 3 changed
    // entries. Entry 3 differs only in the default layer, so its bit stays clear. Entry n has bit
    // n % 8 of byte n / 8: 255 gives byte 31, bit 7.
    ASSERT_EQ(bytes.size(), 768u + 32u + 9u);
    EXPECT_EQ(bytes[768 + 31], std::byte{0x80});  // entry 255
    EXPECT_EQ(bytes[768], std::byte{0x02});       // entry 1

    DynamicPalette read;
    SpanReader reader(bytes);
    ASSERT_TRUE(SnapshotColors::readPalette(reader, allocator, read).ok());
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(read.defaults(), written.defaults());
    EXPECT_EQ(read.current(), written.current());
    EXPECT_EQ(read.changed(), written.changed());
    EXPECT_TRUE(read.ownsDefaults());

    // A built-in default layer costs no table.
    DynamicPalette plain;
    PayloadBuffer again(heapAllocator());
    ASSERT_TRUE(SnapshotColors::writePalette(again, plain).ok());
    SpanReader plainReader(again.bytes());
    // read still owns the table from the first pass, so reading a built-in default layer must also
    // drop it.
    ASSERT_TRUE(SnapshotColors::readPalette(plainReader, allocator, read).ok());
    EXPECT_FALSE(read.ownsDefaults());
}

TEST(SnapshotColors, ATruncatedPaletteFailsWithTheReadersError) {
    DynamicPalette palette;
    PayloadBuffer out(heapAllocator());
    palette.set(5, ColorRgb{1, 2, 3});
    ASSERT_TRUE(SnapshotColors::writePalette(out, palette).ok());
    // The cuts leave nothing, one byte less than the table (768), one less than table and bitmap
    // (800), and one less than the full 803 with its single changed colour.
    for (size_t cut : {size_t{0}, size_t{767}, size_t{799}, out.size() - 1}) {
        DynamicPalette read;
        SpanReader reader(out.bytes().first(cut));
        EXPECT_EQ(SnapshotColors::readPalette(reader, heapAllocator(), read),
                  Status(CoreError::endOfStream))
            << cut;
    }
}

}  // namespace
}  // namespace zaririrovi
