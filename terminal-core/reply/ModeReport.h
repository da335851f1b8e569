#pragma once

#include <cstdint>
#include <optional>

#include "base/ReplySink.h"

namespace zaririrovi {

enum class ModeReportValue : uint8_t {
    notRecognized = 0,
    set = 1,
    reset = 2,
    permanentlySet = 3,  // never produced
    permanentlyReset = 4,
};

// The DECRQM value of a mode. `currentBit` is the mode's current bit when it is a known mode
// (none for an unknown one); `clipboardReadInstalled` says whether the host can answer
// clipboard reads, without which mode 5522 is reported as not recognised.
ModeReportValue modeReportValue(uint16_t number, bool ansi, std::optional<bool> currentBit,
                                bool clipboardReadInstalled) noexcept;

// ESC "[" ("?" for a DEC private mode) number ";" value "$y".
inline constexpr size_t modeReportBufferSize = 13;
void writeModeReport(const ReplySink& reply, uint16_t number, bool ansi,
                     ModeReportValue value) noexcept;

}  // namespace zaririrovi
