/*
 * Cross-checks a page's cells against its grapheme and hyperlink maps and the reference counts of
 * its style and hyperlink sets, and returns the first mismatch found. A first pass over the cells
 * in use tests the rules of each cell and row, and tallies how often each style and hyperlink id
 * is used. Later passes go the other way, from map entries and stored counts back to the cells,
 * with a locator that turns a map key into a cell. They rely on the finished tallies, so the first
 * pass has to come before them.
 */
#include <algorithm>
#include <memory>
#include <new>

#include "page/Page.h"

namespace zaririrovi {

namespace {

// Finds the cell at a byte offset among the rows in use.
class CellLocator {
public:
    explicit CellLocator(const Page& page) : page_(page) {}

    // Must succeed before find is called, and the rows must not move in between. False means the
    // row table could not be allocated.
    bool prepare() {
        rows_.reset(new (std::nothrow) RowStart[page_.rows]);
        if (rows_ == nullptr && page_.rows != 0) {
            return false;
        }
        for (uint16_t y = 0; y < page_.rows; ++y) {
            rows_[y] = RowStart{page_.row(y).cells_offset(), y};
        }
        // Sorting by offset allows a binary search even when rows do not lie in memory in y order;
        // each entry keeps its y because its position no longer tells it.
        std::sort(rows_.get(), rows_.get() + page_.rows,
                  [](const RowStart& a, const RowStart& b) { return a.offset < b.offset; });
        return true;
    }

    // The cell at offset, when it is one of the page's cells in use.
    const Cell* find(uint32_t offset) const {
        const RowStart* begin = rows_.get();
        const RowStart* end = begin + page_.rows;
        // The last row starting at or before offset is the only one that can hold it. With 8-byte
        // cells, 80 columns and rows at 1000 and 1640, offset 1656 picks the second row, delta 16,
        // column 2.
        const RowStart* after = std::upper_bound(
            begin, end, offset,
            [](uint32_t value, const RowStart& row) { return value < row.offset; });
        if (after == begin) {
            return nullptr;
        }
        const RowStart& row = after[-1];
        uint64_t delta = offset - row.offset;
        // Rejects an offset inside a cell, and one past the columns in use.
        if (delta % sizeof(Cell) != 0 || delta / sizeof(Cell) >= page_.cols) {
            return nullptr;
        }
        return &page_.cells(page_.row(row.y))[delta / sizeof(Cell)];
    }

private:
    struct RowStart {
        uint32_t offset;
        uint16_t y;
    };
    const Page& page_;
    std::unique_ptr<RowStart[]> rows_;
};

// The trailing parentheses zero the array. Null means failure only, since a count of 0 still
// yields a non-null pointer.
std::unique_ptr<uint32_t[]> zeroedCounts(size_t count) {
    return std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[count]());
}

}  // namespace

// When several rules are broken, the order of the checks decides which error is returned. Cursor
// references are passed in because no cell shows them.
Status Page::verifyIntegrity(const PageOutsideReferences& outside) const noexcept {
    const std::byte* base = memory;
    std::unique_ptr<uint32_t[]> styleUsers = zeroedCounts(styles.nextId);
    std::unique_ptr<uint32_t[]> hyperlinkUsers = zeroedCounts(hyperlinkSet.nextId);
    CellLocator locator(*this);
    if (!styleUsers || !hyperlinkUsers || !locator.prepare()) {
        return CoreError::outOfMemory;
    }

    for (uint16_t y = 0; y < rows; ++y) {
        const Row r = row(y);
        const Cell* rowCells = cells(r);
        for (uint16_t x = 0; x < cols; ++x) {
            const Cell c = rowCells[x];
            if (c.content_tag() == ContentTag::textWithGrapheme) {
                if (!r.has_graphemes()) {
                    return CoreError::unmarkedGraphemeRow;
                }
                // The key is the cell's byte offset in the page, so it is taken from the cell in
                // the row, not from the local copy c.
                if (graphemeMap.get(base, offsetOf(rowCells[x])) == nullptr) {
                    return CoreError::missingGraphemeData;
                }
            }
            if (uint16_t id = c.style_id(); id != 0) {
                // The range test comes first: it keeps both the count lookup and the tally below
                // within bounds. Id 0 means no style.
                if (id >= styles.nextId || styles.refCount(base, id) == 0) {
                    return CoreError::missingStyle;
                }
                if (!r.has_styles()) {
                    return CoreError::unmarkedStyleRow;
                }
                styleUsers[id] += 1;
            }
            if (c.has_hyperlink()) {
                const uint16_t* id = hyperlinkMap.get(base, offsetOf(rowCells[x]));
                if (id == nullptr || *id == 0 || *id >= hyperlinkSet.nextId ||
                    hyperlinkSet.refCount(base, *id) == 0) {
                    return CoreError::missingHyperlinkData;
                }
                if (!r.has_hyperlinks()) {
                    return CoreError::unmarkedHyperlinkRow;
                }
                hyperlinkUsers[*id] += 1;
            }
            // Testing x == 0 first avoids reading before the row's first cell.
            if (c.width_kind() == WidthKind::spacerTail &&
                (x == 0 || rowCells[x - 1].width_kind() != WidthKind::wide)) {
                return CoreError::invalidSpacerTailLocation;
            }
            if (c.width_kind() == WidthKind::spacerHead) {
                if (x + 1 != cols) {
                    return CoreError::invalidSpacerHeadLocation;
                }
                if (!r.soft_wrapped()) {
                    return CoreError::unwrappedSpacerHead;
                }
            }
            // The flag binds one way only: a marked row must be all zero cells, while an unmarked
            // row may be blank too.
            if (r.known_blank() && !c.isZero()) {
                return CoreError::blankRowHasContent;
            }
        }
    }

    uint64_t graphemeCells = 0;
    bool graphemeEntriesOk = true;
    // Catches entries left behind by a cell that no longer has graphemes or is not in use. The
    // callback returns nothing, so it records a failure in a flag that is read after the walk.
    graphemeMap.forEach(base, [&](uint32_t key, const GraphemeEntry&) {
        const Cell* c = locator.find(key);
        if (c == nullptr || c->content_tag() != ContentTag::textWithGrapheme) {
            graphemeEntriesOk = false;
        }
        graphemeCells += 1;
    });
    if (!graphemeEntriesOk) {
        return CoreError::unmarkedGraphemeCell;
    }
    uint64_t cellsWithGraphemes = 0;
    for (uint16_t y = 0; y < rows; ++y) {
        const Cell* rowCells = cells(row(y));
        for (uint16_t x = 0; x < cols; ++x) {
            cellsWithGraphemes += rowCells[x].content_tag() == ContentTag::textWithGrapheme;
        }
    }
    // Three figures must agree: the map's own live count, the entries visited and the tagged
    // cells.
    if (graphemeMap.liveCount(base) != graphemeCells || graphemeCells != cellsWithGraphemes) {
        return CoreError::invalidGraphemeCount;
    }

    uint64_t referencedStyles = 0;
    for (uint16_t id = 1; id < styles.nextId; ++id) {
        // Five cells with id 3 plus a cursor on id 3 require a stored count of 6. An id nobody
        // uses must have count 0.
        uint64_t users = styleUsers[id] + (outside.cursorStyleId == id ? 1 : 0);
        if (styles.refCount(base, id) != users) {
            return CoreError::mismatchedStyleRef;
        }
        referencedStyles += users != 0;
    }
    StyleSetContext styleContext;
    // Stored counts equal the tallies by now, so the live count must be the number of ids with at
    // least one user.
    if (styles.liveCount != referencedStyles || !styles.tableMatchesItems(base, styleContext)) {
        return CoreError::invalidStyleCount;
    }

    for (uint16_t id = 1; id < hyperlinkSet.nextId; ++id) {
        uint64_t users = hyperlinkUsers[id] + (outside.cursorHyperlinkId == id ? 1 : 0);
        if (hyperlinkSet.refCount(base, id) != users) {
            return CoreError::mismatchedHyperlinkRef;
        }
    }
    HyperlinkSetContext linkContext{memory, const_cast<StringAllocator&>(stringAlloc)};
    if (!hyperlinkSet.tableMatchesItems(base, linkContext)) {
        return CoreError::mismatchedHyperlinkRef;
    }
    bool hyperlinkEntriesOk = true;
    // The reverse of the first pass's hyperlink check: each entry must lead to a cell in use that
    // is marked as linked.
    hyperlinkMap.forEach(base, [&](uint32_t key, const uint16_t&) {
        const Cell* c = locator.find(key);
        if (c == nullptr || !c->has_hyperlink()) {
            hyperlinkEntriesOk = false;
        }
    });
    if (!hyperlinkEntriesOk) {
        return CoreError::unmarkedHyperlinkCell;
    }
    return Status::success();
}

}  // namespace zaririrovi
