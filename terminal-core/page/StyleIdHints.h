#pragma once

// Where a style was last found in a page's style set. Coloured output switches among a few
// dozen to a few hundred styles; a page's set holds hundreds, and finding one there means hashing
// it and walking its probe sequence through cold items. A hint is only a guess: the set checks the
// item it names before using it, so a stale hint (another page, a reused id) costs one look. Each
// entry keeps a tag of the style it was given for, so a style never seen there (most of them in
// truecolour output) gets no hint and costs no look into the page, but for a tag collision. Two
// entries per slot, the newer first, so two styles of one slot (a 256-colour palette spreads over
// most slots) keep their hints instead of taking turns.

#include <array>
#include <cstdint>

#include "page/Style.h"

namespace zaririrovi {

class StyleIdHints {
public:
    // The id last remembered for `style` (0 when nothing is known).
    uint16_t hint(const Style& style) const noexcept {
        const uint64_t mixed = mix(style);
        const Slot& slot = slots_[slotOf(mixed)];
        const uint32_t tag = tagOf(mixed);
        if (slot.newer.tag == tag) return slot.newer.id;
        return slot.older.tag == tag ? slot.older.id : 0;
    }
    void remember(const Style& style, uint16_t id) noexcept {
        const uint64_t mixed = mix(style);
        Slot& slot = slots_[slotOf(mixed)];
        const uint32_t tag = tagOf(mixed);
        if (slot.newer.tag != tag) slot.older = slot.newer;
        slot.newer = Entry{tag, id};
    }

private:
    struct Entry {
        uint32_t tag = 0;
        uint16_t id = 0;
    };
    struct Slot {
        Entry newer;
        Entry older;
    };
    static constexpr unsigned slotBits = 9;

    static uint64_t mix(const Style& style) noexcept {
        return (style.words[0] ^ (style.words[1] << 1)) * 0x9E3779B97F4A7C15ull;
    }
    static size_t slotOf(uint64_t mixed) noexcept {
        return static_cast<size_t>(mixed >> (64 - slotBits));
    }
    // The high half: it depends on every bit of the style, the low half only on the low bits.
    static uint32_t tagOf(uint64_t mixed) noexcept { return static_cast<uint32_t>(mixed >> 32); }

    std::array<Slot, size_t{1} << slotBits> slots_{};
};

}  // namespace zaririrovi
