/*
 * Finds a mode by binary search over a key-ordered table that is built at compile time. Static
 * assertions beside it check that the keys are distinct and that the mode table follows bit order.
 */
#include "parser/Mode.h"

#include <algorithm>

namespace zaririrovi {

namespace {

struct KeyedMode {
    uint16_t key;
    Mode mode;
};

// The table ordered by key, for a binary search.
constexpr std::array<KeyedMode, modeCount> modesByKey() noexcept {
    std::array<KeyedMode, modeCount> byKey{};
    for (size_t i = 0; i < modeCount; ++i) {
        const uint16_t key = sortedModeKeys[i];
        for (const ModeInfo& info : modeTable) {
            if (info.key() == key) byKey[i] = KeyedMode{key, info.mode};
        }
    }
    return byKey;
}

constexpr std::array<KeyedMode, modeCount> keyedModes = modesByKey();

constexpr bool keysAreDistinct() noexcept {
    for (size_t i = 1; i < modeCount; ++i) {
        if (sortedModeKeys[i - 1] >= sortedModeKeys[i]) return false;
    }
    return true;
}
static_assert(keysAreDistinct(), "two modes share a key");

constexpr bool tableIsInBitOrder() noexcept {
    for (size_t i = 0; i < modeCount; ++i) {
        if (static_cast<size_t>(modeTable[i].mode) != i) return false;
    }
    return true;
}
// modeInfo indexes the table by the mode's value, so a misplaced row would return another mode's
// number and default.
static_assert(tableIsInBitOrder(), "the mode table must list the modes by bit");

}  // namespace

std::optional<Mode> modeFromKey(uint16_t key) noexcept {
    const auto* found = std::lower_bound(
        keyedModes.begin(), keyedModes.end(), key,
        [](const KeyedMode& entry, uint16_t wanted) { return entry.key < wanted; });
    // lower_bound stops at the first key not below the wanted one: 13 lands on 25, so equality
    // must still be tested.
    if (found == keyedModes.end() || found->key != key) return std::nullopt;
    return found->mode;
}

}  // namespace zaririrovi
