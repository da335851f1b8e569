// Press, drag, release, autoscroll tick and word-and-finish steps of a selection gesture.
#include "terminal/SelectionGesture.h"

#include <cmath>

#include "page-list/PageList.h"
#include "screen/Screen.h"
#include "screen/SelectionRules.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

// Share of a cell's width that separates its near part from its far part. A cell 10 points wide
// splits at 6: offsets 0 to 5 are near, 6 to 9 far.
constexpr double partialCellShare = 0.6;

// Slot 0 is the primary screen and 1 the alternate. The same number indexes the generations and
// the host's scroll counters.
uint32_t activeSlot(const Terminal& terminal) noexcept { return terminal.alternateActive() ? 1 : 0; }

Selection between(const Pin& start, const Pin& end, bool rectangle = false) noexcept {
    Selection selection;
    selection.start.value = start;
    selection.end.value = end;
    selection.rectangle = rectangle;
    return selection;
}

// The position of a surface x inside its cell, in points.
uint32_t offsetInCell(double x, const GestureGeometry& geometry) noexcept {
    uint32_t position = 0;
    // The range is tested before the cast because converting a double that does not fit in
    // uint32_t is undefined. NaN fails both comparisons and stays 0.
    if (x >= 4294967295.0) {
        position = UINT32_MAX;
    } else if (x > 0) {
        position = static_cast<uint32_t>(x);
    }
    position = position > geometry.leftPadding ? position - geometry.leftPadding : 0;
    // The product is 64 bits wide so that columns times width cannot overflow. Positions right of
    // the grid are pulled back to its last point: with 80 columns of 10 points and padding 4, x =
    // 900 becomes 896, then 799, which is offset 9.
    const uint64_t product = uint64_t{geometry.columns} * geometry.cellWidth;
    const uint32_t limit = product - 1 > 0xFFFFFFFEull ? 0xFFFFFFFEu : uint32_t(product - 1);
    if (position > limit) position = limit;
    return position % geometry.cellWidth;
}

// A rectangle moves by column only and stays put at the row's edge, so it always yields a pin. The
// linear form can come back empty, which callers must check.
std::optional<Pin> step(const Pin& pin, bool forward, bool rectangle) noexcept {
    if (!rectangle) return forward ? cellAfter(pin) : cellBefore(pin);
    Pin moved = pin;
    if (forward && pin.x + 1 < pin.node->cols()) moved.x = uint16_t(pin.x + 1);
    if (!forward && pin.x > 0) moved.x = uint16_t(pin.x - 1);
    return moved;
}

std::optional<Selection> lineAt(const Pin& pin) noexcept {
    // When the whitespace-trimming lookup finds nothing, the line is looked up again without a
    // whitespace set.
    std::optional<Selection> line = selectLine(pin, lineWhitespace(), true);
    return line ? line : selectLine(pin, std::nullopt, true);
}

// From the start of the earlier selection to the end of the later one.
Selection spanning(const PageList& list, const Selection& a, const Selection& b) noexcept {
    const bool aFirst = !pinBefore(list, b.start.pin(), a.start.pin());
    const Selection& first = aFirst ? a : b;
    const Selection& later = aFirst ? b : a;
    // The later of the two ends wins, so a selection lying inside the other one does not shorten
    // the result.
    const Pin end = pinBefore(list, first.end.pin(), later.end.pin()) ? later.end.pin()
                                                                      : first.end.pin();
    return between(first.start.pin(), end);
}

}  // namespace

const Pin* SelectionGesture::liveAnchor(Terminal& terminal) const noexcept {
    // All three tests come before the pin is handed out: a different generation means the slot no
    // longer holds the screen the pin was tracked on, so the pointer must not be followed.
    if (anchor_ == nullptr || anchorSlot_ != activeSlot(terminal) ||
        terminal.generation(anchorSlot_) != anchorGeneration_) {
        return nullptr;
    }
    return anchor_;
}

void SelectionGesture::releaseAnchor(Terminal& terminal) noexcept {
    if (anchor_ == nullptr) return;
    // The screen is found by the anchor's own slot, not the active one, since the terminal may
    // have switched screens after the press. If that screen is gone, only the pointer is dropped.
    Screen* screen = anchorSlot_ == 0 ? &terminal.primary() : terminal.alternate();
    if (screen != nullptr && terminal.generation(anchorSlot_) == anchorGeneration_) {
        screen->pages().untrackPin(anchor_);
    }
    anchor_ = nullptr;
}

// Leaves moved_ alone; callers that need a certain value set it after this call.
void SelectionGesture::becomeIdle(Terminal& terminal) noexcept {
    releaseAnchor(terminal);
    lastPress_.reset();
    mode_ = GestureMode::cell;
    autoscroll_ = Autoscroll::none;
    clickCount_ = 0;
}

GestureOutcome SelectionGesture::handle(Terminal& terminal, const GestureInput& input,
                                        Selection& out, uint64_t* viewportScrolls) noexcept {
    switch (input.kind) {
        case GestureKind::press:
            return press(terminal, input, out);
        case GestureKind::drag:
            // drag and cellModeSelection dereference the geometry without a check of their own, so
            // it has to be tested here, as tick does for its path.
            if (!input.cell || !input.geometry) return GestureOutcome::invalid;
            return drag(terminal, input, *input.cell, out);
        case GestureKind::release: {
            if (clickCount_ > 0) {
                const Pin* anchor = liveAnchor(terminal);
                // A release without a cell, or after the anchor was lost, counts as movement too.
                if (!(anchor && input.cell && anchor->samePosition(*input.cell))) moved_ = true;
                autoscroll_ = Autoscroll::none;
            }
            return GestureOutcome::none;
        }
        case GestureKind::autoscrollTick:
            return tick(terminal, input, out, viewportScrolls);
        case GestureKind::selectWordAndFinish: {
            const Pin* anchor = liveAnchor(terminal);
            if (anchor == nullptr) return GestureOutcome::none;
            // The word is read first because becomeIdle untracks the pin that anchor points to.
            const std::optional<Selection> word = selectWord(*anchor, input.boundaries);
            becomeIdle(terminal);
            moved_ = true;
            if (!word) return GestureOutcome::none;
            out = *word;
            return GestureOutcome::selection;
        }
    }
    return GestureOutcome::invalid;
}

GestureOutcome SelectionGesture::press(Terminal& terminal, const GestureInput& input,
                                       Selection& out) noexcept {
    if (!input.cell) return GestureOutcome::invalid;
    const double dx = input.x - firstX_;
    const double dy = input.y - firstY_;
    // The order test guards the unsigned subtraction, which would wrap if time went backwards.
    // Time is measured from the previous press but distance from the first one, as repeats do not
    // update firstX_ and firstY_; small shifts therefore add up over a series of clicks.
    const bool repeated = clickCount_ > 0 && input.time && lastPress_ &&
                          *input.time >= *lastPress_ &&
                          *input.time - *lastPress_ <= input.interval &&
                          std::sqrt(dx * dx + dy * dy) <= input.maxDistance &&
                          liveAnchor(terminal) != nullptr;
    if (repeated) {
        lastPress_ = input.time;
        moved_ = false;
        autoscroll_ = Autoscroll::none;
        // clickCount_ still holds the count before this press: 1 picks modeMap[1] and becomes 2, 2
        // picks modeMap[2] and becomes 3, and further repeats stay at 3 with modeMap[2].
        mode_ = input.modeMap[clickCount_ < 2 ? clickCount_ : 2];
        clickCount_ = uint8_t((clickCount_ < 2 ? clickCount_ : 2) + 1);
    } else {
        clickCount_ = 0;
        mode_ = GestureMode::cell;
        // The old pin is untracked before anchor_ is overwritten, otherwise nothing would be left
        // to release it by.
        releaseAnchor(terminal);
        Result<Pin*> anchor = terminal.screen().pages().trackPin(*input.cell);
        if (!anchor) {
            becomeIdle(terminal);
            return GestureOutcome::outOfMemory;
        }
        anchor_ = *anchor;
        // Slot and generation are recorded together with the pin, since liveAnchor compares both
        // later.
        anchorSlot_ = activeSlot(terminal);
        anchorGeneration_ = terminal.generation(anchorSlot_);
        clickCount_ = 1;
        mode_ = input.modeMap[0];
        firstX_ = input.x;
        firstY_ = input.y;
        lastPress_ = input.time;
        moved_ = false;
        autoscroll_ = Autoscroll::none;
    }
    // On a repeat, the selection comes from the cell under this press, while the anchor for later
    // drags stays where the first press put it.
    const Pin& cell = *input.cell;
    std::optional<Selection> selection;
    switch (mode_) {
        case GestureMode::cell: break;
        case GestureMode::word: selection = selectWord(cell, input.boundaries); break;
        case GestureMode::line: selection = selectLine(cell, lineWhitespace(), true); break;
        case GestureMode::output:
            selection = selectOutput(terminal.screen().pages(), cell);
            break;
    }
    if (!selection) return GestureOutcome::none;
    out = *selection;
    return GestureOutcome::selection;
}

std::optional<Selection> SelectionGesture::cellModeSelection(Terminal& terminal,
                                                             const GestureInput& input,
                                                             const Pin& anchor,
                                                             const Pin& cell) const noexcept {
    const GestureGeometry& geometry = *input.geometry;
    const PageList& list = terminal.screen().pages();
    // Both offsets are compared with this threshold to decide whether the cell at each end belongs
    // to the selection.
    const uint32_t threshold = uint32_t(std::lround(geometry.cellWidth * partialCellShare));
    const uint32_t pressOffset = offsetInCell(firstX_, geometry);
    const uint32_t dragOffset = offsetInCell(input.x, geometry);
    const bool rectangle = input.rectangle;
    // For a rectangle only the columns decide direction; the rows of the two pins play no part.
    // Within one cell or column, the offsets decide.
    const bool sameCell = rectangle ? anchor.x == cell.x : anchor.samePosition(cell);
    const bool after = rectangle ? cell.x > anchor.x : pinBefore(list, anchor, cell);
    const bool forward = after || (sameCell && dragOffset >= pressOffset);

    std::optional<Pin> start;
    std::optional<Pin> end;
    if (forward) {
        // With cells 10 points wide, a press at offset 2 of column 3 dragged to offset 7 of column
        // 5 selects columns 3 to 5. A press at offset 8 dragged to offset 3 drops both end cells
        // and leaves column 4.
        start = pressOffset < threshold ? std::optional<Pin>(anchor) : step(anchor, true, rectangle);
        end = dragOffset >= threshold ? std::optional<Pin>(cell) : step(cell, false, rectangle);
    } else {
        // Dragging backwards mirrors the rule: the pointer's cell becomes the start and the anchor
        // the end, so the result still runs forward.
        start = dragOffset < threshold ? std::optional<Pin>(cell) : step(cell, true, rectangle);
        end = pressOffset >= threshold ? std::optional<Pin>(anchor) : step(anchor, false, rectangle);
    }
    if (!start || !end) return std::nullopt;
    if (rectangle) {
        // Crossed ends mean too little was covered to take a cell. A press at offset 2 moved to
        // offset 4 of the same cell has its end step back before its start, which selects nothing
        // in linear mode.
        if (start->x > end->x) return std::nullopt;
    } else if (pinBefore(list, *end, *start)) {
        return std::nullopt;
    }
    return between(*start, *end, rectangle);
}

GestureOutcome SelectionGesture::drag(Terminal& terminal, const GestureInput& input,
                                      const Pin& cell, Selection& out) noexcept {
    const Pin* anchorPin = liveAnchor(terminal);
    if (clickCount_ == 0 || anchorPin == nullptr) return GestureOutcome::none;
    const Pin anchor = *anchorPin;
    if (!anchor.samePosition(cell)) moved_ = true;
    const GestureGeometry& geometry = *input.geometry;
    // Only the direction is recorded here; scrolling happens in tick. With a surface 400 high, y
    // up to 1 means up, above 399 means down, and anything between stops autoscroll.
    if (input.y <= 1.0) {
        autoscroll_ = Autoscroll::up;
    } else if (input.y > double(geometry.surfaceHeight) - 1.0) {
        autoscroll_ = Autoscroll::down;
    } else {
        autoscroll_ = Autoscroll::none;
    }
    const PageList& list = terminal.screen().pages();
    std::optional<Selection> selection;
    switch (mode_) {
        case GestureMode::word: {
            const auto fromAnchor = selectWordBetween(list, anchor, cell, input.boundaries);
            const auto fromCell = selectWordBetween(list, cell, anchor, input.boundaries);
            // Both lookups must succeed. The earlier position supplies the start and the later one
            // the end, so the selection runs forward whichever way the pointer went.
            if (fromAnchor && fromCell) {
                selection = pinBefore(list, cell, anchor)
                                ? between(fromCell->start.pin(), fromAnchor->end.pin())
                                : between(fromAnchor->start.pin(), fromCell->end.pin());
            }
            break;
        }
        case GestureMode::line: {
            const auto atCell = lineAt(cell);
            const auto atAnchor = lineAt(anchor);
            if (atCell && atAnchor) selection = spanning(list, *atAnchor, *atCell);
            break;
        }
        case GestureMode::output: {
            const auto atAnchor = selectOutput(list, anchor);
            if (!atAnchor) break;
            const auto atCell = selectOutput(list, cell);
            // Without output at the anchor nothing is selected, but a pointer outside any output
            // keeps the anchor's own output selected.
            selection = atCell ? spanning(list, *atAnchor, *atCell) : *atAnchor;
            break;
        }
        case GestureMode::cell:
            selection = cellModeSelection(terminal, input, anchor, cell);
            // A selection inside a single cell counts as movement, even though the position test
            // above did not see any.
            if (selection) moved_ = true;
            break;
    }
    if (!selection) return GestureOutcome::none;
    out = *selection;
    return GestureOutcome::selection;
}

GestureOutcome SelectionGesture::tick(Terminal& terminal, const GestureInput& input,
                                      Selection& out, uint64_t* viewportScrolls) noexcept {
    if (!input.viewportCell || !input.geometry) return GestureOutcome::invalid;
    if (clickCount_ == 0 || autoscroll_ == Autoscroll::none) return GestureOutcome::none;
    // Checked before scrolling, so a gesture whose anchor is lost or on the inactive screen ends
    // without moving the viewport.
    if (liveAnchor(terminal) == nullptr) {
        becomeIdle(terminal);
        moved_ = false;
        return GestureOutcome::none;
    }
    // The counter goes up by one per scrolling tick in either direction.
    if (viewportScrolls != nullptr) ++viewportScrolls[activeSlot(terminal)];
    PageList& list = terminal.screen().pages();
    // Scrolling precedes the lookup, so the same viewport point resolves against the scrolled view
    // and the drag extends to what is now there.
    list.scroll(ViewportScroll::byRows(autoscroll_ == Autoscroll::up ? -1 : 1));
    const std::optional<Pin> cell = list.pin(*input.viewportCell);
    if (!cell) return GestureOutcome::none;
    // drag sets autoscroll_ again from input.y, so a tick must carry the pointer's real position:
    // the default y of 0 would turn the direction to up.
    return drag(terminal, input, *cell, out);
}

}  // namespace zaririrovi
