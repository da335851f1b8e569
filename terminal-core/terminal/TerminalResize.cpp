// Resizing the whole terminal: both screens, tab stops, scrolling region and pixel size.
#include <limits>
#include <utility>

#include "base/CoreLog.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

// Multiplies in 64 bits and clamps to the 32-bit maximum instead of wrapping: 80 cells of 10
// pixels give 800, while 65535 cells of 100000 pixels exceed the range and give 4294967295.
uint32_t pixels(uint16_t cells, uint32_t cellSize) noexcept {
    const uint64_t product = uint64_t{cells} * cellSize;
    return product > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                          : static_cast<uint32_t>(product);
}

}  // namespace

// The steps whose failure is returned, building the tab stops and resizing the primary screen, run
// while rows_ and cols_ still hold the old size. Once those succeed the new size is committed, and
// trouble with the alternate screen is handled here without an error.
Status Terminal::resize(const ResizeRequest& request) noexcept {
    if (request.cols == 0 || request.rows == 0) {
        return CoreError::invalidValue;
    }
    const uint32_t oldWidthPx = widthPx;
    const uint32_t oldHeightPx = heightPx;
    if (request.hasPixelSize) {
        widthPx = pixels(request.cols, request.cellWidth);
        heightPx = pixels(request.rows, request.cellHeight);
    }
    // Synchronized output always ends with a resize.
    const bool synchronized = modes.get(Mode::synchronizedOutput);
    modes.set(Mode::synchronizedOutput, false);
    // Covers only the pixel size and the synchronized output mode; the grid is dealt with by
    // keepPrimaryMatching.
    auto undo = [&]() noexcept {
        widthPx = oldWidthPx;
        heightPx = oldHeightPx;
        modes.set(Mode::synchronizedOutput, synchronized);
    };
    // With an unchanged grid, the new pixel size and the end of synchronized output still take
    // effect, while margins and tab stops are left alone.
    if (request.cols == cols_ && request.rows == rows_) {
        return Status::success();
    }

    std::optional<Tabstops> stops;
    // Tab stops depend on the width alone. They are built aside because the allocation can fail,
    // and replace the current ones only after the screens have been resized.
    if (request.cols != cols_) {
        Result<Tabstops> made = Tabstops::create(general_, request.cols);
        if (!made) {
            undo();
            return CoreError::outOfMemory;
        }
        stops = std::move(*made);
    }

    const bool anchorCursor = flags.test(TerminalFlags::cursorAnchoredResizeBit);
    if (Status resized = primary().resize(request.cols, request.rows, modes.get(Mode::autowrap),
                                          anchorCursor, inputReporting.promptRedraw);
        !resized) {
        keepPrimaryMatching(anchorCursor);
        undo();
        return resized;
    }
    // From here on the resize stands.
    rows_ = request.rows;
    cols_ = request.cols;
    if (Screen* alt = alternate(); alt != nullptr) {
        // Unlike the primary, the alternate screen gets neither the autowrap mode nor the prompt
        // redraw setting.
        if (Status resized = alt->resize(cols_, rows_, false, anchorCursor, std::nullopt);
            !resized) {
            replaceAlternateScreen(resized);
        }
    }
    if (stops) {
        tabstops = std::move(*stops);
    }
    flags.set(TerminalFlags::screenChangedBit, true);
    // Margins do not survive a change of size; the region becomes the whole new grid.
    region = ScrollingRegion::full(rows_, cols_);
    return Status::success();
}

// Called after a failed resize of the primary, to make the terminal's size and that screen's size
// agree again. It does nothing if they still match, then tries the old size, and as a last resort
// adopts the size the screen has.
void Terminal::keepPrimaryMatching(bool anchorCursor) noexcept {
    Screen& screen = primary();
    if (screen.cols() == cols_ && screen.rows() == rows_) {
        return;
    }
    // The failed resize left the page list at another size than the terminal's, which every
    // operation relies on: put the list back.
    const Status restored = screen.resize(cols_, rows_, false, anchorCursor, std::nullopt);
    if (restored.ok()) {
        return;
    }
    // Not even that: the terminal takes the size its primary screen has now.
    logMessage(LogLevel::warning, "terminal",
               "primary screen could not be put back to its size, keeping the one it has err=",
               restored.error());
    rows_ = screen.rows();
    cols_ = screen.cols();
    if (tabstops.columns() != cols_) {
        if (Result<Tabstops> stops = Tabstops::create(general_, cols_); stops) {
            tabstops = std::move(*stops);
        }
    }
    region = ScrollingRegion::full(rows_, cols_);
    flags.set(TerminalFlags::screenChangedBit, true);
    // The alternate screen has to follow to the adopted size, since both screens share rows_ and
    // cols_.
    if (Screen* alt = alternate(); alt != nullptr) {
        if (Status resized = alt->resize(cols_, rows_, false, anchorCursor, std::nullopt);
            !resized) {
            replaceAlternateScreen(resized);
        }
    }
}

// Drops an alternate screen that could not be resized. Its content is lost; if it was active, an
// empty one takes its place with the same character sets.
void Terminal::replaceAlternateScreen(Status failure) noexcept {
    logMessage(LogLevel::warning, "terminal", "alternate screen resize failed, replacing it err=",
               failure.error());
    const bool wasActive = activeKey_ == 1;
    const CharsetState charsets = screens_[1]->charsets;
    // The primary becomes active before the old screen is freed, so active_ does not point at
    // released memory, and it remains active if no replacement can be made.
    if (wasActive) {
        active_ = screens_[0];
        activeKey_ = 0;
    }
    ++generations_[1];
    freeScreen(screens_[1]);
    screens_[1] = nullptr;
    // An inactive alternate screen needs no replacement now; switchScreen creates one when it
    // finds the slot null.
    if (!wasActive) {
        return;
    }

    Result<Screen*> made = makeScreen(alternateScreenOptions(primary()));
    if (!made) {
        logMessage(LogLevel::warning, "terminal",
                   "alternate screen replacement failed, falling back to primary err=",
                   made.error());
        return;
    }
    screens_[1] = *made;
    screens_[1]->charsets = charsets;
    active_ = screens_[1];
    activeKey_ = 1;
}

}  // namespace zaririrovi
