/*
 * Turns stored cell words into page cells while keeping the page's reference counts and the row's
 * flags in step with what the cells hold. Both entry points filter a word through validCell, then
 * swap its stored style id for the page's own. The one for many cells batches its style
 * references; the one for a single cell also attaches a hyperlink.
 */
#include "page/PageRestoreCell.h"

namespace zaririrovi {

namespace {

constexpr uint64_t keptByEveryTag = Cell::contentTagMask | Cell::styleIdMask |
                                    Cell::widthKindMask | Cell::protectedMask |
                                    Cell::semanticContentMask;

// The cell's own bits of a stored word, made valid.
Cell validCell(uint64_t stored) noexcept {
    Cell cell = Cell::fromStored(stored);
    switch (cell.content_tag()) {
        case ContentTag::text:
        case ContentTag::textWithGrapheme:
            cell.raw &= keptByEveryTag | Cell::codepointMask;
            cell.set_content_tag(ContentTag::text);
            break;
        case ContentTag::backgroundPalette:
            cell.raw &= keptByEveryTag | Cell::paletteIndexMask;
            break;
        case ContentTag::backgroundRgb:
            cell.raw &= keptByEveryTag | Cell::rgbMask;
            break;
    }
    return cell;
}

}  // namespace

void restoreCellsWithoutLinks(Page& page, Row& row, Cell* cells, uint16_t x,
                              const uint64_t* stored, size_t count,
                              const StoredIdRemaps& remaps) noexcept {
    // References still owed to the page for runStyle. Cells without a style do not end a run: page
    // styles 5, 5, 0, 5, 7 give useStyle(5, 3) when the 7 arrives and useStyle(7, 1) after the
    // loop.
    uint16_t runStyle = 0;
    uint32_t run = 0;
    bool styled = false;
    bool placeholder = false;
    for (size_t i = 0; i < count; ++i) {
        Cell& cell = cells[x + i];
        if (stored[i] == 0) {
            cell = Cell{};
            continue;
        }
        cell = validCell(stored[i]);
        // The tag is tested first because a background cell's content bits hold a colour, not a
        // codepoint.
        placeholder |= cell.hasTextTag() && cell.codepoint() == Cell::kittyPlaceholder;
        const uint16_t storedStyle = cell.style_id();
        if (storedStyle == 0) continue;
        // A 16-bit stored id cannot index past the table's 65,536 entries. A style that maps to 0
        // leaves the cell unstyled and takes no reference.
        const uint16_t style = remaps.styles != nullptr ? remaps.styles[storedStyle] : 0;
        cell.set_style_id(style);
        if (style == 0) continue;
        if (style != runStyle && run != 0) {
            page.useStyle(runStyle, run);
            run = 0;
        }
        runStyle = style;
        ++run;
        styled = true;
    }
    // The last run has no following style to flush it; without this call its cells would name a
    // style they hold no reference to.
    if (run != 0) page.useStyle(runStyle, run);
    if (styled) row.set_has_styles(true);
    if (placeholder) row.set_has_kitty_placeholder(true);
}

void restoreCell(Page& page, Row& row, Cell* cells, uint16_t x, uint64_t stored,
                 const StoredIdRemaps& remaps) noexcept {
    Cell& cell = cells[x];
    if (stored == 0) {
        cell = Cell{};
        return;
    }
    cell = validCell(stored);
    if (cell.hasTextTag() && cell.codepoint() == Cell::kittyPlaceholder) {
        row.set_has_kitty_placeholder(true);
    }
    if (const uint16_t storedStyle = cell.style_id(); storedStyle != 0) {
        const uint16_t style = remaps.styles != nullptr ? remaps.styles[storedStyle] : 0;
        cell.set_style_id(style);
        if (style != 0) {
            page.useStyle(style);
            row.set_has_styles(true);
        }
    }
    // The link id is read from the stored word itself, as the masks in validCell name no link
    // bits.
    const auto storedLink = static_cast<uint16_t>(stored >> 48);
    const uint16_t link =
        storedLink != 0 && remaps.hyperlinks != nullptr ? remaps.hyperlinks[storedLink] : 0;
    if (link != 0) {
        page.useHyperlink(link);
        // The reference is taken before the map entry is made, so a failure must give it back or
        // the link's count would stay one too high.
        if (Status linked = page.setHyperlink(row, cell, link); !linked) {
            page.releaseHyperlink(link);
        }
    }
}

}  // namespace zaririrovi
