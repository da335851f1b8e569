/*
 * Keys fill the slots from the front and are never removed, so a scan that reaches a free slot has
 * already passed the keys entered before it.
 */
#include "base/LogOnceSet.h"

namespace zaririrovi {

LogOnceSet::LogOnceSet() noexcept {
    for (auto& slot : slots_) slot.store(kFreeSlot, std::memory_order_relaxed);
}

bool LogOnceSet::claim(std::uint16_t key) noexcept {
    for (auto& slot : slots_) {
        std::uint32_t seen = slot.load(std::memory_order_acquire);
        if (seen == key) return false;
        if (seen != kFreeSlot) continue;
        // On failure this loads the winner's key into seen; a different key sends the scan to the
        // next slot.
        if (slot.compare_exchange_strong(seen, key, std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
            return true;
        }
        // Another thread took the slot first: it may have entered this very key.
        if (seen == key) return false;
    }
    return false;
}

LogOnceSet& LogOnceSet::shared() noexcept {
    static LogOnceSet set;
    return set;
}

}  // namespace zaririrovi
