#pragma once

// The process-wide record of once-only log warnings: 16 slots of keys shared by every
// terminal. A warning with a key is logged only by the call that puts its key into the set;
// once all 16 slots hold keys, no once-only warning is logged again. Lock-free: slots are
// claimed with a compare-and-swap, scanned in the same order by every thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zaririrovi {

class LogOnceSet final {
  public:
    static constexpr std::size_t kSlotCount = 16;
    static constexpr std::uint32_t kFreeSlot = 0xFFFFFFFF;

    LogOnceSet() noexcept;
    LogOnceSet(const LogOnceSet&) = delete;
    LogOnceSet& operator=(const LogOnceSet&) = delete;

    // True when this call entered the key, so the warning is to be logged; false when the key
    // was already present (whichever warning put it there) or the set is full.
    bool claim(std::uint16_t key) noexcept;

    // The set the core's warnings share; it lives as long as the process and is never emptied.
    static LogOnceSet& shared() noexcept;

  private:
    std::array<std::atomic<std::uint32_t>, kSlotCount> slots_;
};

}  // namespace zaririrovi
