#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/ByteReader.h"
#include "base/CoreError.h"
#include "page/BitmapAllocator.h"
#include "page/Cell.h"
#include "page/OffsetHashMap.h"
#include "page/PageCapacity.h"
#include "page/PageLayout.h"
#include "page/RefCountedSet.h"
#include "page/Row.h"
#include "page/StoredHyperlink.h"
#include "page/Style.h"

namespace zaririrovi {

// How the page's style set hashes and compares styles. Styles own nothing.
struct StyleSetContext {
    uint64_t hash(const Style& style) const noexcept { return style.hash(); }
    // Palette-pair styles go to the set's direct index when it has one.
    uint32_t directSlot(const Style& style) const noexcept { return style.palettePairNumber(); }
    bool equal(const Style& a, const Style& b) const noexcept { return a == b; }
    void deleted(const Style&) const noexcept {}
};

// The style set's failures as the page names them.
inline CoreError styleSetError(CoreError error) noexcept {
    return error == CoreError::needsRehash ? CoreError::styleSetNeedsRehash
                                           : CoreError::styleSetOutOfMemory;
}

using StyleSet = RefCountedSet<Style, PageLayout::styleItemSize>;
using HyperlinkSet = RefCountedSet<StoredHyperlink, PageLayout::hyperlinkItemSize>;
static_assert(StyleSet::bucketSize == PageLayout::setBucketSize);

// A hyperlink to intern into a page: its URI and either an explicit id string or an implicit
// number.
struct HyperlinkSpec {
    std::string_view uri;
    HyperlinkIdKind idKind = HyperlinkIdKind::implicit;
    std::string_view explicitId;
    uint32_t implicitId = 0;
};

// The users of style and hyperlink entries outside the cells: the cursor's references when the
// cursor is on this page (0 = none).
struct PageOutsideReferences {
    uint16_t cursorStyleId = 0;
    uint16_t cursorHyperlinkId = 0;
};

// One page: a rectangle of rows and cells with everything its cells refer to, in one block of
// memory. Nothing inside the block is a pointer; every reference is an offset from the block's
// start, so the block can be copied, zeroed, compressed and given back to the system as flat
// memory. This header (kept in the page list's node) locates the regions.
//
// Block layout: the row array (rows × 8 bytes, rounded up to 128), the cell area (rows × cols
// × 8 bytes, rounded up to 16), then style set, grapheme storage, grapheme map, string
// storage, hyperlink set, hyperlink map; the whole rounded up to 4096.
struct Page {
    std::byte* memory = nullptr;
    uint64_t memorySize = 0;
    StringAllocator stringAlloc;
    GraphemeAllocator graphemeAlloc;
    StyleSet styles;
    HyperlinkSet hyperlinkSet;
    uint32_t rowsOffset = 0;
    uint32_t cellsOffset = 0;
    GraphemeMap graphemeMap;
    HyperlinkMap hyperlinkMap;
    PageCapacity capacity;
    // The size in use; may be smaller than the capacity's.
    uint16_t cols = 0;
    uint16_t rows = 0;
    // Set when rows moved inside the page; cleared when the renderer collected the page.
    bool dirty = false;

    // A grapheme cell keeps at most this many codepoints beyond its own.
    static constexpr uint64_t maxGraphemeCodepoints = 64;

    static PageLayout layout(const PageCapacity& capacity) noexcept {
        return PageLayout::of(capacity);
    }

    // Lays a page for capacity out on memory, which must be all zero and at least
    // capacity.pageSize() bytes: the row array is filled, the containers are empty and the page
    // uses the capacity's cols and rows. InvalidValue when the memory is too small, OutOfSpace
    // when the page would not fit 32-bit offsets.
    static Result<Page> init(std::byte* memory, uint64_t memorySize,
                             const PageCapacity& capacity) noexcept;

    // Zeroes what the containers after the cell area may have written (everything from the end
    // of the cells to the end of the page), so that the block reads as a fresh layout of the same
    // capacity there. The style table is skipped when no bucket of it is in use, and the style
    // items and counts from the next id on are zero already: a colour-dense page keeps its
    // palette styles in the direct index and uses a part of its items, and clearing the whole
    // set cost a recycled page 1.9 MB of writes.
    void clearContainers() noexcept;

    // Takes page memory that was given back to the system into use again (the block is used
    // whatever happens; a failure is logged).
    static void reuseMemory(std::byte* memory, uint64_t length) noexcept;

    // --- rows and cells

    Row* rowArray() const noexcept { return reinterpret_cast<Row*>(memory + rowsOffset); }
    Row& row(uint16_t y) const noexcept { return rowArray()[y]; }
    Cell* cells(const Row& row) const noexcept {
        return reinterpret_cast<Cell*>(memory + row.cells_offset());
    }
    Cell& cell(uint16_t x, uint16_t y) const noexcept { return cells(row(y))[x]; }
    // A cell's offset from the memory base: its key in the grapheme and hyperlink maps.
    uint32_t offsetOf(const Cell& cell) const noexcept {
        return static_cast<uint32_t>(reinterpret_cast<const std::byte*>(&cell) - memory);
    }

    // --- styles (StyleSetOutOfMemory, StyleSetNeedsRehash)

    Result<uint16_t> addStyle(const Style& style) noexcept;
    Result<uint16_t> addStyleWithId(const Style& style, uint16_t preferredId) noexcept;
    // addStyle, trying the id `hint` first (see RefCountedSet::addWithHint).
    Result<uint16_t> addStyleWithHint(const Style& style, uint16_t hint) noexcept;
    std::optional<uint16_t> lookupStyle(const Style& style) const noexcept;
    // The style's slot in the style set's direct index; 0 when it is not found there.
    uint32_t styleDirectSlot(const Style& style) const noexcept {
        return styles.directSlot(StyleSetContext{}, style);
    }
    // addStyle for a style of the direct index, given its slot (styleDirectSlot's answer).
    // Inline: colour-dense output changes the cursor's style for every cell.
    Result<uint16_t> addStyleDirect(const Style& style, uint32_t slot) noexcept {
        StyleSetContext context;
        const Result<uint16_t> id = styles.addDirect(memory, context, style, slot);
        return id ? id : Result<uint16_t>(styleSetError(id.error()));
    }
    // Whether addStyleDirect for `slot` (not 0) cannot fail, even after releases of other styles.
    bool styleAddsDirectly(uint32_t slot) const noexcept {
        return styles.addsDirectly(memory, slot);
    }
    const Style& style(uint16_t id) const noexcept { return styles.get(memory, id); }
    void useStyle(uint16_t id, uint32_t count = 1) noexcept { styles.use(memory, id, count); }
    void releaseStyle(uint16_t id, uint32_t count = 1) noexcept {
        StyleSetContext context;
        styles.release(memory, context, id, count);
    }

    // --- hyperlinks

    // Copies the link's strings into string storage (StringAllocOutOfMemory).
    Result<StoredHyperlink> storeHyperlinkStrings(const HyperlinkSpec& spec) noexcept;
    // Interns a link whose strings are in this page: one more reference to an equal link (the
    // given strings are then freed) or a new entry (HyperlinkSetOutOfMemory,
    // HyperlinkSetNeedsRehash; the strings then remain the caller's).
    Result<uint16_t> addHyperlink(const StoredHyperlink& link) noexcept;
    Result<uint16_t> addHyperlinkWithId(const StoredHyperlink& link, uint16_t preferredId) noexcept;
    // storeHyperlinkStrings then addHyperlink, freeing the strings again on failure.
    Result<uint16_t> internHyperlink(const HyperlinkSpec& spec) noexcept;
    std::optional<uint16_t> lookupHyperlink(const StoredHyperlink& link) const noexcept;
    const StoredHyperlink& hyperlink(uint16_t id) const noexcept {
        return hyperlinkSet.get(memory, id);
    }
    std::string_view uri(const StoredHyperlink& link) const noexcept { return link.uri.view(memory); }
    std::string_view explicitId(const StoredHyperlink& link) const noexcept {
        return link.explicitId.view(memory);
    }
    void useHyperlink(uint16_t id, uint32_t count = 1) noexcept {
        hyperlinkSet.use(memory, id, count);
    }
    void releaseHyperlink(uint16_t id, uint32_t count = 1) noexcept {
        HyperlinkSetContext context = hyperlinkContext();
        hyperlinkSet.release(memory, context, id, count);
    }

    // Links cell (in row) to hyperlink id, on whose behalf the caller already added one
    // reference. HyperlinkMapOutOfMemory when the map is full; the caller then drops its
    // reference again.
    Status setHyperlink(Row& row, Cell& cell, uint16_t id) noexcept;
    // The hyperlink id of a cell, when it has one.
    std::optional<uint16_t> hyperlinkOf(const Cell& cell) const noexcept;
    // Unlinks a cell: removes its map entry, releases its id and clears has_hyperlink. The row's
    // has_hyperlinks hint is the caller's to recompute.
    void clearHyperlink(Cell& cell) noexcept;

    // --- graphemes

    // Adds a codepoint to the cell's grapheme cluster (GraphemeAllocOutOfMemory,
    // GraphemeMapOutOfMemory). Beyond 64 extra codepoints the codepoint is dropped.
    Status appendGrapheme(Row& row, Cell& cell, uint32_t codepoint) noexcept;
    // The extra codepoints of a text_with_grapheme cell (empty for other cells).
    std::span<const uint32_t> grapheme(const Cell& cell) const noexcept;
    // Frees the cell's extra codepoints and turns it back into `text`. The row's has_graphemes
    // hint is the caller's to recompute.
    void clearGrapheme(Cell& cell) noexcept;

    // --- string storage

    Result<uint32_t> allocateString(uint64_t length) noexcept;  // StringAllocOutOfMemory
    void freeString(uint32_t offset, uint64_t length) noexcept {
        stringAlloc.free(memory, offset, length);
    }
    // Allocates length bytes and reads them from reader: StringsOutOfMemory when there is no
    // room, the reader's error (EndOfStream when it ends early) with the chunks freed again.
    Result<PageString> readString(ByteReader& reader, uint64_t length) noexcept;
    std::string_view string(const PageString& s) const noexcept { return s.view(memory); }

    // --- checks

    // Checks the page's invariants and names the first one broken (UnmarkedGraphemeRow ...
    // BlankRowHasContent); OutOfMemory when the check cannot get its scratch memory. Checked in
    // this order: cell by cell (row by row, left to right) the grapheme, style, hyperlink,
    // spacer and blank-row rules; then the grapheme map's entries and count; the style counts
    // and the style table; the hyperlink counts, the hyperlink table and the map entries.
    Status verifyIntegrity(const PageOutsideReferences& outside = {}) const noexcept;

private:
    HyperlinkSetContext hyperlinkContext() noexcept { return {memory, stringAlloc}; }
};

}  // namespace zaririrovi
