/*
 * Pins down the values of small terminal state records: the packed flag word, the full-screen
 * scrolling region, and the default options and cursor settings. The flag tests compare raw words
 * as well as accessor results, so moving a bit breaks them even when getters and setters still
 * agree with each other.
 */
#include <gtest/gtest.h>

#include <optional>

#include "screen/ScrollingRegion.h"
#include "terminal/CursorDefaults.h"
#include "terminal/TerminalFlags.h"
#include "terminal/TerminalOptions.h"

namespace zaririrovi {
namespace {

// 0x1C00 is bits 10, 11 and 12; the argument lands in bits 5 to 9. For example, 5 gives 0x1C00 |
// 0xA0 = 0x1CA0, and 0xFF is cut to 31 so it cannot spill into bit 10.
TEST(TerminalFlags, InitialWord) {
    EXPECT_EQ(TerminalFlags::initial(0).word, 0x1C00u);
    EXPECT_EQ(TerminalFlags::initial(5).word, 0x1C00u | 5u << 5);
    EXPECT_EQ(TerminalFlags::initial(31).word, 0x1C00u | 31u << 5);
    EXPECT_EQ(TerminalFlags::initial(0xFF).word, 0x1C00u | 31u << 5);  // five bits only
    const TerminalFlags flags = TerminalFlags::initial(0);
    EXPECT_TRUE(flags.test(TerminalFlags::colorSchemeBit));
    EXPECT_TRUE(flags.test(TerminalFlags::cursorAnchoredResizeBit));
    EXPECT_EQ(flags.shiftEscape(), std::nullopt);
}

TEST(TerminalFlags, FullResetKeepsOnlyItsBits) {
    struct Case {
        uint32_t before;
        uint8_t checksumDefault;
        uint32_t after;
    };
    // 0xE01800 is the kept bits 11, 12 and 21 to 23, while 0x400 and 0x40000 are bits 10 and 18,
    // set whatever the word held. In the last case bit 18 is also part of 0x1F0000, yet it ends up
    // set because the reset turns it on again.
    const Case cases[] = {
        // Every used bit set: 11, 12, 21-23 kept; 10 and 18 set; the five bits from the default.
        {0xFFFFFF, 0, 0xE01800 | 0x400 | 0x40000},
        {0xFFFFFF, 3, 0xE01800 | 0x400 | 0x40000 | 3u << 5},
        // Nothing set: bits 10 and 18 only (colour scheme and anchored resize stay off).
        {0, 0, 0x400 | 0x40000},
        // The change flags, shift-escape, bit 13 and the old five bits are dropped.
        {0x1F0000 | 0x2000 | 0x18 | 0x3E0, 1, 0x400 | 0x40000 | 1u << 5},
    };
    for (const Case& c : cases) {
        TerminalFlags flags{c.before};
        flags.fullReset(c.checksumDefault);
        EXPECT_EQ(flags.word, c.after) << std::hex << c.before;
    }
}

TEST(TerminalFlags, ChangeFlagsAreTakenTogether) {
    TerminalFlags flags = TerminalFlags::initial(0);
    flags.set(TerminalFlags::colorsChangedBit, true);
    flags.set(TerminalFlags::screenChangedBit, true);
    flags.set(TerminalFlags::apcChangedBit, true);
    // The three flags are bits 16, 18 and 20. Taking returns and clears them in one call, so the
    // second call gives 0 and the rest of the word is untouched.
    EXPECT_EQ(flags.takeChanges(), 0x150000u);
    EXPECT_EQ(flags.takeChanges(), 0u);
    EXPECT_EQ(flags.word, 0x1C00u);
}

TEST(TerminalFlags, ShiftEscapeAndChecksumSettingFields) {
    TerminalFlags flags = TerminalFlags::initial(7);
    // The empty value comes last, after true, so the setter also has to clear bits it set earlier.
    for (std::optional<bool> value :
         {std::optional<bool>(false), std::optional<bool>(true), std::optional<bool>()}) {
        flags.setShiftEscape(value);
        EXPECT_EQ(flags.shiftEscape(), value);
        EXPECT_EQ(flags.checksumSetting(), 7);
    }
    flags.setShiftEscape(true);
    // True is stored as 2 in bits 3 and 4; zero there already means no value, as the initial word
    // shows.
    EXPECT_EQ(flags.word >> 3 & 3, 2u);
    // Going from 7 to 22 needs bits cleared as well as set: merely OR-ing them would give 23.
    flags.setChecksumSetting(22);
    EXPECT_EQ(flags.checksumSetting(), 22);
    EXPECT_EQ(flags.shiftEscape(), std::optional<bool>(true));
    EXPECT_EQ(flags.word & ~TerminalFlags::usedMask, 0u);
}

TEST(ScrollingRegion, FullScreen) {
    // Bounds are inclusive, so 24 rows end at 23 and 80 columns at 79.
    EXPECT_EQ(ScrollingRegion::full(24, 80), (ScrollingRegion{0, 23, 0, 79}));
    EXPECT_EQ(ScrollingRegion::full(1, 1), (ScrollingRegion{0, 0, 0, 0}));
}

TEST(TerminalOptions, DefaultsAreTheCConstructorValues) {
    const TerminalOptions options;
    EXPECT_EQ(options.scrollbackByteLimit, std::optional<uint64_t>(10'000));
    EXPECT_EQ(options.scrollbackRowLimit, std::nullopt);
    EXPECT_EQ(options.defaultModes, 0x64002204u);
    EXPECT_EQ(options.imageStorageLimit, 10'000'000u);
    EXPECT_EQ(options.imageStorageWords, (std::array<uint64_t, 4>{0, 0, 1, 0}));
    EXPECT_EQ(options.defaultCursorShape, CursorShape::block);
    EXPECT_EQ(options.defaultCursorBlink, std::optional<bool>(false));
    EXPECT_EQ(options.defaultChecksumSetting, 0);
    // Compares addresses: the default palette must refer to the shared builtin table, and an equal
    // copy would fail.
    EXPECT_EQ(&options.colors.palette.defaults(), &builtinPalette);
    EXPECT_FALSE(options.colors.palette.hasChanges());
    EXPECT_EQ(options.colors.foreground, DynamicColor{});
    EXPECT_EQ(options.colors.background, DynamicColor{});
    EXPECT_EQ(options.colors.cursor, DynamicColor{});

    // Shape and blink must agree with defaultCursorShape and defaultCursorBlink above.
    const CursorDefaults cursor;
    EXPECT_TRUE(cursor.styleIsDefault);
    EXPECT_EQ(cursor.shape, CursorShape::block);
    EXPECT_EQ(cursor.blink, std::optional<bool>(false));
}

}  // namespace
}  // namespace zaririrovi
