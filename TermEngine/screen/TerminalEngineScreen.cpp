// Screen queries and the user's clear-screen action.
#include "TermEngine/engine/TerminalEngine.h"
#include "TermText/text/Utf8Encoding.h"

namespace TermEngine {
namespace {

// Code points one cell holds that a reader takes in.
constexpr std::size_t kCellCodepoints = 16;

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

// Refuses on the alternate screen, where a full-screen program owns the display. The sequence goes
// through the same path as program output, so the engine handles it like a clear the program wrote
// itself.
bool TerminalEngine::clearScreen() {
    if (locked([&] { return core_.alternateScreenActive(); })) return false;
    feedOutputText(kClearSequence);
    // The screen is cleared either way; a selection the core keeps only highlights blank cells.
    [[maybe_unused]] const bool selectionCleared =
        locked([&] { return setSelectionLocked(nullptr); });
    // The program behind the terminal knows nothing of the clear above. The form feed is what
    // Ctrl+L sends, on which common shells redraw their prompt. Without a writer the clear still
    // counts as done.
    const std::uint8_t formFeed = kFormFeed;
    if (writeToPTY) writeToPTY(Bytes(&formFeed, 1));
    return true;
}

// Takes no lock, so the caller must hold it, as screenRowText does. The columns argument is the
// end of the range, not a count: from column 5 with columns 10 it reads cells 5 to 9.
std::string TerminalEngine::rowText(TesseltPointTag space, std::uint32_t row, std::uint32_t columns,
                                    bool trimTrailing, std::uint32_t firstColumn) const {
    std::string text;
    std::uint32_t codepoints[kCellCodepoints];
    for (std::uint32_t column = firstColumn; column < columns; ++column) {
        TesseltPoint point{};
        point.tag = space;
        point.value.coordinate.x =
            static_cast<std::uint16_t>(std::min<std::uint32_t>(column, 65535));
        point.value.coordinate.y = row;
        TesseltGridRef ref{};
        // A cell that cannot be reached adds nothing, not even a space.
        if (tesselt_terminal_grid_ref(core_.terminal(), point, &ref) != 0) continue;
        std::size_t count = 0;
        // A failed read and a cell without text both fall through to the blank handling below.
        if (tesselt_grid_ref_graphemes(&ref, codepoints, kCellCodepoints, &count) == 0 &&
            count > 0) {
            for (std::size_t i = 0; i < count; ++i) {
                if (isUnicodeScalar(codepoints[i])) appendUtf8(text, codepoints[i]);
            }
            continue;
        }
        std::uint64_t cell = 0;
        std::uint32_t wide = 0;
        // The second half of a wide character has no text of its own. A space for it would split
        // the text: a wide character followed by a letter covers three columns but must read as
        // two characters.
        const bool spacerTail = tesselt_grid_ref_cell(&ref, &cell) == 0 &&
                                tesselt_cell_get(cell, TESSELT_CELL_WIDE, &wide) == 0 && wide == 2;
        if (!spacerTail) text.push_back(' ');
    }
    while (trimTrailing && !text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string TerminalEngine::screenRowText(std::int64_t row, std::uint32_t columns,
                                          bool trimTrailing) const {
    // Checked before the cast, which would otherwise turn row -1 into a huge row number.
    if (row < 0 || row > UINT32_MAX) return {};
    return locked([&] {
        return rowText(TESSELT_POINT_SCREEN, static_cast<std::uint32_t>(row), columns,
                       trimTrailing);
    });
}

}  // namespace TermEngine
