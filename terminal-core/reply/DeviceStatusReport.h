#pragma once

#include <cstdint>
#include <optional>

#include "base/ReplySink.h"

namespace zaririrovi {

// The device status requests, as the CSI table hands them over: bit 15 marks "?".
enum class DeviceStatusRequest : uint16_t {
    operatingStatus = 5,
    cursorPosition = 6,
    decCursorPosition = 0x8006,  // ? 6
    colorScheme = 0x83E4,        // ? 996
    status999 = 0x83E6,          // ? 998
};

// Where the cursor is, for the position reports (all 0-based).
struct CursorPositionInput {
    uint32_t x = 0;
    uint32_t y = 0;
    bool originMode = false;  // DEC mode 6: counted from the top and left margins
    uint32_t topMargin = 0;
    uint32_t leftMargin = 0;
};

inline constexpr size_t cursorReportBufferSize = 64;
inline constexpr size_t schemeReportBufferSize = 9;

// ESC "[0n".
void writeOperatingStatus(const ReplySink& reply) noexcept;
// CPR: ESC "[" row ";" column "R"; the DEC form ESC "[?" row ";" column ";1R". 1-based; in
// origin mode from the margins, a cursor above or left of them counting as 0 before the 1.
void writeCursorPosition(const ReplySink& reply, const CursorPositionInput& cursor,
                         bool decForm) noexcept;
// ESC "[?997;1n" for dark (host answer 1), ESC "[?997;2n" for light (0); nothing without an
// answer.
void writeColorSchemeReport(const ReplySink& reply, std::optional<uint32_t> hostAnswer) noexcept;
// ESC "[?999;1n" when the terminal's colour-scheme flag is set, ESC "[?999;2n" when clear; also
// what setting mode 2033 sends.
void writeStatus999(const ReplySink& reply, bool colorSchemeFlag) noexcept;

}  // namespace zaririrovi
