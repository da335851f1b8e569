#pragma once

// Where a style was last found in a page's style set. Coloured output switches among a few
// dozen styles; a page's set holds hundreds, and finding one there means hashing it and walking
// its probe sequence through cold items. A hint is only a guess: the set checks the item it
// names before using it, so a stale hint (another page, a reused id) costs one look.

#include <array>
#include <cstdint>

#include "page/Style.h"

namespace zaririrovi {

class StyleIdHints {
public:
    // The hint slot of a style (0 when nothing is known).
    uint16_t& slot(const Style& style) noexcept {
        const uint64_t mixed = (style.words[0] ^ (style.words[1] << 1)) * 0x9E3779B97F4A7C15ull;
        return ids_[mixed >> (64 - slotBits)];
    }

private:
    static constexpr unsigned slotBits = 8;
    std::array<uint16_t, size_t{1} << slotBits> ids_{};
};

}  // namespace zaririrovi
