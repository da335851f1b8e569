/*
 * Clears, resets and copies rows of cells while keeping the page's reference counts and row hints
 * in step with the cells. Old content is released first, while the cells still name it; then the
 * cells are overwritten, and a copy takes references or makes entries in the destination. The row
 * copy stops at the first cell that does not fit, and the degrading copy resumes there with that
 * cell's failing resources dropped. A has_graphemes, has_hyperlinks or has_styles hint may be set
 * needlessly but must not be clear while such a cell exists, because a clear hint skips the
 * release.
 */
#include "page/PageContent.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "page/CellScan.h"

namespace zaririrovi {

namespace {

constexpr uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// ceil(n / 0.8125), the table size that keeps a set's load below its limit.
constexpr uint64_t tableFor(uint64_t n) { return ceilDiv(n * 16, 13); }

// Whether a cell of row outside [first, first + count) satisfies predicate.
template <typename Predicate>
bool anyCellOutside(const Page& page, const Row& row, uint16_t first, uint16_t count,
                    Predicate&& predicate) {
    const Cell* cells = page.cells(row);
    // A range reaching past the last column is cut there, which leaves the second scan empty.
    const uint32_t end = std::min<uint32_t>(uint32_t{first} + count, page.cols);
    return std::any_of(cells, cells + first, predicate) ||
           std::any_of(cells + end, cells + page.cols, predicate);
}

// Whether one of `count` cells has a style; no scan for none.
bool anyStyled(const Cell* cells, size_t count) {
    return count != 0 && simd::findStyledCell(cells, count) < count;
}

// Releases what cells [first, first + count) of row refer to (graphemes, hyperlinks, styles) and
// recomputes the row's three hints (the released cells no longer count, so only the cells around
// them are looked at). Every caller overwrites the cells next, so their style ids are left as
// they are.
void releaseRange(Page& page, Row& row, uint16_t first, uint16_t count, bool wholeRow) {
    // The range must lie inside the row, since the loops below run over count as given.
    Cell* cells = page.cells(row) + first;
    if (row.has_graphemes()) {
        for (uint16_t i = 0; i < count; ++i) {
            if (cells[i].content_tag() == ContentTag::textWithGrapheme) {
                page.clearGrapheme(cells[i]);
            }
        }
        auto hasGrapheme = [](const Cell& c) {
            return c.content_tag() == ContentTag::textWithGrapheme;
        };
        row.set_has_graphemes(!wholeRow && anyCellOutside(page, row, first, count, hasGrapheme));
    }
    if (row.has_hyperlinks()) {
        for (uint16_t i = 0; i < count; ++i) {
            if (cells[i].has_hyperlink()) {
                page.clearHyperlink(cells[i]);
            }
        }
        auto hasHyperlink = [](const Cell& c) { return c.has_hyperlink(); };
        row.set_has_hyperlinks(!wholeRow && anyCellOutside(page, row, first, count, hasHyperlink));
    }
    if (row.has_styles()) {
        // Styled cells are found and counted in runs of one id, one vector scan per run; the
        // row keeps the hint when a cell outside the range is styled.
        size_t end = 0;
        // findStyleRun reports positions relative to the pointer it gets, so both ends are shifted
        // by offset after each later scan. For ids 5 5 0 7 the first run is [0, 2) and releases id
        // 5 twice; the scan from 2 answers start 1 and end 2, which become 3 and 4, and id 7 is
        // released once.
        for (size_t i = simd::findStyleRun(cells, count, &end); i < count;) {
            page.releaseStyle(cells[i].style_id(), static_cast<uint32_t>(end - i));
            const size_t offset = end;
            i = offset + simd::findStyleRun(cells + offset, count - offset, &end);
            end += offset;
        }
        const Cell* rowCells = page.cells(row);
        const uint32_t after = std::min<uint32_t>(uint32_t{first} + count, page.cols);
        row.set_has_styles(!wholeRow && (anyStyled(rowCells, first) ||
                                         anyStyled(rowCells + after, page.cols - after)));
    }
}

// Looks a hyperlink of another page up in a page's set: the value's strings are read from the
// source page, the set's items from the destination.
struct CrossPageLinkLookup {
    HyperlinkSetContext source;
    const std::byte* destination;

    uint64_t hash(const StoredHyperlink& value) const noexcept { return source.hash(value); }
    bool equal(const StoredHyperlink& item, const StoredHyperlink& value) const noexcept {
        if (item.idKind != value.idKind) {
            return false;
        }
        // String offsets of two pages cannot be compared, so explicit ids and URIs are compared by
        // their text, each read from its own page's memory. Implicit links compare by number.
        if (item.idKind == HyperlinkIdKind::implicit
                ? item.implicitId != value.implicitId
                : item.explicitId.view(destination) != value.explicitId.view(source.base)) {
            return false;
        }
        return item.uri.view(destination) == value.uri.view(source.base);
    }
    void deleted(const StoredHyperlink&) const noexcept {}
};

// Two headers over the same block count as one page, as ids and offsets are then shared.
bool samePage(const Page& a, const Page& b) { return a.memory == b.memory; }

// Gives cell its own copy of the source's extra codepoints. The tag and the row hint are set only
// once storage and map entry both exist, so after a failure the cell is still plain text with
// nothing to free.
Status copyGrapheme(Page& dst, const Page& src, Row& row, Cell& cell, const Cell& from) {
    std::span<const uint32_t> codepoints = src.grapheme(from);
    if (codepoints.empty()) {
        return Status::success();
    }
    const uint64_t count = std::min<uint64_t>(codepoints.size(), Page::maxGraphemeCodepoints);
    Result<uint32_t> chunks = dst.graphemeAlloc.allocate(dst.memory, count * sizeof(uint32_t));
    if (!chunks) {
        return CoreError::graphemeAllocOutOfMemory;
    }
    std::memcpy(dst.memory + *chunks, codepoints.data(), count * sizeof(uint32_t));
    // The key is the cell's position in the block, so cell must be the destination cell itself and
    // not a local copy.
    Result<GraphemeMap::Entry> entry = dst.graphemeMap.getOrPut(dst.memory, dst.offsetOf(cell));
    if (!entry) {
        // Without a map entry nothing would lead to the chunks again, so they are given back here.
        dst.graphemeAlloc.free(dst.memory, *chunks, count * sizeof(uint32_t));
        return CoreError::graphemeMapOutOfMemory;
    }
    *entry->value = GraphemeEntry{count, *chunks, 0};
    cell.set_content_tag(ContentTag::textWithGrapheme);
    row.set_has_graphemes(true);
    return Status::success();
}

// Links cell to the source cell's hyperlink. Within one page that is one more reference; across
// pages an equal link in the destination is reused, or the strings are copied and a new entry is
// added. Either way this function holds one reference by the time setHyperlink is called.
Status copyHyperlink(Page& dst, Page& src, Row& row, Cell& cell, const Cell& from) {
    std::optional<uint16_t> sourceId = src.hyperlinkOf(from);
    if (!sourceId) {
        return Status::success();
    }
    uint16_t id = *sourceId;
    if (samePage(dst, src)) {
        dst.useHyperlink(id);
    } else {
        // A full map is detected before any string or set entry is made, so this failure leaves
        // nothing to undo.
        if (dst.hyperlinkMap.capacity == 0 ||
            dst.hyperlinkMap.liveCount(dst.memory) >= dst.hyperlinkMap.maxLive()) {
            return CoreError::hyperlinkMapOutOfMemory;
        }
        const StoredHyperlink& link = src.hyperlink(id);
        CrossPageLinkLookup lookup{HyperlinkSetContext{src.memory, src.stringAlloc}, dst.memory};
        if (std::optional<uint16_t> found = dst.hyperlinkSet.lookup(dst.memory, lookup, link)) {
            id = *found;
            dst.useHyperlink(id);
        } else {
            HyperlinkSpec spec{src.uri(link), link.idKind, src.explicitId(link), link.implicitId};
            Result<StoredHyperlink> copied = dst.storeHyperlinkStrings(spec);
            if (!copied) {
                return CoreError::stringAllocOutOfMemory;
            }
            Result<uint16_t> added = dst.addHyperlinkWithId(*copied, id);
            if (!added) {
                // A failed add leaves the strings with the caller, so they are handed back through
                // the context.
                HyperlinkSetContext context{dst.memory, dst.stringAlloc};
                context.deleted(*copied);
                return added.error();
            }
            id = *added;
        }
    }
    if (Status linked = dst.setHyperlink(row, cell, id); !linked) {
        // The cell did not take over the reference obtained above, so it is dropped again.
        dst.releaseHyperlink(id);
        return linked;
    }
    return Status::success();
}

Status copyStyle(Page& dst, const Page& src, Row& row, Cell& cell, const Cell& from) {
    const uint16_t id = from.style_id();
    // Set before the style is added: if that fails, the hint only causes a needless scan later.
    row.set_has_styles(true);
    if (samePage(dst, src)) {
        dst.useStyle(id);
        cell.set_style_id(id);
        return Status::success();
    }
    // The source's id is passed as the preferred one, but the set may answer with another, so the
    // cell stores the returned id.
    Result<uint16_t> added = dst.addStyleWithId(src.style(id), id);
    if (!added) {
        return added.error();
    }
    cell.set_style_id(*added);
    return Status::success();
}

}  // namespace

// Names what to leave out when retrying a cell. The answer is never none, so each retry in
// cloneRowDegrading drops something.
CellResources droppedFor(CoreError error) noexcept {
    CellResources resource = resourceOfError(error);
    // An error no resource explains: the cell keeps only its plain word.
    return resource == CellResources::none ? CellResources::all : resource;
}

CellResources resourceOfError(CoreError error) noexcept {
    switch (error) {
        case CoreError::graphemeAllocOutOfMemory:
        case CoreError::graphemeMapOutOfMemory:
            return CellResources::graphemes;
        case CoreError::hyperlinkSetOutOfMemory:
        case CoreError::hyperlinkSetNeedsRehash:
        case CoreError::hyperlinkMapOutOfMemory:
        case CoreError::stringAllocOutOfMemory:
            return CellResources::hyperlink;
        case CoreError::styleSetOutOfMemory:
        case CoreError::styleSetNeedsRehash:
            return CellResources::style;
        default:
            return CellResources::none;
    }
}

// Releases what the range refers to, then writes blank into it. No style reference is taken and no
// has_styles hint set here for a blank that carries a style id.
void clearCells(Page& page, uint16_t y, uint16_t first, uint16_t count, Cell blank) noexcept {
    if (count == 0) {
        return;
    }
    Row& row = page.row(y);
    if (row.known_blank() && blank.isZero()) {
        return;
    }
    const bool wholeRow = first == 0 && count >= page.cols;
    releaseRange(page, row, first, count, wholeRow);
    // A partial clear keeps the placeholder hint, because a cell outside the range may still hold
    // one.
    if (wholeRow) {
        row.set_has_kitty_placeholder(false);
    }
    Cell* cells = page.cells(row) + first;
    if (blank.isZero()) {
        std::memset(static_cast<void*>(cells), 0, count * sizeof(Cell));  // one bulk store
    } else {
        std::fill(cells, cells + count, blank);
    }
    if (wholeRow) {
        row.set_known_blank(blank.isZero());
    } else if (!blank.isZero()) {
        // A partial zero fill leaves the flag alone: the other cells were not checked, so the row
        // cannot be declared blank.
        row.set_known_blank(false);
    }
}

void resetRow(Page& page, uint16_t y) noexcept {
    Row& row = page.row(y);
    releaseRange(page, row, 0, page.cols, true);
    Cell* cells = page.cells(row);
    std::fill(cells, cells + page.cols, Cell{});
    // Keeps only where the row's cells are and drops every other flag. This comes last because
    // releaseRange reads the hints in the old value.
    row.raw = (row.raw & Row::cellsOffsetMask) | Row::dirtyBit | Row::knownBlankBit;
}

// Writes the plain word first, with no style, link or grapheme mark, then adds each resource that
// is not dropped. A failure therefore never leaves the cell naming an entry it holds no reference
// to. The old content of cell must already be released, and from must not be cell itself, since
// its marks are read again after the write.
Status cloneCellFrom(Page& dst, Page& src, Row& dstRow, Cell& cell, const Cell& from,
                     CellResources drop) noexcept {
    Cell plain = from;
    plain.set_style_id(0);
    plain.set_has_hyperlink(false);
    if (plain.content_tag() == ContentTag::textWithGrapheme) {
        plain.set_content_tag(ContentTag::text);
    }
    cell = plain;
    Status status;
    if (from.content_tag() == ContentTag::textWithGrapheme &&
        !contains(drop, CellResources::graphemes)) {
        status = copyGrapheme(dst, src, dstRow, cell, from);
    }
    // The first failure stops the later steps; what was already copied stays with the cell, and
    // the next copy over it releases it.
    if (status && from.has_hyperlink() && !contains(drop, CellResources::hyperlink)) {
        status = copyHyperlink(dst, src, dstRow, cell, from);
    }
    if (status && from.style_id() != 0 && !contains(drop, CellResources::style)) {
        status = copyStyle(dst, src, dstRow, cell, from);
    }
    if (from.codepoint() == Cell::kittyPlaceholder) {
        dstRow.set_has_kitty_placeholder(true);
    }
    return status;
}

// Copies columns [first, end) to the same columns of another row. On failure the columns before
// failedColumn are complete and that cell may be partly copied. Nothing clamps end, so it must lie
// within both pages' columns.
RowCopyResult cloneRowFrom(Page& dst, Page& src, uint16_t dstY, uint16_t srcY, uint16_t first,
                           uint16_t end, CellResources drop) noexcept {
    if (end <= first) {
        return {};
    }
    const uint16_t n = static_cast<uint16_t>(end - first);
    const bool wholeRow = n == dst.cols;
    Row& dstRow = dst.row(dstY);
    const Row srcRow = src.row(srcY);
    Cell* dstCells = dst.cells(dstRow);
    const Cell* srcCells = src.cells(src.row(srcY));

    if (dstRow.has_graphemes() || dstRow.has_hyperlinks() || dstRow.has_styles()) {
        releaseRange(dst, dstRow, first, n, wholeRow);
        if (wholeRow) {
            dstRow.set_has_kitty_placeholder(false);
        }
        // releaseRange leaves style ids in place. If the copy below stops early, a retry would
        // find those ids in the cells not yet reached and release them a second time, so they are
        // zeroed now.
        std::fill(dstCells + first, dstCells + end, Cell{});
    }

    if (wholeRow) {
        // The flags come from the source, but the cells offset stays the destination's own, or the
        // row would point at other cells. This precedes the copy, which may still set hints.
        dstRow.raw = (srcRow.raw & Row::flagsMask) | (dstRow.raw & Row::cellsOffsetMask);
    } else {
        const bool dirty = dstRow.dirty() || srcRow.dirty();
        // The merged row is known blank only if both rows were, even when the copied range itself
        // happens to be blank.
        const bool blank = dstRow.known_blank() && srcRow.known_blank();
        dstRow.set_prompt_kind(srcRow.prompt_kind());
        // A hint: the destination's cells outside the range may still hold a placeholder.
        dstRow.set_has_kitty_placeholder(dstRow.has_kitty_placeholder() ||
                                         srcRow.has_kitty_placeholder());
        dstRow.set_dirty(dirty);
        dstRow.set_known_blank(blank);
    }

    // With all three hints clear the cells refer to nothing in the source page, so their words can
    // be copied as they are.
    if (!srcRow.has_graphemes() && !srcRow.has_hyperlinks() && !srcRow.has_styles()) {
        std::memcpy(dstCells + first, srcCells + first, n * sizeof(Cell));
    } else {
        for (uint16_t x = first; x < end; ++x) {
            // The source cell itself: its offset is its key in the source's maps.
            Status status = cloneCellFrom(dst, src, dstRow, dstCells[x], srcCells[x], drop);
            if (!status) {
                return {status, x};
            }
        }
    }

    // A wide character's head no longer stands at the end of a wider row.
    if (src.cols < dst.cols && src.cols > 0) {
        // With 80 source columns and 100 in the destination this looks at column 79, and only if
        // the range includes it.
        const uint16_t last = static_cast<uint16_t>(src.cols - 1);
        if (last >= first && last < end && dstCells[last].width_kind() == WidthKind::spacerHead) {
            dstCells[last].set_width_kind(WidthKind::narrow);
        }
    }
    return {};
}

// Copies the whole range even when the destination runs out of room, and returns the first error
// met although the row was completed. The dropped resources apply to one cell only; the next cell
// is tried in full again, since what it needs may already be in the page.
Status cloneRowDegrading(Page& dst, Page& src, uint16_t dstY, uint16_t srcY, uint16_t first,
                         uint16_t end) noexcept {
    Status firstError;
    uint16_t from = first;
    while (from < end) {
        RowCopyResult copied = cloneRowFrom(dst, src, dstY, srcY, from, end);
        if (copied.ok()) {
            break;
        }
        if (firstError.ok()) {
            firstError = copied.status;
        }
        // Copy the failed cell without each resource that does not fit, then go on after it.
        const uint16_t x = copied.failedColumn;
        CellResources drop = droppedFor(copied.status.error());
        // Each failure adds a resource to drop, and a dropped one is not attempted again. The loop
        // ends at the latest when the cell is copied as its plain word. Each retry first releases
        // what the previous attempt attached.
        for (;;) {
            RowCopyResult single = cloneRowFrom(dst, src, dstY, srcY, x, x + 1, drop);
            if (single.ok()) {
                break;
            }
            drop = drop | droppedFor(single.status.error());
        }
        from = static_cast<uint16_t>(x + 1);
    }
    return firstError;
}

// Measures what rows [first, end) refer to and returns a capacity sized for that content. Styles
// and links are counted once per id, while graphemes and linked cells are counted per cell, as
// each has its own map entry.
PageCapacity rowRangeCapacity(const Page& page, uint16_t first, uint16_t end) noexcept {
    PageCapacity capacity;
    capacity.cols = page.cols;
    capacity.rows = static_cast<uint16_t>(end - first);
    // One bit for each possible 16-bit id, so no id needs a range check.
    std::bitset<65536> styles;
    std::bitset<65536> links;
    uint64_t graphemeBytes = 0;
    uint64_t stringBytes = 0;
    uint64_t linkedCells = 0;
    for (uint16_t y = first; y < end; ++y) {
        const Row& row = page.row(y);
        const Cell* cells = page.cells(row);
        for (uint16_t x = 0; x < page.cols; ++x) {
            const Cell& cell = cells[x];
            if (cell.style_id() != 0) {
                styles.set(cell.style_id());
            }
            if (cell.content_tag() == ContentTag::textWithGrapheme) {
                // Storage is counted in 16-byte steps: five extra codepoints are 20 bytes and
                // count as 32.
                graphemeBytes += ceilDiv(4 * page.grapheme(cell).size(), 16) * 16;
            }
            if (cell.has_hyperlink()) {
                linkedCells += 1;
                std::optional<uint16_t> id = page.hyperlinkOf(cell);
                if (id && !links.test(*id)) {
                    links.set(*id);
                    const StoredHyperlink& link = page.hyperlink(*id);
                    // Strings are counted in 32-byte steps, so a 40-byte URI counts as 64, once
                    // however many cells share the link.
                    stringBytes += ceilDiv(link.uri.length, 32) * 32;
                    if (link.idKind == HyperlinkIdKind::explicit_) {
                        stringBytes += ceilDiv(link.explicitId.length, 32) * 32;
                    }
                }
            }
        }
    }
    const uint64_t distinctStyles = styles.count();
    const uint64_t distinctLinks = links.count();
    // Twelve distinct styles give tableFor(13), which is 16. Here and below, a count beyond the
    // field's range is cut to its maximum, where a bare cast would wrap to a small number.
    capacity.styles = static_cast<uint16_t>(
        distinctStyles == 0 ? 0 : std::min<uint64_t>(tableFor(distinctStyles + 1), 0xFFFF));
    capacity.grapheme_bytes = static_cast<uint32_t>(std::min<uint64_t>(graphemeBytes, UINT32_MAX));
    capacity.string_bytes = static_cast<uint32_t>(std::min<uint64_t>(stringBytes, UINT32_MAX));
    capacity.hyperlink_cells = static_cast<uint16_t>(std::min<uint64_t>(linkedCells, 0xFFFF));
    // Three distinct links give tableFor(4), which is 5 entries, or 240 bytes.
    capacity.hyperlink_bytes = static_cast<uint16_t>(
        distinctLinks == 0 ? 0 : std::min<uint64_t>(tableFor(distinctLinks + 1) * 48, 0xFFFF));
    return capacity;
}

}  // namespace zaririrovi
