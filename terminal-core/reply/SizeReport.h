#pragma once

#include <cstdint>
#include <optional>

#include "base/CoreError.h"
#include "base/ReplyBuffer.h"
#include "base/ReplySink.h"

namespace zaririrovi {

// The size of the terminal as the host knows it.
struct SizeReport {
    uint16_t rows = 0;
    uint16_t columns = 0;
    uint32_t cellWidth = 0;   // pixels
    uint32_t cellHeight = 0;  // pixels
};

enum class SizeReportKind : uint8_t {
    inBand = 0,          // mode 2048: ESC [48; r ; c ; r*h ; c*w t
    textAreaPixels = 1,  // CSI 14 t: ESC [4; r*h ; c*w t
    cellPixels = 2,      // CSI 16 t: ESC [6; h ; w t
    textAreaCells = 3,   // CSI 18 t: ESC [8; r ; c t
    screenCells = 4,     // CSI 19 t: ESC [9; r ; c t
};

// Writes one size report (pixel products in 64 bits); WriteFailed when it does not fit.
Status encodeSizeReport(ReplyBuilder& out, SizeReportKind kind, const SizeReport& size) noexcept;

// The in-band resize notification: nothing without a size from the host.
inline constexpr size_t inBandSizeReportBufferSize = 127;
void writeInBandSizeReport(const ReplySink& reply, const std::optional<SizeReport>& size) noexcept;

}  // namespace zaririrovi
