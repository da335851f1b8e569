// Colour-dense output, every cell after its own 256-colour SGR: a run of such cells carried out
// on copies of the cursor's style, style id and column held in registers, each cell's colours
// committed and the cell written as the SGR and the short-run writer would, one after the
// other, and the cursor written back once. The run takes a cell only where both have their
// short way (the style found in or added to the page's direct index, one cell written in place
// before the right limit); at anything else it stops before that cell's SGR and leaves the rest
// to the stream.
#include "parser/PaletteSgrScan.h"
#include "terminal/Terminal.h"
#include "terminal/print/BulkPrint.h"

namespace zaririrovi {

size_t Terminal::printPaletteCells(const uint8_t* bytes, size_t length) noexcept {
    // An SGR of at most paletteSgrReadable bytes, the character after it and the next ESC. A
    // colour before a word (one cell, then text) is left to the stream: a run is worth its
    // set-up from two cells on.
    if (length <= paletteSgrReadable + 1) {
        return 0;
    }
    if (const size_t first = scanPaletteSgr(bytes, length).length;
        first == 0 || bytes[first + 1] != 0x1B) {
        return 0;
    }
    const uint16_t limit = inPlaceTextLimit();
    ScreenCursor& cursor = screen().cursor();
    PageNode* node = cursor.pin->node;
    if (limit == 0 || node->isCompressed()) {
        return 0;
    }
    Page& page = node->header();
    Row& row = *cursor.row;
    Cell* const rowCells = page.cells(row);
    // The cell a print writes, without its style id (set per cell).
    const uint64_t printed = cursor.printedCell().raw & ~Cell::styleIdMask;

    Style style = cursor.style;
    uint16_t styleId = cursor.styleId;
    uint32_t x = cursor.x;
    bool styled = false;
    size_t at = 0;
    uint8_t last = 0;
    while (x + 1u < limit && length - at > paletteSgrReadable) {
        const PaletteSgrScan sgr = scanPaletteSgr(bytes + at, length - at);
        if (sgr.length == 0) {
            break;
        }
        const uint8_t byte = bytes[at + sgr.length];
        const Cell old = rowCells[x];
        if (byte < 0x20 || byte >= 0x7F || (old.raw != 0 && !overwritable(old))) {
            break;
        }
        // The SGR, as Terminal::setPaletteColours commits it.
        Style next = style;
        if (sgr.colours.foreground >= 0) {
            next.set_fg_color(StyleColor::palette(static_cast<uint8_t>(sgr.colours.foreground)));
        }
        if (sgr.colours.background >= 0) {
            next.set_bg_color(StyleColor::palette(static_cast<uint8_t>(sgr.colours.background)));
        }
        if (next != style) {
            const uint32_t slot = page.styleDirectSlot(next);
            if (slot == 0 || !page.styleAddsDirectly(slot)) {
                break;
            }
            if (styleId != 0) {
                page.releaseStyle(styleId);
            }
            styleId = *page.addStyleDirect(next, slot);
            style = next;
        }
        // The character, as the short-run writer writes one cell.
        if (old.style_id() != styleId) {
            if (old.style_id() != 0) {
                page.releaseStyle(old.style_id());
            }
            if (styleId != 0) {
                page.useStyle(styleId);
            }
        }
        styled |= styleId != 0;
        rowCells[x].raw = printed | (uint64_t{styleId} << Cell::styleIdShift) |
                          (uint64_t{byte} << Cell::codepointShift);
        last = byte;
        ++x;
        at += sgr.length + 1;
    }
    if (at == 0) {
        return 0;
    }
    cursor.style = style;
    cursor.styleId = styleId;
    if (styled) {
        row.set_has_styles(true);
    }
    endBulkSegment(row, rowCells, last, static_cast<uint16_t>(x), limit);
    return at;
}

}  // namespace zaririrovi
