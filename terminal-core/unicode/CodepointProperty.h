#pragma once

// Per-codepoint Unicode facts the print path needs: display width and grapheme break class.
// One three-stage lookup into constant tables generated from the Unicode Character Database
// (see unicode/gen/).

#include <cstdint>

#include "unicode/UnicodeTables.h"

namespace zaririrovi {

// The grapheme break classes: the extended grapheme cluster classes, with Extend split for
// Indic conjuncts and emoji, and Extended_Pictographic split by modifier base.
enum class GraphemeBreakClass : std::uint8_t {
    other = 0,  // includes controls, CR and LF
    prepend = 1,
    regionalIndicator = 2,
    spacingMark = 3,
    hangulL = 4,
    hangulV = 5,
    hangulT = 6,
    hangulLV = 7,
    hangulLVT = 8,
    zwj = 9,
    extendEndsConjunct = 10,  // Extend that ends an Indic conjunct (U+200C)
    extendedPictographic = 11,
    emojiModifierBase = 12,  // Extended_Pictographic that takes an emoji modifier
    emojiModifier = 13,
    extend = 14,
    conjunctLinker = 15,
    spacingLinker = 16,  // starts a cluster, then links like a conjunct linker
    conjunctConsonant = 17,
};

inline constexpr unsigned kGraphemeBreakClassCount = 18;

// One 16-bit property word: bits 0-1 width, bit 2 never widens, bits 3-7 break class,
// bit 8 emoji variation base.
struct CodepointProperty {
    std::uint16_t word = 0;

    // Columns the codepoint takes on its own: 0, 1 or 2.
    constexpr unsigned width() const { return word & 0x3u; }
    // Set: joining a cluster never makes the cluster wide. Clear: joining a narrow cluster
    // widens it to two columns.
    constexpr bool neverWidens() const { return (word >> 2) & 1u; }
    constexpr GraphemeBreakClass breakClass() const {
        return static_cast<GraphemeBreakClass>((word >> 3) & 0x1Fu);
    }
    // The codepoint may be followed by a variation selector U+FE0E or U+FE0F.
    constexpr bool emojiVariationBase() const { return (word >> 8) & 1u; }
};

inline constexpr std::uint32_t kMaxTableCodepoint = 0x1FFFFF;
inline constexpr std::uint32_t kTextPresentationSelector = 0xFE0E;   // VS15
inline constexpr std::uint32_t kEmojiPresentationSelector = 0xFE0F;  // VS16

// The property index (0-30) of a codepoint; only the low 21 bits of cp are looked at.
inline std::uint16_t codepointPropertyIndex(std::uint32_t cp) {
    cp &= kMaxTableCodepoint;
    return unicode_tables::kStage2[unicode_tables::kStage1[cp >> unicode_tables::kBlockShift] +
                                   (cp & unicode_tables::kBlockMask)];
}

constexpr CodepointProperty propertyAtIndex(std::uint16_t index) {
    return CodepointProperty{unicode_tables::kPropertyWords[index]};
}

inline CodepointProperty codepointProperty(std::uint32_t cp) {
    return propertyAtIndex(codepointPropertyIndex(cp));
}

// The width printing gives a codepoint: codepoints up to U+00FF are one column and are not
// looked up (the table gives the C0 and C1 controls width 0, but the parser never prints them).
inline unsigned codepointWidth(std::uint32_t cp) {
    return cp <= 0xFF ? 1u : codepointProperty(cp).width();
}

// Sets of property indices as 64-bit masks (bit i = index i), so that a bulk writer can test
// a codepoint's class of interest with one shift and AND instead of another table.
template <typename Predicate>
constexpr std::uint64_t propertyIndexSet(Predicate predicate) {
    std::uint64_t set = 0;
    for (std::uint16_t i = 0; i < unicode_tables::kPropertyWords.size(); ++i) {
        if (predicate(propertyAtIndex(i))) set |= std::uint64_t{1} << i;
    }
    return set;
}

inline constexpr std::uint64_t kZeroWidthIndices =
    propertyIndexSet([](CodepointProperty p) { return p.width() == 0; });
inline constexpr std::uint64_t kNarrowIndices =
    propertyIndexSet([](CodepointProperty p) { return p.width() == 1; });
inline constexpr std::uint64_t kWideIndices =
    propertyIndexSet([](CodepointProperty p) { return p.width() == 2; });
inline constexpr std::uint64_t kVariationBaseIndices =
    propertyIndexSet([](CodepointProperty p) { return p.emojiVariationBase(); });
inline constexpr std::uint64_t kPictographicIndices = propertyIndexSet(
    [](CodepointProperty p) { return p.breakClass() == GraphemeBreakClass::extendedPictographic; });

constexpr bool indexInSet(std::uint64_t set, std::uint16_t index) {
    return (set >> index) & 1u;
}

}  // namespace zaririrovi
