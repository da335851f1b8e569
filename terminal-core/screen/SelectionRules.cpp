// Word, line, output and whole-screen selection rules over the cells of a page list.
#include "screen/SelectionRules.h"

#include <algorithm>

#include "page-list/PageList.h"
#include "page-list/PromptIterator.h"

namespace zaririrovi {

namespace {

constexpr uint32_t wordBoundaries[] = {0x0000, 0x0020, 0x0009, 0x0027, 0x0022, 0x2502, 0x0060,
                                       0x007C, 0x003A, 0x003B, 0x002C, 0x0028, 0x0029, 0x005B,
                                       0x005D, 0x007B, 0x007D, 0x003C, 0x003E, 0x0024};
constexpr uint32_t whitespaceSet[] = {0x0000, 0x0020, 0x0009};

Cell cellAt(const Pin& pin) noexcept { return pin.node->access().cell(pin.x, pin.y); }
const Row& rowAt(const Pin& pin) noexcept { return pin.node->access().row(pin.y); }
// A node without columns gives 0, since 0 - 1 cast to uint16_t would become 65535.
uint16_t lastColumn(const Pin& pin) noexcept {
    return static_cast<uint16_t>(pin.node->cols() == 0 ? 0 : pin.node->cols() - 1);
}

// A nonzero codepoint is not enough: the content tag must also say that the cell holds text.
bool isTextCell(Cell cell) noexcept {
    return cell.codepoint() != 0 && (cell.content_tag() == ContentTag::text ||
                                     cell.content_tag() == ContentTag::textWithGrapheme);
}

// Judges by the codepoint alone and ignores the content tag, unlike isTextCell.
bool isBlankCell(Cell cell) noexcept {
    const uint32_t cp = cell.codepoint();
    return cp == 0 || cp == '\t' || cp == ' ';
}

bool inSet(std::span<const uint32_t> set, uint32_t cp) noexcept {
    return std::find(set.begin(), set.end(), cp) != set.end();
}

// The first row of the next or previous non-empty node, or the row beside in the same node.
std::optional<Pin> rowBelow(const Pin& pin) noexcept {
    // The column is carried over unchanged here and below, though the next node may have fewer
    // columns, so callers that read the cell set x first.
    if (pin.y + 1 < pin.node->rows()) return Pin{pin.node, uint16_t(pin.y + 1), pin.x, false};
    for (PageNode* node = pin.node->next; node != nullptr; node = node->next) {
        if (node->rows() > 0) return Pin{node, 0, pin.x, false};
    }
    return std::nullopt;
}

// Mirror of rowBelow; x is again carried over and has to be set for the row that was found.
std::optional<Pin> rowAbove(const Pin& pin) noexcept {
    if (pin.y > 0) return Pin{pin.node, uint16_t(pin.y - 1), pin.x, false};
    for (PageNode* node = pin.node->prev; node != nullptr; node = node->prev) {
        if (node->rows() > 0) return Pin{node, uint16_t(node->rows() - 1), pin.x, false};
    }
    return std::nullopt;
}

// Fills just the value of each end; everything else keeps Selection's defaults.
Selection linear(const Pin& start, const Pin& end) noexcept {
    Selection selection;
    selection.start.value = start;
    selection.end.value = end;
    return selection;
}

SemanticContent semanticOf(const Pin& pin) noexcept { return cellAt(pin).semantic_content(); }

}  // namespace

std::span<const uint32_t> defaultWordBoundaries() noexcept { return wordBoundaries; }
std::span<const uint32_t> lineWhitespace() noexcept { return whitespaceSet; }

// At the last column the walk goes on at column 0 of the next row, whether or not the row is
// soft-wrapped. Callers that must stay on one logical line test soft_wrapped themselves.
std::optional<Pin> cellAfter(const Pin& pin) noexcept {
    if (pin.x + 1 < pin.node->cols()) return Pin{pin.node, pin.y, uint16_t(pin.x + 1), false};
    std::optional<Pin> row = rowBelow(pin);
    if (row) row->x = 0;
    return row;
}

std::optional<Pin> cellBefore(const Pin& pin) noexcept {
    if (pin.x > 0) return Pin{pin.node, pin.y, uint16_t(pin.x - 1), false};
    std::optional<Pin> row = rowAbove(pin);
    // The last column is taken from the row just found, because its node can have another width
    // than pin's.
    if (row) row->x = lastColumn(*row);
    return row;
}

// Pins in one node compare by row and column without asking the list; others are compared by their
// screen points. When either pin has no screen point the answer is false in both directions.
bool pinBefore(const PageList& list, const Pin& a, const Pin& b) noexcept {
    if (a.node == b.node) return a.y < b.y || (a.y == b.y && a.x < b.x);
    const std::optional<Point> pa = list.pointFromPin(PointTag::screen, a);
    const std::optional<Point> pb = list.pointFromPin(PointTag::screen, b);
    if (!pa || !pb) return false;
    return pa->y < pb->y || (pa->y == pb->y && pa->x < pb->x);
}

std::optional<uint32_t> selectionCodepoint(const Pin& pin) noexcept {
    const Cell cell = cellAt(pin);
    switch (cell.width_kind()) {
        case WidthKind::narrow:
        case WidthKind::wide:
            break;
        // The second half of a wide character defers to the cell on its left: with the character
        // at columns 4 and 5, a pin at 5 reads the codepoint at 4.
        case WidthKind::spacerTail:
            if (pin.x == 0) return std::nullopt;
            return selectionCodepoint(Pin{pin.node, pin.y, uint16_t(pin.x - 1), false});
        // The placeholder at a row's end stands for a wide character that moved to column 0 of the
        // next row. It counts only if that cell really is wide and holds text.
        case WidthKind::spacerHead: {
            std::optional<Pin> next = rowBelow(pin);
            if (!next) return std::nullopt;
            next->x = 0;
            const Cell first = cellAt(*next);
            if (first.width_kind() != WidthKind::wide || !isTextCell(first)) return std::nullopt;
            return first.codepoint();
        }
    }
    if (!isTextCell(cell)) return std::nullopt;
    return cell.codepoint();
}

// Grows a run both ways from pin as long as the cells are of pin's own class, boundary or not.
// With space and ( as boundaries, "a (( b" gives columns 1 to 4 for a pin at column 2. A cell
// without text ends the run, and a pin on one gives none.
std::optional<Selection> selectWord(const Pin& pin,
                                    std::span<const uint32_t> boundaries) noexcept {
    const std::optional<uint32_t> here = selectionCodepoint(pin);
    if (!here) return std::nullopt;
    const bool boundary = inSet(boundaries, *here);
    const auto sameClass = [&](const Pin& cell) {
        const std::optional<uint32_t> cp = selectionCodepoint(cell);
        return cp && inSet(boundaries, *cp) == boundary;
    };
    Pin end = pin;
    for (;;) {
        // Only a soft-wrapped row continues on the next one, so the flag is tested before stepping
        // off the last column. In an 80-column row that wraps, a word at column 79 goes on at
        // column 0 below.
        if (end.x == lastColumn(end) && !rowAt(end).soft_wrapped()) break;
        const std::optional<Pin> next = cellAfter(end);
        if (!next || !sameClass(*next)) break;
        end = *next;
    }
    Pin start = pin;
    for (;;) {
        const std::optional<Pin> previous = cellBefore(start);
        if (!previous) break;
        // Going back, it is the row above that carries the wrap flag, so it is tested on previous
        // and only when start is at column 0.
        if (start.x == 0 && !rowAt(*previous).soft_wrapped()) break;
        if (!sameClass(*previous)) break;
        start = *previous;
    }
    return linear(start, end);
}

// Finds the untrimmed line first and then narrows it from both sides. Without a set the result
// keeps its blank cells up to the last column; an empty set still trims cells without text. The
// content of pin's own cell is what semanticBoundary compares against.
std::optional<Selection> selectLine(const Pin& pin,
                                    std::optional<std::span<const uint32_t>> whitespace,
                                    bool semanticBoundary) noexcept {
    const SemanticContent content = semanticOf(pin);
    // Start: back through the cells of the logical line.
    Pin start = pin;
    for (;;) {
        const std::optional<Pin> previous = cellBefore(start);
        if (!previous) break;
        if (start.x == 0 && !rowAt(*previous).soft_wrapped()) break;
        if (semanticBoundary && semanticOf(*previous) != content) break;
        start = *previous;
    }
    // End: forward to the last column of the line's last row, or before the content changes.
    Pin end = pin;
    for (;;) {
        if (end.x == lastColumn(end) && !rowAt(end).soft_wrapped()) break;
        const std::optional<Pin> next = cellAfter(end);
        if (!next) break;
        if (semanticBoundary && semanticOf(*next) != content) break;
        end = *next;
    }
    if (!whitespace) return linear(start, end);
    const auto keeps = [&](const Pin& cell) {
        const Cell c = cellAt(cell);
        return isTextCell(c) && !inSet(*whitespace, c.codepoint());
    };
    // Start moves first and gives up on reaching end, which means the whole line is blank. For "
    // ls  " in columns 0 to 5, start goes from 0 to 2.
    while (!keeps(start)) {
        if (start.samePosition(end)) return std::nullopt;
        std::optional<Pin> next = cellAfter(start);
        if (!next) return std::nullopt;
        start = *next;
    }
    // Start now rests on a kept cell, so end stops there at the latest and cannot cross it. In the
    // same example end goes from 5 to 3.
    while (!keeps(end)) {
        std::optional<Pin> previous = cellBefore(end);
        if (!previous) return std::nullopt;
        end = *previous;
    }
    return linear(start, end);
}

// Takes the nearest prompt found walking up from pin's row, bounds the block by the prompt after
// it, and then picks the output text between the two. Gives none when pin's cell is not output.
std::optional<Selection> selectOutput(const PageList& list, const Pin& pin) noexcept {
    if (semanticOf(pin) != SemanticContent::output) return std::nullopt;
    const Pin rowStart{pin.node, pin.y, 0, false};
    const std::optional<Pin> prompt = PromptIterator(rowStart, WalkDirection::up).next();
    const auto lastCellOfList = [&] {
        PageNode* last = list.last();
        return Pin{last, uint16_t(last->rows() - 1), uint16_t(last->cols() - 1), false};
    };
    // The last column of the row above the prompt after `from`, or the list's last cell.
    const auto rangeEnd = [&](const Pin& from, bool skipFirst) -> std::optional<Pin> {
        PromptIterator prompts(from, WalkDirection::down);
        std::optional<Pin> next = prompts.next();
        // A walk that starts at a prompt meets that same prompt first, so it is passed over to
        // reach the following one.
        if (skipFirst && next) next = prompts.next();
        if (!next) return std::nullopt;
        // For a prompt on row 10 this is the last cell of row 9. A prompt on the list's first row
        // has no cell before it, so its own first cell is used.
        std::optional<Pin> above = cellBefore(Pin{next->node, next->y, 0, false});
        return above ? above : std::optional<Pin>{Pin{next->node, next->y, 0, false}};
    };
    // Output with no prompt above it runs from the list's first cell to the first prompt below,
    // less the cells without text at its end. With no prompt below either, there is no block.
    if (!prompt) {
        const std::optional<Pin> end = rangeEnd(rowStart, false);
        if (!end) return std::nullopt;
        Pin last = *end;
        const Pin first{list.first(), 0, 0, false};
        while (!isTextCell(cellAt(last))) {
            if (last.samePosition(first)) return std::nullopt;
            std::optional<Pin> previous = cellBefore(last);
            if (!previous) return std::nullopt;
            last = *previous;
        }
        return linear(first, last);
    }
    const Pin end = rangeEnd(*prompt, true).value_or(lastCellOfList());
    std::optional<Pin> start;
    std::optional<Pin> lastText;
    // Skips the prompt and input cells until the first output cell with text, then runs on until
    // the content stops being output. lastText trails the walk, so blank cells after the last text
    // stay out of the result.
    for (std::optional<Pin> cell = *prompt; cell; cell = cellAfter(*cell)) {
        const Cell c = cellAt(*cell);
        if (!start) {
            if (isTextCell(c) && c.semantic_content() == SemanticContent::output) start = lastText = *cell;
        } else {
            if (c.semantic_content() != SemanticContent::output) break;
            if (isTextCell(c)) lastText = *cell;
        }
        // Tested after the cell was handled, so the end cell itself is included.
        if (cell->samePosition(end)) break;
    }
    if (!start) return std::nullopt;
    return linear(*start, *lastText);
}

std::optional<Selection> selectWordBetween(const PageList& list, const Pin& from,
                                           const Pin& toward,
                                           std::span<const uint32_t> boundaries) noexcept {
    // The direction is fixed once; equal positions count as forward, and then just that one cell
    // is tried.
    const bool forward = !pinBefore(list, toward, from);
    for (std::optional<Pin> cell = from; cell;
         cell = forward ? cellAfter(*cell) : cellBefore(*cell)) {
        if (std::optional<Selection> word = selectWord(*cell, boundaries)) return word;
        // Checked after the attempt, so a word under toward is still found.
        if (cell->samePosition(toward)) break;
    }
    return std::nullopt;
}

std::optional<Selection> selectAll(const PageList& list) noexcept {
    std::optional<Pin> first;
    for (std::optional<Pin> cell = Pin{list.first(), 0, 0, false}; cell; cell = cellAfter(*cell)) {
        if (!isBlankCell(cellAt(*cell))) {
            first = cell;
            break;
        }
    }
    if (!first) return std::nullopt;
    // A non-blank cell is known to exist, so the walk back from the last cell stops at first at
    // the latest and never steps before the list.
    PageNode* lastNode = list.last();
    Pin last{lastNode, uint16_t(lastNode->rows() - 1), uint16_t(lastNode->cols() - 1), false};
    while (isBlankCell(cellAt(last))) last = *cellBefore(last);
    return linear(*first, last);
}

// Compares screen points, so the selection's ends may lie in different nodes and in either order.
// A position without a screen point makes the answer false.
bool selectionContains(const PageList& list, const Selection& selection, const Pin& pin) noexcept {
    const std::optional<Point> tl = list.pointFromPin(PointTag::screen, selection.topLeft(list));
    const std::optional<Point> br = list.pointFromPin(PointTag::screen, selection.bottomRight(list));
    const std::optional<Point> p = list.pointFromPin(PointTag::screen, pin);
    if (!tl || !br || !p) return false;
    // A rectangle limits the columns on each of its rows, while a linear selection limits them
    // just on its first and last row. From column 5 of row 2 to column 3 of row 4, column 9 of row
    // 3 is inside the linear form.
    if (selection.rectangle) {
        return tl->x <= p->x && p->x <= br->x && tl->y <= p->y && p->y <= br->y;
    }
    if (tl->y == br->y) return p->y == tl->y && tl->x <= p->x && p->x <= br->x;
    return (p->y == tl->y && p->x >= tl->x) || (p->y == br->y && p->x <= br->x) ||
           (p->y > tl->y && p->y < br->y);
}

}  // namespace zaririrovi
