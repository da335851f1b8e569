#pragma once

// Where a style was last found in a page's style set. Coloured output switches among a few
// dozen styles; a page's set holds hundreds, and finding one there means hashing it and walking
// its probe sequence through cold items. A hint is only a guess: the set checks the item it
// names before using it, so a stale hint (another page, a reused id) costs one look. Each slot
// keeps the style it was given for, so a style never seen there (most of them in truecolour
// output) gets no hint and costs no look into the page.

#include <array>
#include <cstdint>

#include "page/Style.h"

namespace zaririrovi {

class StyleIdHints {
public:
    // The id last remembered for `style` (0 when nothing is known).
    uint16_t hint(const Style& style) const noexcept {
        const Entry& entry = ids_[slotOf(style)];
        return entry.style == style ? entry.id : 0;
    }
    void remember(const Style& style, uint16_t id) noexcept {
        Entry& entry = ids_[slotOf(style)];
        entry.style = style;
        entry.id = id;
    }

private:
    struct Entry {
        Style style;
        uint16_t id = 0;
    };
    static constexpr unsigned slotBits = 8;

    static size_t slotOf(const Style& style) noexcept {
        const uint64_t mixed = (style.words[0] ^ (style.words[1] << 1)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(mixed >> (64 - slotBits));
    }

    std::array<Entry, size_t{1} << slotBits> ids_{};
};

}  // namespace zaririrovi
