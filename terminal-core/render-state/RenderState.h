#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "render-state/RenderBuffer.h"
#include "render-state/RenderPlacements.h"
#include "render-state/RenderRow.h"
#include "screen/CursorShape.h"
#include "terminal/DynamicPalette.h"

namespace zaririrovi {

class Terminal;
class Screen;
struct Page;

// How much of the state changed since the host last cleared it.
enum class RenderDirty : uint32_t { none = 0, partial = 1, full = 2 };

// The cursor as the last update saw it.
struct RenderCursor {
    Style penStyle;
    Cell cellUnder;
    uint16_t activeColumn = 0;
    uint32_t activeRow = 0;
    // Where the cursor lies in the viewport, when it does.
    bool inViewport = false;
    uint16_t viewportColumn = 0;
    uint16_t viewportRow = 0;
    // The cursor sits on the right half of a wide character.
    bool wideTail = false;
    CursorShape visualStyle = CursorShape::block;
    bool visible = true;
    bool blinking = false;
    // The terminal flag that travels with the cursor (bit 13 of the terminal's flags word).
    bool terminalFlag = false;
};

struct RenderColors {
    ColorRgb background{0, 0, 0};
    ColorRgb foreground{255, 255, 255};
    std::optional<ColorRgb> cursor;
    Palette palette = builtinPalette;
};

// The host's copy of one terminal for drawing. An update copies what changed since the last one
// (only the rows the terminal marked, unless something global changed); the host then draws from
// the copy without touching the terminal, and clears the dirty marks when the frame is done.
// Every buffer comes from the allocator the state was made with and is kept for reuse, so frames
// of a steady terminal allocate nothing.
class RenderState final {
public:
    explicit RenderState(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~RenderState();

    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    // Copies the terminal's active screen. OutOfMemory stops the update where it failed; the
    // next update then rebuilds everything.
    Status update(Terminal& terminal) noexcept;
    // The frame is drawn: no row is dirty any more.
    void clearDirty() noexcept;
    // Writes the style records of the spans the updates produced into the rows' style slots
    // (skipping rows whose spans did not change) and empties the pending list.
    void applyColorSpans() noexcept;

    uint16_t columns() const noexcept { return columns_; }
    uint16_t rows() const noexcept { return rows_; }
    RenderDirty dirty() const noexcept { return dirty_; }
    // Rows the viewport's content moved up since the dirty marks were last cleared, when the
    // updates since then followed a scroll by moving the kept rows (meaningful while partial).
    uint16_t scrolledRows() const noexcept { return scrolledRows_; }
    const RenderCursor& cursor() const noexcept { return cursor_; }
    const RenderColors& colors() const noexcept { return colors_; }
    // Extra rows above and below the viewport: asked for (packed above | below << 16) and got.
    uint32_t marginRequest() const noexcept { return marginRequest_; }
    uint16_t marginAbove() const noexcept { return marginAbove_; }
    uint16_t marginBelow() const noexcept { return marginBelow_; }

    // The row table: actual margin above, the viewport's rows, actual margin below.
    std::span<const RenderRow> table() const noexcept { return {rowTable_.data(), rowTable_.size()}; }
    std::span<const ColorSpan> pendingSpans() const noexcept {
        return {pendingSpans_.data(), pendingSpans_.size()};
    }
    // The kitty images to draw: placements in view and the rows' placeholder runs.
    const RenderPlacements& placements() const noexcept { return placements_; }

private:
    struct SelectionCache {
        Pin start;
        Pin end;
        Pin topLeft;
        Pin bottomRight;
        bool rectangle = false;
        bool present = false;
    };

    Status updateRows(Terminal& terminal, bool full, bool& changed) noexcept;
    bool resizeTable(uint32_t length) noexcept;
    // How many rows down the table the new viewport origin lies, when the viewport moved down
    // within the rows the table holds and the rows can be kept; 0 otherwise.
    uint16_t scrollDistance(const Pin& origin) const noexcept;
    // Moves the table's rows up by `rows`: the rows that leave come back at the bottom, to be
    // rebuilt; the pending spans follow their rows.
    void shiftRows(uint16_t rows) noexcept;
    Status rebuildRow(uint32_t index, Page& page, uint16_t y) noexcept;
    Status collectGraphemes(RenderRow& row, const Page& page, const Cell* cells) noexcept;
    Status collectSpans(RenderRow& row, uint32_t index, const Page& page) noexcept;
    bool updateSelection(Screen& screen, bool full, bool rowsRebuilt) noexcept;
    void markAllRowsDirty() noexcept;

    Allocator& allocator_;
    RenderCursor cursor_;
    RenderColors colors_;
    uint16_t rows_ = 0;
    uint16_t columns_ = 0;
    uint32_t marginRequest_ = 0;
    uint16_t marginAbove_ = 0;
    uint16_t marginBelow_ = 0;
    uint32_t screenKey_ = 0;
    RenderDirty dirty_ = RenderDirty::none;
    uint16_t scrolledRows_ = 0;
    Pin viewportOrigin_;
    bool viewportPresent_ = false;
    // Set when an update failed part way: the copy can no longer be trusted row by row.
    bool invalidated_ = false;
    SelectionCache selection_;
    RenderBuffer<RenderRow> rowTable_;
    RenderBuffer<ColorSpan> pendingSpans_;
    RenderPlacements placements_;
};

}  // namespace zaririrovi
