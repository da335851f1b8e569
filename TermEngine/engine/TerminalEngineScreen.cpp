// Screen queries (the lines of the active area, a screen row's text) and the user's clear-screen
// action.
#include <algorithm>

#include "TermEngine/engine/TerminalEngine.h"

namespace TermEngine {
namespace {

// The home, erase-display and erase-scrollback a program would write.
constexpr std::string_view kClearSequence = "\033[H\033[2J\033[3J";
constexpr std::uint8_t kFormFeed = 0x0C;

}  // namespace

bool TerminalEngine::isMouseReportingActive() const {
    return locked([&] { return core_.mouseReportingActive(); });
}

bool TerminalEngine::isAlternateScreenActive() const {
    return locked([&] { return core_.alternateScreenActive(); });
}

bool TerminalEngine::clearScreen() {
    if (locked([&] { return core_.alternateScreenActive(); })) return false;
    feedOutputText(kClearSequence);
    // The screen is cleared either way; a selection the core keeps only highlights blank cells.
    [[maybe_unused]] const bool selectionCleared =
        locked([&] { return core_.setSelection(nullptr); });
    const std::uint8_t formFeed = kFormFeed;
    if (writeToPTY) writeToPTY(Bytes(&formFeed, 1));
    return true;
}

std::string TerminalEngine::screenRowText(std::int64_t row, std::uint32_t columns,
                                          bool trimTrailing) const {
    if (row < 0 || row > UINT32_MAX) return {};
    return locked([&] {
        return core_.rowText(TESSELT_POINT_SCREEN, static_cast<std::uint32_t>(row), columns,
                             trimTrailing);
    });
}

std::vector<std::string> TerminalEngine::viewportLines() const {
    return locked([&] {
        const std::uint16_t rows = core_.viewportRowCount();
        const std::uint16_t columns = core_.columnCount();
        const std::int64_t top = std::max<std::int64_t>(0, core_.totalRows() - rows);
        // Resolving drops exclusions whose rows the scrollback discarded: bookkeeping, not content.
        const std::optional<OutputExclusions::RowRanges> excluded =
            const_cast<TerminalEngine*>(this)->exclusions_.excludedOutputRanges();
        std::vector<std::string> lines;
        lines.reserve(rows);
        for (std::uint32_t row = 0; row < rows; ++row) {
            if (!excluded || OutputExclusions::rowsMeet(*excluded, top + row, top + row)) {
                lines.emplace_back();
            } else {
                lines.push_back(core_.rowText(TESSELT_POINT_ACTIVE, row, columns));
            }
        }
        return lines;
    });
}

}  // namespace TermEngine
