#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "unicode/CodepointProperty.h"

namespace zaririrovi {
namespace {

using C = GraphemeBreakClass;

struct Row {
    unsigned width;
    bool neverWidens;
    C cls;
    bool variationBase;
    std::uint32_t first;  // first codepoint with this property index
};

// The property words by index. The numbering is an interface: index sets are tested with
// 64-bit masks, so a regeneration that shifts it must fail here.
const Row kRows[] = {
    {0, true, C::other, false, 0x0000},
    {1, false, C::other, false, 0x0020},
    {1, false, C::other, true, 0x0023},
    {1, false, C::extendedPictographic, true, 0x00A9},
    {0, true, C::extend, false, 0x0300},
    {1, true, C::prepend, false, 0x0600},
    {1, false, C::spacingMark, false, 0x0903},
    {1, false, C::conjunctConsonant, false, 0x0915},
    {0, true, C::conjunctLinker, false, 0x094D},
    {1, false, C::extend, false, 0x09BE},
    {2, false, C::hangulL, false, 0x1100},
    {0, true, C::hangulL, false, 0x115F},
    {0, true, C::hangulV, false, 0x1160},
    {0, true, C::hangulT, false, 0x11A8},
    {1, false, C::conjunctLinker, false, 0x1B44},
    {1, false, C::spacingLinker, false, 0x1CF5},
    {0, true, C::extendEndsConjunct, false, 0x200C},
    {0, true, C::zwj, false, 0x200D},
    {2, false, C::extendedPictographic, true, 0x231A},
    {2, false, C::other, false, 0x2329},
    {1, false, C::emojiModifierBase, true, 0x261D},
    {2, false, C::emojiModifierBase, true, 0x270A},
    {2, false, C::extend, false, 0x302E},
    {2, false, C::hangulLV, false, 0xAC00},
    {2, false, C::hangulLVT, false, 0xAC01},
    {1, false, C::extendedPictographic, false, 0x1F02C},
    {2, false, C::extendedPictographic, false, 0x1F0CF},
    {2, false, C::regionalIndicator, false, 0x1F1E6},
    {2, false, C::emojiModifierBase, false, 0x1F385},
    {2, true, C::emojiModifier, false, 0x1F3FB},
    {1, true, C::other, false, 0x110000},
};

TEST(CodepointProperty, PropertyWordsByIndex) {
    ASSERT_EQ(std::size(kRows), unicode_tables::kPropertyWords.size());
    for (std::uint16_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(i);
        const CodepointProperty p = propertyAtIndex(i);
        EXPECT_EQ(p.width(), kRows[i].width);
        EXPECT_EQ(p.neverWidens(), kRows[i].neverWidens);
        EXPECT_EQ(p.breakClass(), kRows[i].cls);
        EXPECT_EQ(p.emojiVariationBase(), kRows[i].variationBase);
        EXPECT_EQ(p.word >> 9, 0u);
        EXPECT_EQ(codepointPropertyIndex(kRows[i].first), i);
        // Indices are numbered in order of their first codepoint.
        for (std::uint32_t cp = i == 0 ? 0 : kRows[i - 1].first; cp < kRows[i].first; ++cp) {
            ASSERT_LT(codepointPropertyIndex(cp), i) << std::hex << cp;
        }
    }
}

TEST(CodepointProperty, StagesStayInBounds) {
    for (std::size_t block = 0; block < unicode_tables::kStage1Size; ++block) {
        const std::uint16_t offset = unicode_tables::kStage1[block];
        EXPECT_EQ(offset % 256, 0u);
        ASSERT_LE(offset + 256u, unicode_tables::kStage2Size);
    }
    for (std::size_t i = 0; i < unicode_tables::kStage2Size; ++i) {
        ASSERT_LT(unicode_tables::kStage2[i], unicode_tables::kPropertyWords.size());
    }
    // Only the low 21 bits are looked at, so any 32-bit value is a safe key.
    EXPECT_EQ(codepointPropertyIndex(0xFFFFFFFFu), codepointPropertyIndex(0x1FFFFF));
    EXPECT_EQ(codepointPropertyIndex(0x00200041u), codepointPropertyIndex(0x41));
}

struct Expectation {
    std::uint32_t cp;
    unsigned width;
    C cls;
    bool variationBase;
};

// Values as the Unicode Character Database 16.0 gives them (East_Asian_Width, general category,
// Grapheme_Cluster_Break, Indic_Conjunct_Break, emoji data, emoji variation sequences), with the
// terminal's overrides noted.
TEST(CodepointProperty, AgreesWithUnicodeData) {
    const Expectation cases[] = {
        {0x0041, 1, C::other, false},                  // Na, Lu
        {0x000A, 0, C::other, false},                  // LF is plain Other here
        {0x00AD, 0, C::other, false},                  // soft hyphen, Cf Control
        {0x200B, 0, C::other, false},                  // zero width space, Cf Control
        {0x0300, 0, C::extend, false},                 // A, Mn, InCB Extend
        {0x0600, 1, C::prepend, false},                // Cf Prepend keeps its column
        {0x0903, 1, C::spacingMark, false},            // Mc SpacingMark
        {0x0E33, 1, C::spacingMark, false},            // Lo SpacingMark
        {0x0915, 1, C::conjunctConsonant, false},      // InCB Consonant
        {0x094D, 0, C::conjunctLinker, false},         // InCB Linker
        {0x09BE, 1, C::extend, false},                 // Mc Extend
        {0x1100, 2, C::hangulL, false},                // W, L
        {0x115F, 0, C::hangulL, false},                // W, but a filler: width 0
        {0x1160, 0, C::hangulV, false},                // V
        {0x11A8, 0, C::hangulT, false},                // T
        {0xAC00, 2, C::hangulLV, false},               // W, LV
        {0xD7A3, 2, C::hangulLVT, false},              // W, LVT
        {0x200C, 0, C::extendEndsConjunct, false},     // Extend, not InCB Extend
        {0x200D, 0, C::zwj, false},                    // ZWJ
        {0x2329, 2, C::other, false},                  // W
        {0x231A, 2, C::extendedPictographic, true},    // W, emoji presentation
        {0x2764, 1, C::extendedPictographic, true},    // N, text-default emoji
        {0x2388, 1, C::other, false},                  // pictographic but not emoji: text
        {0x2630, 2, C::other, false},                  // W, pictographic but not emoji: text
        {0x261D, 1, C::emojiModifierBase, true},       // N modifier base
        {0x270A, 2, C::emojiModifierBase, true},       // W modifier base
        {0x302E, 2, C::extend, false},                 // W, Mc Extend
        {0x3000, 2, C::other, false},                  // F
        {0x3164, 0, C::other, false},                  // W, but a Hangul filler: width 0
        {0x4E00, 2, C::other, false},                  // W
        {0xFE0E, 0, C::extend, false},                 // VS15
        {0xFE0F, 0, C::extend, false},                 // VS16
        {0xFF01, 2, C::other, false},                  // F
        {0xFF61, 1, C::other, false},                  // H
        {0xFFA0, 0, C::other, false},                  // H, but a Hangul filler: width 0
        {0xD800, 0, C::other, false},                  // surrogate
        {0xE000, 1, C::other, false},                  // A, private use
        {0x1B44, 1, C::conjunctLinker, false},         // Mc virama, linker
        {0x1CF5, 1, C::spacingLinker, false},          // Lo consonant with stacker
        {0x11A3A, 1, C::spacingLinker, false},         // Prepend in the data
        {0x1F02C, 1, C::extendedPictographic, false},  // unassigned pictographic
        {0x1F0CF, 2, C::extendedPictographic, false},  // W emoji
        {0x1F1E6, 2, C::regionalIndicator, false},     // N but emoji presentation: 2
        {0x1F385, 2, C::emojiModifierBase, false},     // W modifier base
        {0x1F3FB, 2, C::emojiModifier, false},         // W, Extend in the data
        {0x1F44D, 2, C::emojiModifierBase, true},      // W modifier base with variations
        {0x1F600, 2, C::extendedPictographic, false},  // W emoji
        {0x20000, 2, C::other, false},                 // W, plane 2
        {0x3FFFD, 2, C::other, false},                 // W, unassigned plane 3
        {0xE0001, 0, C::other, false},                 // Cf Control
        {0xE0020, 0, C::extend, false},                // tag, Cf Extend
        {0x10FFFF, 1, C::other, false},                // unassigned
        {0x110000, 1, C::other, false},                // beyond Unicode
        {0x1FFFFF, 1, C::other, false},
    };
    for (const Expectation& e : cases) {
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << e.cp);
        const CodepointProperty p = codepointProperty(e.cp);
        EXPECT_EQ(p.width(), e.width);
        EXPECT_EQ(p.breakClass(), e.cls);
        EXPECT_EQ(p.emojiVariationBase(), e.variationBase);
    }
    EXPECT_EQ(codepointPropertyIndex(0x110000), 30);
    EXPECT_EQ(codepointPropertyIndex(0x1ABCDE), 30);
}

TEST(CodepointProperty, IndexSets) {
    auto set = [](std::initializer_list<unsigned> indices) {
        std::uint64_t s = 0;
        for (unsigned i : indices) s |= std::uint64_t{1} << i;
        return s;
    };
    EXPECT_EQ(kZeroWidthIndices, set({0, 4, 8, 11, 12, 13, 16, 17}));
    EXPECT_EQ(kWideIndices, set({10, 18, 19, 21, 22, 23, 24, 26, 27, 28, 29}));
    EXPECT_EQ(kNarrowIndices | kWideIndices | kZeroWidthIndices, (std::uint64_t{1} << 31) - 1);
    EXPECT_EQ(kVariationBaseIndices, set({2, 3, 18, 20, 21}));
    EXPECT_EQ(kPictographicIndices, set({3, 18, 25, 26}));
    EXPECT_TRUE(indexInSet(kWideIndices, codepointPropertyIndex(0x4E00)));
    EXPECT_FALSE(indexInSet(kWideIndices, codepointPropertyIndex(0x2764)));
}

TEST(CodepointProperty, PrintedWidth) {
    // Latin-1, controls included, is one column without a lookup.
    for (std::uint32_t cp = 0; cp <= 0xFF; ++cp) EXPECT_EQ(codepointWidth(cp), 1u) << cp;
    const std::pair<std::uint32_t, unsigned> cases[] = {
        {0x0100, 1},  {0x0301, 0},  {0x0483, 0},   {0x200B, 0},   {0x4E2D, 2},
        {0xAC00, 2},  {0x1F600, 2}, {0x2764, 1},   {0xFE0F, 0},   {0x1F1FA, 2},
        {0x1F3FF, 2}, {0x3164, 0},  {0x115F, 0},   {0x1160, 0},   {0x11A8, 0},
        {0xFF21, 2},  {0xFF71, 1},  {0x10FFFF, 1}, {0x1FFFFF, 1},
    };
    for (const auto& [cp, width] : cases) EXPECT_EQ(codepointWidth(cp), width) << std::hex << cp;
}

}  // namespace
}  // namespace zaririrovi
