/*
 * Turns the text bodies of a window listing and a pane listing into one checked snapshot, or
 * throws at the first fault. TmuxInventory::make cuts both bodies into rows, parses the window
 * rows with their layouts, then files each pane row under the window it names. Once the pane rows
 * are filed, assemble compares each window's panes with its layout tree and builds the result.
 * Nothing partial escapes, because a throw at any stage discards the local rows.
 */
#include "pty/tmux/TmuxInventory.h"

#include <algorithm>
#include <set>

#include "pty/tmux/TmuxFields.h"
#include "pty/tmux/TmuxNumber.h"

namespace TermPTY {
namespace {

using Case = TmuxInventoryFailureCase;
using Bytes = std::span<const std::uint8_t>;
using Failure = TmuxInventory::Failure;

constexpr std::size_t windowFields = 4;
constexpr std::size_t paneFields = 5;
// Ten digits are enough for 4294967295, the largest 32-bit value; longer text is refused by length
// alone, even when it is padded with zeros.
constexpr std::size_t maximumIDDigits = 10;
constexpr std::string_view windowFlagSet = "#!~*-MOZ";

struct WindowRow {
    std::uint32_t id;
    TmuxLayout layout;
    TmuxLayout visibleLayout;
    bool active;
    bool zoomed;
};

// Carries no window number: its place in panesByWindow inside make says which window owns it.
struct PaneRow {
    std::uint32_t id;
    SessionTransportSize grid;
    bool active;
};

std::vector<Bytes> rowsOf(Bytes body, std::size_t byteLimit, std::size_t rowLimit,
                          Case malformed) {
    // The byte limit comes first, so an oversized body is refused before it is searched for line
    // feeds.
    if (body.size() > byteLimit) throw Failure(Case::limitExceeded);
    if (body.empty() || body.back() != '\n') throw Failure(malformed);
    // The final line feed is cut off so that it does not yield an empty last row: "a\nb\n" becomes
    // two rows. A body of just "\n" still yields one empty row and fails as malformed below.
    auto rows = TmuxFields::split(body.first(body.size() - 1), '\n', rowLimit);
    if (rows.size() > rowLimit) throw Failure(Case::limitExceeded);
    if (std::any_of(rows.begin(), rows.end(), [](Bytes row) { return row.empty(); })) {
        throw Failure(malformed);
    }
    return rows;
}

// 1 to 10 digits fitting 32 bits.
std::optional<std::uint32_t> number(Bytes text) {
    if (text.size() > maximumIDDigits) return std::nullopt;
    return TmuxNumber::parse<std::uint32_t>(text);
}

std::optional<std::uint32_t> objectID(Bytes text, std::uint8_t prefix) {
    if (text.empty() || text[0] != prefix) return std::nullopt;
    return number(text.subspan(1));
}

// Rethrows a layout failure as this reader's own type, so callers of make have a single exception
// type to handle.
TmuxLayout layoutOf(Bytes text) {
    try {
        return TmuxLayout::parse(text);
    } catch (const TmuxLayout::Failure& failure) {
        throw Failure(failure);
    }
}

bool fitsLimits(const TmuxLayout::Frame& frame) {
    return frame.width <= TmuxInventory::maximumColumns && frame.height <= TmuxInventory::maximumRows;
}

WindowRow windowRow(Bytes row) {
    const auto fields = TmuxFields::split(row, ' ', windowFields);
    if (fields.size() != windowFields) throw Failure(Case::malformedWindowRow);
    auto id = objectID(fields[0], '@');
    if (!id) throw Failure(Case::malformedWindowRow);
    // May be empty: split keeps empty pieces, so a row that ends in the separator still has four
    // fields and is simply neither active nor zoomed.
    const Bytes flags = fields[3];
    std::set<std::uint8_t> seen;
    for (const std::uint8_t flag : flags) {
        if (windowFlagSet.find(static_cast<char>(flag)) == std::string_view::npos ||
            !seen.insert(flag).second) {
            throw Failure(Case::malformedWindowRow);
        }
    }
    TmuxLayout layout = layoutOf(fields[1]);
    TmuxLayout visible = layoutOf(fields[2]);
    if (!fitsLimits(layout.frame()) || !fitsLimits(visible.frame())) {
        throw Failure(Case::limitExceeded);
    }
    return {*id, std::move(layout), std::move(visible), seen.contains('*'), seen.contains('Z')};
}

// Joins a window row with its panes, requiring one active pane and a one-to-one match between pane
// rows and layout leaves. The rows are well formed by now, so a fault here is a contradiction
// between them.
TmuxInventory::Window assemble(const WindowRow& row, const std::vector<PaneRow>& panes) {
    if (panes.empty()) throw Failure(Case::inconsistentTopology);
    std::optional<std::uint32_t> activePane;
    for (const auto& pane : panes) {
        if (!pane.active) continue;
        if (activePane) throw Failure(Case::inconsistentTopology);
        activePane = pane.id;
    }
    if (!activePane) throw Failure(Case::inconsistentTopology);
    std::optional<TmuxLayout::Frame> zoomFrame;
    if (!row.zoomed) {
        if (!(row.visibleLayout == row.layout)) throw Failure(Case::inconsistentTopology);
    } else {
        // A zoomed window must show a single leaf, the active pane, with the frame of the full
        // layout's root. One pane alone cannot be zoomed, hence the minimum of two.
        const auto* visiblePane = row.visibleLayout.pane();
        if (panes.size() < 2 || !visiblePane || visiblePane->id != *activePane ||
            !(visiblePane->frame == row.layout.frame())) {
            throw Failure(Case::inconsistentTopology);
        }
        zoomFrame = visiblePane->frame;
    }
    TmuxInventory::Window window{row.id, row.layout, row.visibleLayout, *activePane, {}};
    row.layout.forEachPane([&](const TmuxLayout::Pane& leaf) {
        const auto pane = std::find_if(panes.begin(), panes.end(),
                                       [&](const PaneRow& candidate) { return candidate.id == leaf.id; });
        if (pane == panes.end() || window.grids.contains(leaf.id)) {
            throw Failure(Case::inconsistentTopology);
        }
        // While zoomed, the active pane's grid is measured against the whole window; the other
        // panes keep the frames they have in the full layout.
        const auto& frame = zoomFrame && leaf.id == *activePane ? *zoomFrame : leaf.frame;
        const std::int64_t cols = pane->grid.cols;
        const std::int64_t rows = pane->grid.rows;
        // A grid may be narrower than its frame but at most one row shorter: a frame 80 wide and
        // 24 high accepts 80x24, 80x23 or 79x24, but not 80x22 or 81x24.
        if (frame.width < cols || (frame.height != rows && frame.height != rows + 1)) {
            throw Failure(Case::inconsistentTopology);
        }
        window.grids.emplace(leaf.id, pane->grid);
    });
    // Each leaf has found a distinct pane row by now, so a smaller count means that some pane row
    // is absent from the layout.
    if (window.grids.size() != panes.size()) throw Failure(Case::inconsistentTopology);
    return window;
}

}  // namespace

const char* TmuxInventory::Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::invalidLayout: return "tmux inventory: invalid layout";
        case Case::malformedWindowRow: return "tmux inventory: malformed window row";
        case Case::malformedPaneRow: return "tmux inventory: malformed pane row";
        case Case::inconsistentTopology: return "tmux inventory: inconsistent topology";
        case Case::limitExceeded: return "tmux inventory: limit exceeded";
    }
    return "tmux inventory: failure";
}

std::ostream& operator<<(std::ostream& out, const TmuxInventory::Failure& failure) {
    out << failure.what();
    // Adds the layout's own reason, as in "tmux inventory: invalid layout (tmux layout: checksum
    // mismatch)".
    if (auto layout = failure.layoutFailure()) out << " (" << describe(*layout) << ")";
    return out;
}

TmuxInventory TmuxInventory::make(Bytes windowList, Bytes paneList) {
    const auto windowLines =
        rowsOf(windowList, maximumWindowListBytes, maximumWindows, Case::malformedWindowRow);
    const auto paneLines =
        rowsOf(paneList, maximumPaneListBytes, maximumPanes, Case::malformedPaneRow);

    std::vector<WindowRow> windowRows;
    std::optional<std::uint32_t> activeWindow;
    for (const Bytes line : windowLines) {
        WindowRow row = windowRow(line);
        for (const auto& earlier : windowRows) {
            if (earlier.id == row.id) throw Failure(Case::inconsistentTopology);
        }
        if (row.active) {
            if (activeWindow) throw Failure(Case::inconsistentTopology);
            activeWindow = row.id;
        }
        windowRows.push_back(std::move(row));
    }
    if (!activeWindow) throw Failure(Case::inconsistentTopology);

    // Runs parallel to windowRows, index for index, so windowRows must not be reordered or
    // extended from here on.
    std::vector<std::vector<PaneRow>> panesByWindow(windowRows.size());
    std::set<std::uint32_t> paneIDs;
    std::uint64_t cellBudget = maximumCells;
    for (const Bytes line : paneLines) {
        const auto fields = TmuxFields::split(line, ' ', paneFields);
        if (fields.size() != paneFields) throw Failure(Case::malformedPaneRow);
        auto window = objectID(fields[0], '@');
        auto pane = objectID(fields[1], '%');
        auto width = number(fields[2]);
        auto height = number(fields[3]);
        const Bytes active = fields[4];
        if (!window || !pane || !width || !height || active.size() != 1 ||
            (active[0] != '0' && active[0] != '1')) {
            throw Failure(Case::malformedPaneRow);
        }
        const auto owner = std::find_if(windowRows.begin(), windowRows.end(),
                                        [&](const WindowRow& row) { return row.id == *window; });
        // Pane numbers are unique across the whole session, so the same pane listed under two
        // windows fails here as well.
        if (owner == windowRows.end() || !paneIDs.insert(*pane).second) {
            throw Failure(Case::inconsistentTopology);
        }
        if (*width == 0 || *height == 0) throw Failure(Case::malformedPaneRow);
        // Widened before multiplying, because the size limits are checked afterwards and two
        // 32-bit factors could overflow 32 bits.
        const std::uint64_t cells = std::uint64_t{*width} * *height;
        // The budget is shared by the panes of all windows: two grids of 512x256 use up its 262144
        // cells. Comparing before subtracting keeps the unsigned budget from wrapping below zero.
        if (*width > maximumColumns || *height > maximumRows || cells > cellBudget) {
            throw Failure(Case::limitExceeded);
        }
        cellBudget -= cells;
        // The casts lose nothing, since the limits above cap the columns at 512 and the rows at
        // 256.
        const SessionTransportSize grid{static_cast<std::uint16_t>(*width),
                                        static_cast<std::uint16_t>(*height), 0, 0};
        panesByWindow[static_cast<std::size_t>(owner - windowRows.begin())].push_back(
            {*pane, grid, active[0] == '1'});
    }

    TmuxInventory inventory{*activeWindow, {}};
    // Waits until the whole pane list is read, since rows of different windows may be interleaved.
    // A window that received no pane row fails in assemble.
    for (std::size_t index = 0; index < windowRows.size(); ++index) {
        inventory.windows.push_back(assemble(windowRows[index], panesByWindow[index]));
    }
    return inventory;
}

}  // namespace TermPTY
