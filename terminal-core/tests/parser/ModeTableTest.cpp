/*
 * Checks the mode table and everything derived from it against values written out by hand. A mode
 * number and its ANSI flag become a 16-bit key, the key is looked up among the sorted keys, and
 * the Mode found is both the index of its table entry and the position of its bit in the 64-bit
 * mode word. The tests follow that path in both directions, from number to mode and from mode back
 * to number. Adding, moving or removing a mode therefore means updating the literals here as well.
 */
#include <gtest/gtest.h>

#include <optional>

#include "parser/CsiCommand.h"
#include "parser/Mode.h"

namespace zaririrovi {
namespace {

TEST(ModeTable, DefaultWordIsTheTablesDefaults) {
    // 0x64002204 has bits 2, 9, 13, 26, 29 and 30 set, one for each mode that starts switched on.
    EXPECT_EQ(defaultModeWord, 0x64002204u);
    uint64_t fromTable = 0;
    size_t on = 0;
    for (const ModeInfo& info : modeTable) {
        if (info.defaultValue) {
            fromTable |= modeBit(info.mode);
            ++on;
        }
    }
    EXPECT_EQ(fromTable, defaultModeWord);
    EXPECT_EQ(on, 6u);  // SRM, 7, 25, 1007, 1035, 1036
    EXPECT_EQ(defaultModeWord & ~knownModesMask, 0u);
    // Forty-three low bits, 0 to 42, with no gaps: one per mode, the highest being 5522.
    EXPECT_EQ(knownModesMask, 0x7FFFFFFFFFFu);
}

TEST(ModeTable, BitsFollowTheTableOrder) {
    // A sample across the table: ANSI modes hold bits 0 to 3 and DEC modes start at 4. A mode
    // inserted midway shifts the bit of each one after it.
    struct Case {
        uint16_t number;
        bool ansi;
        unsigned bit;
        bool defaultValue;
    };
    const Case cases[] = {
        {2, true, 0, false},      {4, true, 1, false},      {12, true, 2, true},
        {20, true, 3, false},     {1, false, 4, false},     {7, false, 9, true},
        {12, false, 12, false},   {25, false, 13, true},    {69, false, 19, false},
        {1000, false, 20, false}, {1007, false, 26, true},  {1035, false, 29, true},
        {1036, false, 30, true},  {1049, false, 35, false}, {2026, false, 37, false},
        {2048, false, 41, false}, {5522, false, 42, false},
    };
    for (const Case& c : cases) {
        const std::optional<Mode> mode = lookupMode(c.number, c.ansi);
        ASSERT_TRUE(mode.has_value()) << c.number << (c.ansi ? " ansi" : " dec");
        EXPECT_EQ(static_cast<unsigned>(*mode), c.bit) << c.number;
        EXPECT_EQ(modeInfo(*mode).number, c.number);
        EXPECT_EQ(modeInfo(*mode).ansi, c.ansi);
        EXPECT_EQ(modeInfo(*mode).defaultValue, c.defaultValue) << c.number;
        // The shift needs a 64-bit one, since bits run up to 42 and would overflow an int.
        EXPECT_EQ(modeBit(*mode), uint64_t{1} << c.bit);
    }
}

TEST(ModeTable, SortedKeysAreTheDecNumbersThen5522ThenTheAnsiKeys) {
    // ANSI keys sort last because bit 15 makes them larger than any DEC number: ANSI 12 is 0x800C.
    // If modeCount grows and this list does not, the spare slots are zero and the comparison
    // fails.
    const std::array<uint16_t, modeCount> expected{
        1,    3,    4,    5,    6,    7,    8,      9,      12,     25,    40,
        45,   47,   66,   67,   69,   1000, 1002,   1003,   1004,   1005,  1006,
        1007, 1015, 1016, 1035, 1036, 1039, 1045,   1047,   1048,   1049,  2004,
        2026, 2027, 2031, 2033, 2048, 5522, 0x8002, 0x8004, 0x800C, 0x8014};
    EXPECT_EQ(sortedModeKeys, expected);
    for (uint16_t key : sortedModeKeys) {
        // Each key must lead to a mode whose own entry gives the same key back.
        const std::optional<Mode> mode = modeFromKey(key);
        ASSERT_TRUE(mode.has_value()) << key;
        EXPECT_EQ(modeInfo(*mode).key(), key);
    }
}

TEST(ModeTable, LookupTellsAnsiFromDecAndRefusesUnknownNumbers) {
    struct Case {
        uint16_t number;
        bool ansi;
        std::optional<Mode> expected;
    };
    const Case cases[] = {
        {4, true, Mode::insert},         // ANSI 4 is IRM ...
        {4, false, Mode::smoothScroll},  // ... DEC 4 is DECSCLM
        {12, true, Mode::sendReceive},  {12, false, Mode::cursorBlinking},
        {20, true, Mode::newLine},      {2, true, Mode::keyboardLocked},
        {1, true, std::nullopt},   // only DEC 1 exists
        {2, false, std::nullopt},  // only ANSI 2 exists
        {20, false, std::nullopt},      {0, false, std::nullopt},
        {0, true, std::nullopt},        {10, false, std::nullopt},
        {1001, false, std::nullopt},  // a gap inside 1000-1049
        {2005, false, std::nullopt},  // a gap inside 2004-2048
        {5521, false, std::nullopt},    {9999, false, std::nullopt},
        {0x8004, false, std::nullopt},  // bit 15 already set: never a mode
        {0x8004, true, std::nullopt},   {0xFFFF, false, std::nullopt},
        {5522, true, std::nullopt},
    };
    for (const Case& c : cases) {
        // Without the bit 15 rule, DEC 0x8004 would form the same key as ANSI 4 and wrongly find
        // Mode::insert.
        EXPECT_EQ(lookupMode(c.number, c.ansi), c.expected)
            << c.number << (c.ansi ? " ansi" : " dec");
    }
}

TEST(ModeTable, KeysCarryTheAnsiBit) {
    EXPECT_EQ(modeKey(4, true), std::optional<uint16_t>(0x8004));
    EXPECT_EQ(modeKey(4, false), std::optional<uint16_t>(4));
    EXPECT_EQ(modeKey(0x8000, false), std::nullopt);
    // The largest number that fits still gets a key although no mode has it: modeKey only checks
    // the range, and modeFromKey refuses 0xFFFF below.
    EXPECT_EQ(modeKey(0x7FFF, true), std::optional<uint16_t>(0xFFFF));
    EXPECT_EQ(modeFromKey(0x8004), Mode::insert);
    EXPECT_EQ(modeFromKey(4), Mode::smoothScroll);
    EXPECT_EQ(modeFromKey(0x8001), std::nullopt);
    EXPECT_EQ(modeFromKey(0), std::nullopt);
    EXPECT_EQ(modeFromKey(0xFFFF), std::nullopt);
}

// The CSI mode command hands out the same keys the table is searched by.
TEST(ModeTable, CsiModeCommandKeysFindEveryMode) {
    for (const ModeInfo& info : modeTable) {
        CsiCommand::Modes modes{CsiCommand::ModeAction::set, info.ansi, {}};
        // The braces above leave the number list empty, so the value and the count are both set by
        // hand before index 0 is asked for.
        modes.numbers.values[0] = info.number;
        modes.numbers.count = 1;
        const std::optional<uint16_t> key = modes.modeKey(0);
        ASSERT_TRUE(key.has_value()) << info.number;
        EXPECT_EQ(modeFromKey(*key), info.mode) << info.number;
    }
}

}  // namespace
}  // namespace zaririrovi
