// Turns an OSC that the VT parser has collected into one typed command, or into nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "base/Allocator.h"
#include "base/CoreLog.h"
#include "osc/AllocatorResource.h"
#include "osc/OscCollected.h"
#include "osc/OscCommand.h"

namespace zaririrovi {

inline constexpr std::uint8_t kOscTerminatorBel = 0x07;
inline constexpr std::uint8_t kOscTerminatorEsc = 0x1B;  // the ESC of ST
inline constexpr std::uint8_t kOscTerminatorCan = 0x18;
inline constexpr std::uint8_t kOscTerminatorSub = 0x1A;

class OscCommandParser {
  public:
    // Without an allocator the colour requests (OSC 4, 5, 10-19, 21, 104, 105, 110-119) are
    // refused; the allocator holds their operation lists.
    explicit OscCommandParser(Allocator* allocator = nullptr) {
        if (allocator != nullptr) resource_.emplace(*allocator);
    }

    OscCommandParser(const OscCommandParser&) = delete;
    OscCommandParser& operator=(const OscCommandParser&) = delete;

    // Called when an OSC starts: releases what the previous command owns.
    void reset();

    // The command of the collected OSC, or none. `terminator` is the byte that ended it (BEL,
    // the ESC of ST, CAN or SUB), none when unknown. The command stays valid until `reset`, and
    // its byte ranges as long as the collector's payload buffer.
    const OscCommand* end(OscCollected& collected, std::optional<std::uint8_t> terminator);

    Allocator* allocator() const { return resource_ ? &resource_->allocator() : nullptr; }

  private:
    const OscCommand* produce(OscCommandData&& data);
    const OscCommand* endNumber(OscCollected& collected, bool terminatedByBel);
    const OscCommand* captureDigits(const OscCollected& collected, bool terminatedByBel);
    const OscCommand* colorRequest(unsigned number, std::string_view payload, bool terminatedByBel);
    const OscCommand* kittyColor(std::string_view payload, bool terminatedByBel);

    std::optional<AllocatorResource> resource_;  // the operation lists' memory
    OscCommand command_;
    char digits_[8] = {};  // the digits of a prefix-only number, captured at the end
};

}  // namespace zaririrovi
