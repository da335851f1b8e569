#pragma once

// Where a style was last found in a page's style set. Coloured output switches among a few
// dozen styles; a page's set holds hundreds, and finding one there means hashing it and walking
// its probe sequence through cold items. A hint is only a guess: the set checks the item it
// names before using it, so a stale hint (another page, a reused id) costs one look. Each slot
// keeps a tag of the style it was given for, so a style never seen there (most of them in
// truecolour output) gets no hint and costs no look into the page, but for a tag collision.

#include <array>
#include <cstdint>

#include "page/Style.h"

namespace zaririrovi {

class StyleIdHints {
public:
    // The id last remembered for `style` (0 when nothing is known).
    uint16_t hint(const Style& style) const noexcept {
        const uint64_t mixed = mix(style);
        const Entry& entry = ids_[slotOf(mixed)];
        return entry.tag == tagOf(mixed) ? entry.id : 0;
    }
    void remember(const Style& style, uint16_t id) noexcept {
        const uint64_t mixed = mix(style);
        ids_[slotOf(mixed)] = Entry{tagOf(mixed), id};
    }

private:
    struct Entry {
        uint32_t tag = 0;
        uint16_t id = 0;
    };
    static constexpr unsigned slotBits = 8;

    static uint64_t mix(const Style& style) noexcept {
        return (style.words[0] ^ (style.words[1] << 1)) * 0x9E3779B97F4A7C15ull;
    }
    static size_t slotOf(uint64_t mixed) noexcept {
        return static_cast<size_t>(mixed >> (64 - slotBits));
    }
    // The high half: it depends on every bit of the style, the low half only on the low bits.
    static uint32_t tagOf(uint64_t mixed) noexcept { return static_cast<uint32_t>(mixed >> 32); }

    std::array<Entry, size_t{1} << slotBits> ids_{};
};

}  // namespace zaririrovi
