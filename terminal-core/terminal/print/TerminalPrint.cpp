// Printing one codepoint at the cursor: width, grapheme joining, wrapping, insert mode,
// character sets and the cursor's attributes stamped on the cell.
#include <algorithm>
#include <array>

#include "base/CoreLog.h"
#include "page/PageContent.h"
#include "terminal/Terminal.h"
#include "unicode/CodepointProperty.h"
#include "unicode/GraphemeBreakState.h"

namespace zaririrovi {

namespace {

// Logged in both cases where printZeroWidth finds nothing to join: the cursor at column 0 without
// a pending wrap, and a target cell without text.
constexpr std::string_view noPriorCharacter =
    "zero-width character with no prior character, ignoring";

bool isVariationSelector(uint32_t cp) noexcept {
    return cp == kTextPresentationSelector || cp == kEmojiPresentationSelector;
}

// Scans the whole row, so printCell calls it only after it has removed grapheme data or a
// hyperlink, to drop the row's flag once no cell needs it.
template <typename Predicate>
bool anyCellOf(const Page& page, const Row& row, Predicate predicate) noexcept {
    const Cell* cells = page.cells(row);
    return std::any_of(cells, cells + page.cols, predicate);
}

// A cell's base codepoint followed by its grapheme data (at most 65 codepoints).
struct Cluster {
    std::array<uint32_t, 1 + Page::maxGraphemeCodepoints> codepoints{};
    size_t count = 0;

    Cluster(const Page& page, const Cell& cell) noexcept {
        codepoints[count++] = cell.codepoint();
        for (uint32_t cp : page.grapheme(cell)) {
            // Codepoints beyond the array's size are left out rather than written past its end.
            if (count == codepoints.size()) {
                break;
            }
            codepoints[count++] = cp;
        }
    }
    // The constructor stores the base codepoint first, so count is at least 1 and the index cannot
    // wrap.
    uint32_t last() const noexcept { return codepoints[count - 1]; }
};

}  // namespace

// The limit is exclusive and depends on which side of the right margin the cursor is. With 80
// columns and region.right 39, a cursor at column 39 gets 40 and one at column 50 gets 80.
uint16_t Terminal::printRightLimit() const noexcept {
    return active_->cursor().x > region.right ? cols_ : static_cast<uint16_t>(region.right + 1);
}

void Terminal::setCursorColumnRestoring(uint16_t x) noexcept {
    (void)screen().cursor().pin->node->access();
    setCursorColumn(x);
}

void Terminal::printAdvance(uint16_t rightLimit) noexcept {
    ScreenCursor& cursor = screen().cursor();
    // At the limit the cursor stays on the cell just written and only the wrap is noted: with
    // limit 80 and x 79, x remains 79 and the next character decides whether to wrap.
    if (cursor.x + 1 >= rightLimit) {
        cursor.pendingWrap = true;
    } else {
        setCursorColumn(static_cast<uint16_t>(cursor.x + 1));
    }
}

// The cursor cell is about to stop being half of a wide character: the other half is cleared,
// and a spacer head left at the end of the row above loses its meaning.
void Terminal::breakWideNeighbours() noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    Page& page = cursor.pin->node->access();
    const WidthKind kind = cursor.cell->width_kind();
    if (kind == WidthKind::wide) {
        if (cursor.x + 1 < page.cols) {
            clearCells(page, cursor.pin->y, static_cast<uint16_t>(cursor.x + 1), 1);
        }
    } else if (kind == WidthKind::spacerTail) {
        if (cursor.x > 0) {
            clearCells(page, cursor.pin->y, static_cast<uint16_t>(cursor.x - 1), 1);
        }
    } else {
        // Other kinds have no second half to clear.
        return;
    }
    // A wide character that starts the row has its halves in columns 0 and 1, so only there can a
    // spacer head above belong to it.
    if (cursor.y > 0 && cursor.x <= 1) {
        const Screen::RowRef above = s.activeRow(static_cast<uint16_t>(cursor.y - 1));
        Cell& last = above.cells()[above.page().cols - 1];
        if (last.width_kind() == WidthKind::spacerHead) {
            last.set_width_kind(WidthKind::narrow);
        }
    }
}

// Replaces the cell under the cursor without moving it. What the old cell held (its wide partner,
// grapheme data, style reference) is dealt with before the store, while the cell still tells what
// it was.
void Terminal::printCell(uint32_t codepoint, WidthKind kind) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    cursor.row->set_dirty(true);
    // The bulk writers store into a known-blank row without looking at its old cells, so the flag
    // must go as soon as one cell is written.
    cursor.row->set_known_blank(false);
    // Equal kinds need no repair: a wide cell over a wide one keeps its tail, which the caller
    // writes next. A tail printed at column 5 over the head of a character in columns 5 and 6 does
    // differ, and column 6 is cleared.
    if (kind != cursor.cell->width_kind()) {
        breakWideNeighbours();
    }
    Page& page = cursor.pin->node->access();
    Row& row = *cursor.row;
    Cell& cell = *cursor.cell;
    if (cell.content_tag() == ContentTag::textWithGrapheme) {
        page.clearGrapheme(cell);
        if (!anyCellOf(page, row, [](const Cell& c) {
                return c.content_tag() == ContentTag::textWithGrapheme;
            })) {
            row.set_has_graphemes(false);
        }
    }
    const uint16_t oldStyle = cell.style_id();
    const bool hadHyperlink = cell.has_hyperlink();
    // References count cells per style, and style 0 is not counted. Going from style 3 to 5
    // releases one reference on 3 here and takes one on 5 after the store; an unchanged style
    // keeps the reference it has.
    if (oldStyle != cursor.styleId && oldStyle != 0) {
        page.releaseStyle(oldStyle);
    }
    Cell word = cursor.printedCell();
    word.set_codepoint(codepoint);
    word.set_width_kind(kind);
    cell = word;
    if (oldStyle != cursor.styleId && cursor.styleId != 0) {
        page.useStyle(cursor.styleId);
        row.set_has_styles(true);
    }
    if (codepoint == Cell::kittyPlaceholder) {
        row.set_has_kitty_placeholder(true);
    }
    if (cursor.hyperlinkId != 0) {
        // A failure costs only the link, as the character is already in the cell. The failure
        // message speaks of reallocating, so do not use page, row or cell after this call.
        if (Status linked = s.cursorSetHyperlink(); !linked) {
            logMessage(LogLevel::warning, "terminal",
                       "error reallocating for more hyperlink space, ignoring hyperlink err=",
                       linked.error());
        }
    } else if (hadHyperlink) {
        page.clearHyperlink(cell);
        if (!anyCellOf(page, row, [](const Cell& c) { return c.has_hyperlink(); })) {
            row.set_has_hyperlinks(false);
        }
    }
}

Status Terminal::printWrap() noexcept {
    ScreenCursor& cursor = screen().cursor();
    // Only a wrap at the last screen column joins the two rows as one line; one at an inner right
    // margin does not. It is worked out here because index() and the column change move the
    // cursor.
    const bool wrapped = cursor.x + 1 == cols_;
    if (wrapped) {
        cursor.row->set_soft_wrapped(true);
    }
    // Kept across index() and the column change and put back after them, so that the text
    // continues with the same semantic content on the new row.
    const SemanticContent content = cursor.semanticContent;
    const bool endsAtLine = cursor.semanticEndsAtLine;
    if (Status indexed = index(); !indexed) {
        return indexed;
    }
    setCursorColumn(region.left);
    cursor.semanticContent = content;
    cursor.semanticEndsAtLine = endsAtLine;
    if (content == SemanticContent::prompt) {
        cursor.row->set_prompt_kind(PromptKind::promptContinuation);
    }
    if (wrapped) {
        cursor.row->set_continues_previous(true);
    }
    return Status::success();
}

// Tries to join the cluster before the cursor first, and otherwise hands the codepoint to
// printNew.
Status Terminal::print(uint32_t codepoint) noexcept {
    if (activeStatusDisplay == 1) {
        return Status::success();
    }
    // Keeps the low 21 bits: 0x200041 prints as 0x41.
    const uint32_t cp = codepoint & 0x1FFFFF;
    Screen& s = screen();
    CharsetState& charsets = s.charsets;
    const uint8_t slot = charsets.singleShift.value_or(charsets.gl) & 3;
    // A single shift covers one codepoint, so it is used up even if that codepoint joins a cluster
    // or has no width.
    charsets.singleShift.reset();
    const Charset set = charsets.slots[slot];
    const uint16_t rightLimit = printRightLimit();
    // printJoining looks at column x - 1, so it must not be called at column 0.
    if (cp > 0xFF && s.cursor().x != 0 && modes.get(Mode::graphemeClustering)) {
        if (std::optional<Status> joined = printJoining(cp, rightLimit)) {
            return *joined;
        }
    }
    return printNew(cp, set, rightLimit);
}

// A codepoint that starts a cell of its own (or has no width).
Status Terminal::printNew(uint32_t cp, Charset set, uint16_t rightLimit) noexcept {
    const unsigned width = codepointWidth(cp);
    if (width == 0) {
        return printZeroWidth(cp);
    }
    // Holds the codepoint before character set translation; those of width 0 do not reach this
    // line.
    previousChar = cp;
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    const bool autowrap = modes.get(Mode::autowrap);
    if (cursor.pendingWrap) {
        if (autowrap) {
            if (Status wrapped = printWrap(); !wrapped) {
                return wrapped;
            }
            // The wrap put the cursor at region.left, so the region's limit applies even if the
            // caller's was the screen edge.
            rightLimit = static_cast<uint16_t>(region.right + 1);
        } else {
            cursor.pendingWrap = false;
        }
    }
    // With 80 columns, a wide character at column 77 shifts the row (79 < 80), but at 78 it simply
    // overwrites the last two cells.
    if (modes.get(Mode::insert) && cursor.x + width < cols_) {
        insertBlanks(static_cast<uint16_t>(width));
    }
    if (width == 1) {
        printCell(translateCodepoint(set, cp), WidthKind::narrow);
        printAdvance(rightLimit);
        return Status::success();
    }
    // A wide character cannot fit in a single column, so an empty narrow cell stands in for it.
    if (rightLimit - region.left <= 1) {
        printCell(0, WidthKind::narrow);
        printAdvance(rightLimit);
        return Status::success();
    }
    // Only one column is left for a two-column character: without autowrap it is dropped,
    // otherwise the column is filled and the character goes to the next line. The filler is a
    // spacer head only at the screen edge.
    if (cursor.x + 1 == rightLimit) {
        if (!autowrap) {
            return Status::success();
        }
        if (rightLimit == cols_) {
            cursor.row->set_soft_wrapped(true);
            printCell(0, WidthKind::spacerHead);
        } else {
            printCell(0, WidthKind::narrow);
        }
        if (Status wrapped = printWrap(); !wrapped) {
            return wrapped;
        }
        rightLimit = static_cast<uint16_t>(region.right + 1);
    }
    // printCell writes at the cursor, so the cursor steps between head and tail. From column 78 of
    // 80 they land in 78 and 79, and printAdvance then leaves a wrap pending.
    printCell(cp, WidthKind::wide);
    setCursorColumn(static_cast<uint16_t>(cursor.x + 1));
    printCell(0, WidthKind::spacerTail);
    printAdvance(rightLimit);
    return Status::success();
}

// A codepoint of width 0 outside grapheme clustering joins the character before the cursor.
Status Terminal::printZeroWidth(uint32_t cp) noexcept {
    // With clustering on, joining was already tried or did not apply, so the codepoint is dropped.
    if (modes.get(Mode::graphemeClustering)) {
        return Status::success();
    }
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    // A pending wrap means the character just printed is under the cursor, autowrap or not
    // (without autowrap the next character overwrites it, but until then it is the last one).
    const bool underCursor = cursor.pendingWrap;
    if (!underCursor && cursor.x == 0) {
        logMessage(LogLevel::warning, "terminal", noPriorCharacter);
        return Status::success();
    }
    uint16_t x = underCursor ? cursor.x : static_cast<uint16_t>(cursor.x - 1);
    const Page& page = cursor.pin->node->access();
    const Cell* cells = page.cells(*cursor.row);
    // Grapheme data belongs to the head: for a character in columns 4 and 5 with the cursor at 6,
    // x goes from 5 to 4.
    if (cells[x].width_kind() == WidthKind::spacerTail && x > 0) {
        --x;
    }
    const Cell target = cells[x];
    if (!target.hasText()) {
        logMessage(LogLevel::warning, "terminal", noPriorCharacter);
        return Status::success();
    }
    if (isVariationSelector(cp) && codepointProperty(target.codepoint()).breakClass() !=
                                       GraphemeBreakClass::extendedPictographic) {
        return Status::success();
    }
    cursor.row->set_dirty(true);
    return s.appendGrapheme(x, cp);
}

// With grapheme clustering on: cp joins the cluster before the cursor when no break lies
// between them. Nothing when cp starts a new character.
std::optional<Status> Terminal::printJoining(uint32_t cp, uint16_t rightLimit) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    const bool autowrap = modes.get(Mode::autowrap);
    const Page* page = &cursor.pin->node->access();
    const Cell* cells = page->cells(*cursor.row);
    uint16_t x = static_cast<uint16_t>(cursor.x - 1);
    // Without autowrap, a cursor in the last column may be on the previous character or just after
    // it; text in the cell decides for the former.
    if (autowrap ? cursor.pendingWrap : cursor.x + 1 == rightLimit && cells[cursor.x].hasText()) {
        x = cursor.x;
    }
    if (cells[x].width_kind() == WidthKind::spacerTail && x > 0) {
        --x;
    }
    if (!cells[x].hasText()) {
        return std::nullopt;
    }
    const Cluster cluster(*page, cells[x]);
    if (!graphemeJoins(cluster.codepoints.data(), cluster.count, cp)) {
        return std::nullopt;
    }
    // Returning success, not nullopt, swallows the selector; otherwise print() would pass it to
    // printNew.
    if (isVariationSelector(cp) && !codepointProperty(cluster.last()).emojiVariationBase()) {
        return Status::success();
    }
    const bool narrow = cells[x].width_kind() == WidthKind::narrow;
    bool widen = false;
    if (cp == kEmojiPresentationSelector) {
        widen = narrow;
    } else if (cp == kTextPresentationSelector) {
        if (cells[x].width_kind() == WidthKind::wide) {
            Cell* row = page->cells(*cursor.row);
            row[x].set_width_kind(WidthKind::narrow);
            if (x + 1 < cols_) {
                row[x + 1].set_width_kind(WidthKind::narrow);
            }
            // The character now ends one column earlier, so the cursor moves back. For columns 78
            // and 79 with limit 80 it goes to 79, which is free again, and no wrap is due.
            cursor.pendingWrap = false;
            setCursorColumn(std::min<uint16_t>(static_cast<uint16_t>(x + 1),
                                               static_cast<uint16_t>(rightLimit - 1)));
        }
    } else {
        widen = narrow && !codepointProperty(cp).neverWidens();
    }
    // A region one column wide has no room for a wide cluster anywhere: it stays narrow.
    if (widen && rightLimit - region.left > 1) {
        setCursorColumn(x);
        if (x + 1 == rightLimit) {
            if (!autowrap) {
                return Status::success();
            }
            // No room for the second column: the cluster moves to the next line whole.
            const Cluster moved(*page, cells[x]);
            if (rightLimit == cols_) {
                cursor.row->set_soft_wrapped(true);
                printCell(0, WidthKind::spacerHead);
            } else {
                printCell(0, WidthKind::narrow);
            }
            if (Status wrapped = printWrap(); !wrapped) {
                return wrapped;
            }
            rightLimit = static_cast<uint16_t>(region.right + 1);
            printCell(moved.codepoints[0], WidthKind::wide);
            x = cursor.x;
            // The move printed only the base codepoint; the others are attached again before cp is
            // appended, which keeps their order. A count of 1 gives an empty span.
            const std::span<const uint32_t> extra(moved.codepoints.data() + 1, moved.count - 1);
            if (Status restored = s.setGraphemes(x, extra); !restored) {
                return restored;
            }
        } else {
            // Widening in place changes only the width kind, so the codepoint, style and grapheme
            // data stay.
            cursor.cell->set_width_kind(WidthKind::wide);
        }
        setCursorColumn(static_cast<uint16_t>(x + 1));
        printCell(0, WidthKind::spacerTail);
        // The tail belongs to its head: a protected erase must take both or neither.
        const Cell& head = cursor.pin->node->access().cells(*cursor.row)[x];
        cursor.cell->set_protected(head.is_protected());
        printAdvance(rightLimit);
    }
    cursor.row->set_dirty(true);
    // After a move, x and the cursor's row are those of the new line, so cp joins the cluster
    // where it now stands.
    return s.appendGrapheme(x, cp);
}

}  // namespace zaririrovi
